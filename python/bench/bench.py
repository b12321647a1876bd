"""Benchmarks of the Python package (not tests): run with the Python the package is installed in,

    build/python-venv/bin/python python/bench/bench.py [--repeats R]

1. Generator(qvalea.BitGenerator("MTHYBRID")).random(10**7) against Generator(MT19937()).random(10**7).
2. qvalea.Stream("MTHYBRID").normal(size=10**7) against qvalea::Stream::fill_normal over the same
   number of values in C++ (the same library, timed inside the extension).
Each figure is the shortest of R runs; the targets are ratios of at most 1.2."""
import argparse
import time

import numpy as np

import qvalea
from qvalea import _core

N = 10**7


def shortest(call, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--method", default="MTHYBRID")
    options = parser.parse_args()
    repeats, method = options.repeats, options.method

    ours = np.random.Generator(qvalea.BitGenerator(method, seed=12345))
    theirs = np.random.Generator(np.random.MT19937(12345))
    t_ours = shortest(lambda: ours.random(N), repeats)
    t_theirs = shortest(lambda: theirs.random(N), repeats)
    print(f"Generator.random(10**7): BitGenerator({method!r}) {t_ours * 1e3:8.2f} ms, "
          f"MT19937 {t_theirs * 1e3:8.2f} ms, ratio {t_ours / t_theirs:5.2f} (target <= 1.2)")

    stream = qvalea.Stream(method, seed=12345)
    t_python = shortest(lambda: stream.normal(size=N), repeats)
    t_cpp = _core._time_cpp_fill_normal(method, 12345, N, repeats)
    print(f"normal, 10**7 values: Stream.normal(size=) {t_python / N * 1e9:6.2f} ns/value, "
          f"C++ fill_normal {t_cpp / N * 1e9:6.2f} ns/value, ratio {t_python / t_cpp:5.2f} (target <= 1.2)")


if __name__ == "__main__":
    main()
