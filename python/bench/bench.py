"""Benchmarks of the Python package against numpy (not tests): run with the Python the package is
installed in,

    build/python-venv/bin/python python/bench/bench.py [--repeats R]

1. numpy.random.Generator over qvalea.BitGenerator against numpy's own bit generator of the same
   kind: MT32 against MT19937, PCG64I against PCG64, FRY4X64 against Philox; random(10**6) and
   integers(0, 1000, 10**6). The figure is numpy's time over ours: 1 or more means at least as fast.
2. Scalar samplers and small calls: Stream.normal(), Stream.poisson(4.0), Stream.integers(100) one
   value a call and integers and choice of 10 values a call (what each call costs beyond its values),
   against the same call of numpy's Generator over PCG64 (numpy's time over ours).
3. Stream's everyday calls (the module's samplers) against numpy's Generator over PCG64, Stream over
   PCG64I: integers, choice with and without replacement, scalar random(), multinomial, dirichlet.
4. Stream.normal(size=10**7) against the C++ array form qvalea::Stream::fill_normal over the same
   number of values, timed inside the extension (ours over C++: near 1 means no overhead).
Each time is the shortest of R runs."""
import argparse
import time

import numpy as np

import qvalea
from qvalea import _core

PEERS = [("MT32", np.random.MT19937), ("PCG64I", np.random.PCG64), ("FRY4X64", np.random.Philox)]
BULK_CALLS = {"random(10**6)": lambda g: g.random(10**6),
              "integers(0, 1000, 10**6)": lambda g: g.integers(0, 1000, 10**6)}
SCALAR_CALLS = {"normal()": lambda s: s.normal(), "poisson(4.0)": lambda s: s.poisson(4.0),
                "integers(100)": lambda s: s.integers(100), "integers(0, 1000, 10)": lambda s: s.integers(0, 1000, 10),
                "choice(1000, 10)": lambda s: s.choice(1000, 10)}
SCALAR_LOOP = 20_000
# Stream's calls against the same call of numpy's Generator; the scalar one is timed per call.
STREAM_CALLS = {
    "integers(0, 1000, 10**6)": lambda g: g.integers(0, 1000, 10**6),
    "choice(1000, 10**6)": lambda g: g.choice(1000, 10**6),
    "choice(10**6, 1000, replace=False)": lambda g: g.choice(10**6, 1000, replace=False),
    "multinomial(100, [0.1]*10, 10**5)": lambda g: g.multinomial(100, [0.1] * 10, size=10**5),
    "dirichlet([1, 2, 3], 10**5)": lambda g: g.dirichlet([1.0, 2.0, 3.0], size=10**5),
}


def shortest(call, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=9)
    repeats = parser.parse_args().repeats

    for method, peer in PEERS:
        ours = np.random.Generator(qvalea.BitGenerator(method, seed=12345))
        theirs = np.random.Generator(peer(12345))
        for text, call in BULK_CALLS.items():
            t_ours = shortest(lambda: call(ours), repeats)
            t_theirs = shortest(lambda: call(theirs), repeats)
            print(f"Generator.{text:24s} {method:8s} {t_ours * 1e3:7.2f} ms   {peer.__name__:8s} "
                  f"{t_theirs * 1e3:7.2f} ms   numpy/ours {t_theirs / t_ours:5.2f}")

    stream = qvalea.Stream("PCG64I", seed=12345)
    generator = np.random.Generator(np.random.PCG64(12345))
    for text, call in SCALAR_CALLS.items():
        t_ours = shortest(lambda: [call(stream) for _ in range(SCALAR_LOOP)], repeats) / SCALAR_LOOP
        t_theirs = shortest(lambda: [call(generator) for _ in range(SCALAR_LOOP)], repeats) / SCALAR_LOOP
        print(f"scalar {text:26s} Stream {t_ours * 1e9:7.0f} ns   Generator {t_theirs * 1e9:7.0f} ns   "
              f"numpy/ours {t_theirs / t_ours:5.2f}")

    stream = qvalea.Stream("PCG64I", seed=12345)
    for text, call in STREAM_CALLS.items():
        t_ours = shortest(lambda: call(stream), repeats)
        t_theirs = shortest(lambda: call(generator), repeats)
        print(f"Stream.{text:36s} {t_ours * 1e3:8.3f} ms   Generator(PCG64) {t_theirs * 1e3:8.3f} ms   "
              f"numpy/ours {t_theirs / t_ours:5.2f}")
    t_ours = shortest(lambda: [stream.random() for _ in range(SCALAR_LOOP)], repeats) / SCALAR_LOOP
    t_theirs = shortest(lambda: [generator.random() for _ in range(SCALAR_LOOP)], repeats) / SCALAR_LOOP
    print(f"Stream.random() (scalar){'':15s} {t_ours * 1e9:6.0f} ns   Generator(PCG64) {t_theirs * 1e9:6.0f} ns   "
          f"numpy/ours {t_theirs / t_ours:5.2f}")

    n = 10**7
    stream = qvalea.Stream("MTHYBRID", seed=12345)
    t_python = shortest(lambda: stream.normal(size=n), repeats)
    t_cpp = _core._time_cpp_fill_normal("MTHYBRID", 12345, n, repeats)
    print(f"normal(size=10**7), MTHYBRID: Stream {t_python / n * 1e9:6.2f} ns/value, C++ fill_normal "
          f"{t_cpp / n * 1e9:6.2f} ns/value, ours/C++ {t_python / t_cpp:5.2f}")


if __name__ == "__main__":
    main()
