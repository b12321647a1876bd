"""Benchmark of qvalea.dask (not a test): run with the Python the package is installed in,

    build/python-venv/bin/python python/bench/bench_dask.py [--count N] [--chunk C] [--repeats R]

Arrays of N values in chunks of C (10**8 and 10**7), made with the threaded scheduler and kept in
memory (persist, so no concatenation is timed), against the same arrays of per-chunk numpy PCG64
generators (each chunk numpy.random.Generator(PCG64(child seed)).random(C), as dask.array.random
draws; numpy's counter-based Philox as well): random on FRY4X64 and PCG64I (one seeking stream), and
standard normals (qvalea in blocks, numpy's ziggurat per chunk). The calls take turns within each round; each figure is the shortest of
R rounds. The target for random is a ratio of at most 1.0 (qvalea at least as fast)."""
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


def persisted(array):
    return lambda: array.persist(scheduler="threads")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=10**8)
    parser.add_argument("--chunk", type=int, default=10**7)
    parser.add_argument("--repeats", type=int, default=5)
    options = parser.parse_args()
    count, chunk, repeats = options.count, options.chunk, options.repeats
    print(f"{count} values in chunks of {chunk}, threaded scheduler ({dask.system.CPU_COUNT} CPUs), "
          f"shortest of {repeats}")

    calls = {"numpy": persisted(numpy_array(lambda g, n: g.random(n), count, chunk, 12345)),
             "philox": persisted(numpy_array(lambda g, n: g.random(n), count, chunk, 12345, np.random.Philox))}
    for method in ["FRY4X64", "PCG64I"]:
        calls[method] = persisted(qvalea.dask.default_rng(12345, method=method).random(count, chunks=chunk))
    best = shortest(calls, repeats)
    print(f"random: numpy PCG64 per chunk {best['numpy'] * 1e3:8.1f} ms, numpy Philox per chunk "
          f"{best['philox'] * 1e3:8.1f} ms")
    for method in ["FRY4X64", "PCG64I"]:
        print(f"random: qvalea {method:<14} {best[method] * 1e3:8.1f} ms, ratio {best[method] / best['numpy']:5.2f} "
              "(target <= 1.0)")

    best = shortest({"numpy": persisted(numpy_array(lambda g, n: g.standard_normal(n), count, chunk, 12345)),
                     "qvalea": persisted(qvalea.dask.default_rng(12345).standard_normal(count, chunks=chunk))},
                    repeats)
    print(f"standard_normal: numpy PCG64 per chunk {best['numpy'] * 1e3:8.1f} ms, qvalea FRY4X64 blocks "
          f"{best['qvalea'] * 1e3:8.1f} ms, ratio {best['qvalea'] / best['numpy']:5.2f}")

if __name__ == "__main__":
    main()
