"""Code as users write it, for the type checker (scripts/python.sh runs mypy over it): the stubs must
accept it. Not a test module: pytest does not collect it."""
from typing import Any

import numpy as np

import qvalea

stream = qvalea.Stream("FRY4X64", seed=7)
z: float = stream.normal()
counts = stream.hypergeometric(10, 5, 3, size=4)
k: int = stream.poisson(3.0)
floats = stream.standard_normal(size=(2, 3), dtype=np.float32)
low_high = stream.integers(0, [5, 10], size=2, dtype=np.uint8, endpoint=True)
word: int = stream.integers(10)
x = np.arange(10)
stream.shuffle(x)
picked = stream.choice(["a", "b"], size=3, p=[0.25, 0.75])
copy = stream.jumped(2)
children: list[qvalea.Stream] = stream.spawn(2)
state = stream.state
stream.state = state
host: float = stream.host_hypergeometric(15, 10, 3)
generator: np.random.Generator = qvalea.default_rng(np.random.SeedSequence(5), method="PCG64I")
bit_generator = qvalea.BitGenerator(7)
print(qvalea.__version__, z, counts, k, floats, low_high, word, picked, copy, children, host, generator,
      bit_generator.method)
# Sized calls are arrays, as on numpy's Generator; numpy's clients take the bit generator and the stream.
mean: float = float(stream.normal(size=1000).mean())
draws: np.ndarray[Any, Any] = stream.gamma(2.0, size=(3, 3))
numpy_generator = np.random.Generator(qvalea.BitGenerator("FRY4X64", seed=7))
legacy = np.random.RandomState(qvalea.BitGenerator("PCG64I", seed=7))
as_generator: np.random.Generator = stream
words = stream.random_raw(4).sum()
host_array = stream.host_normal(size=5).std()
print(mean, draws, numpy_generator.normal(size=2).mean(), legacy.rand(), as_generator, words, host_array)
