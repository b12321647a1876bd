"""numpy's Generator over a qvalea engine: every Generator method, reproducible from the seed.

    build/python-venv/bin/python examples/python/numpy_generator.py
"""
import numpy as np

import qvalea

# qvalea.default_rng is numpy's default_rng with a method: a numpy.random.Generator over the engine,
# the seed read as numpy reads it (through numpy.random.SeedSequence).
rng = qvalea.default_rng(7, method="FRY4X64")
print("random:     ", rng.random(3))
print("integers:   ", rng.integers(0, 100, size=5))
print("normal:     ", rng.normal(10.0, 2.0, size=3))
print("permutation:", rng.permutation(8))
print("choice:     ", rng.choice(["red", "green", "blue"], size=4))

# The same seed gives the same numbers; the bit generator can also be made and passed on its own, with
# the seed 7 itself (as qvrand --seed 7) or with numpy's reading of it.
again = np.random.Generator(qvalea.BitGenerator("FRY4X64", seed=np.random.SeedSequence(7)))
assert again.random(3).tolist() == qvalea.default_rng(7, method="FRY4X64").random(3).tolist()
exact = np.random.Generator(qvalea.BitGenerator("FRY4X64", seed=7))
assert exact.random(3).tolist() == qvalea.Stream("FRY4X64", seed=7).random(3).tolist()

# numpy's own engine and a qvalea one side by side: the same API, other numbers.
for generator in (np.random.default_rng(7), qvalea.default_rng(7, method="PCG64I")):
    print(type(generator.bit_generator).__name__, generator.standard_normal(2))
