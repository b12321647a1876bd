"""qvalea.dask as users write it, for the type checker (scripts/python.sh runs mypy over it). Not a
test module: pytest does not collect it."""
from dask.array.core import Array
import numpy as np

import qvalea.dask

rng = qvalea.dask.default_rng(7, method="PCG64I")
x: Array = rng.random(size=(100, 10), chunks=(10, 10))
g = rng.gamma(2.5, size=1000, chunks=100)
counts = rng.poisson(lam=3.0, size=10)
floats = rng.standard_normal(10, dtype=np.float32)
words = rng.integers(0, 256, 10, dtype=np.uint8, endpoint=False)
host = rng.host_table([0.2, 0.8], size=5)
print(x, g, counts, floats, words, host, rng.seed, qvalea.dask.BLOCK_LENGTH)
children = rng.spawn(2)
shifted = children[0].normal(np.arange(4.0), 1.0)
votes = rng.multinomial(10, [0.2, 0.8], size=5)
picked = rng.choice(10, size=3, replace=False)
order = rng.permutation(10)
noise: bytes = rng.bytes(4)
state = qvalea.dask.RandomState(3)
print(children, shifted, votes, picked, order, noise, state.randint(5, size=3), rng.calls,
      qvalea.dask.default_rng(np.random.SeedSequence(5)), qvalea.dask.default_rng([1, 2]))
