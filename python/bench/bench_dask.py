"""Benchmark of qvalea.dask (not a test): run with the Python the package is installed in,

    build/python-venv/bin/python python/bench/bench_dask.py [--count N] [--chunk C] [--repeats R]

Arrays of N values in chunks of C (10**8 and 10**7), made with the threaded scheduler and kept in
memory (persist, so no concatenation is timed), against the same arrays of per-chunk numpy PCG64
generators (each chunk numpy.random.Generator(PCG64(child seed)).random(C), as dask.array.random
draws; numpy's counter-based Philox as well), with 1 and 4 worker threads: random on FRY4X64 (the
default) and PCG64I (one seeking stream per call), and normals (qvalea in blocks, numpy's ziggurat per
chunk). The calls take turns within each round; each figure is the shortest of R rounds. The target
is a ratio numpy / qvalea of at least 1.0 (qvalea at least as fast)."""
import argparse
import time

import dask
import dask.array as da
import numpy as np

import qvalea.dask


def shortest(calls, repeats):
    """The shortest time of each call over `repeats` rounds; the calls take turns within a round, so a
    busy machine slows them alike."""
    best = {name: float("inf") for name in calls}
    for _ in range(repeats):
        for name, call in calls.items():
            start = time.perf_counter()
            result = call()
            best[name] = min(best[name], time.perf_counter() - start)
            del result
    return best


def numpy_array(draw, count, chunk, seed, bit_generator=np.random.PCG64):
    """One numpy generator per chunk (PCG64 unless another is given), from children of one
    SeedSequence."""
    chunks = da.core.normalize_chunks(chunk, (count,))
    children = np.random.SeedSequence(seed).spawn(len(chunks[0]))

    def block(block_info=None):
        info = block_info[None]
        generator = np.random.Generator(bit_generator(children[info["chunk-location"][0]]))
        return draw(generator, info["chunk-shape"][0])

    return da.map_blocks(block, chunks=chunks, dtype=np.float64, meta=np.empty((0,)))


def persisted(array, workers):
    return lambda: array.persist(scheduler="threads", num_workers=workers)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=10**8)
    parser.add_argument("--chunk", type=int, default=10**7)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 4])
    options = parser.parse_args()
    count, chunk, repeats = options.count, options.chunk, options.repeats
    print(f"{count} values in chunks of {chunk}, threaded scheduler, shortest of {repeats}; "
          "ratio = numpy PCG64 per chunk / qvalea (target >= 1.0)")
    draws = {"random": (lambda g, n: g.random(n), lambda rng: rng.random(count, chunks=chunk)),
             "normal": (lambda g, n: g.normal(size=n), lambda rng: rng.normal(size=count, chunks=chunk))}
    for workers in options.workers:
        for kind, (numpy_draw, qvalea_draw) in draws.items():
            calls = {"numpy": persisted(numpy_array(numpy_draw, count, chunk, 12345), workers),
                     "philox": persisted(numpy_array(numpy_draw, count, chunk, 12345, np.random.Philox), workers)}
            refused = {}
            for method in ["FRY4X64", "PCG64I"]:
                try:
                    calls[method] = persisted(qvalea_draw(qvalea.dask.default_rng(12345, method=method)), workers)
                except ValueError as error:  # PCG64I's 20-bit keys hold 1024 blocks a call
                    refused[method] = str(error).split(";")[0]
            best = shortest(calls, repeats)
            print(f"{workers} worker(s), {kind}: numpy PCG64 {best['numpy'] * 1e3:7.1f} ms, numpy Philox "
                  f"{best['philox'] * 1e3:7.1f} ms", end="")
            for method in ["FRY4X64", "PCG64I"]:
                if method in refused:
                    print(f", {method} refused ({refused[method]})", end="")
                else:
                    print(f", {method} {best[method] * 1e3:7.1f} ms (ratio {best['numpy'] / best[method]:4.2f})",
                          end="")
            print()


if __name__ == "__main__":
    main()
