"""Dask arrays of qvalea streams whose values do not depend on the chunking.

    import qvalea.dask
    rng = qvalea.dask.default_rng(7)                      # FRY4X64
    x = rng.random(size=(10_000, 1_000), chunks=(1_000, 250))
    g = rng.gamma(2.5, size=10**7, chunks=10**6)

Value i of an array (its i-th value in C order) depends only on the method, seed, key and key offset,
the kind of values and their parameters, and i: never on the chunking, the scheduler or the number of
workers, and a zero-size chunk changes nothing.

- ``random``, ``random_raw`` and ``integers`` on an engine that can seek (the Threefry engines and PCG)
  are one stream's values: a chunk skips to the words of its first value.
- Everything else is drawn in blocks of ``BLOCK_LENGTH`` values: value i is value i % BLOCK_LENGTH of
  block i // BLOCK_LENGTH, and block b draws from the stream keyed ``child_key(key, b, max_key)``, the
  b-th child ``Stream.spawn`` gives. A chunk draws each block it touches from the block's start to its
  last value in that block.
"""
import functools
import inspect
import math
import operator

import dask.array as da
import numpy as np

from . import Stream, _core, _method_info, child_key, distributions
from ._numpy_names import NUMPY_DISTRIBUTIONS

__all__ = ["default_rng", "Generator", "BLOCK_LENGTH", "DEFAULT_METHOD"]

DEFAULT_METHOD = "FRY4X64"
BLOCK_LENGTH = 1 << 16
_MASK64 = (1 << 64) - 1


def _jumps(info):
    """Whether a stream of the method skips words without stepping through them."""
    return info["seekable"] or info["engine"].startswith("PCG")


def _shape_of(size):
    if size is None:
        return ()
    if isinstance(size, (int, np.integer)):
        size = (size,)
    shape = tuple(operator.index(extent) for extent in size)
    if any(extent < 0 for extent in shape):
        raise ValueError(f"size must not be negative, not {shape}")
    return shape


def _fill_block(out_dtype, plan, block_info=None):
    """One chunk: a new array filled in place by the chunk's streams."""
    info = block_info[None]
    location, shape = info["array-location"], info["shape"]
    out = np.empty([stop - start for start, stop in location], dtype=out_dtype)
    if out.size == 0:
        return out
    starts = [start for start, _ in location]
    plan.fill(out, shape, starts)
    return out


class _Plan:
    """How every chunk of one array is drawn: the stream's fixed identity, the kind of values and
    their arguments, and blocks (None: one stream that seeks)."""

    def __init__(self, generator, kind, arguments, blocks):
        self.method, self.seed, self.key, self.key_offset = (generator.method, generator.seed, generator._given_key,
                                                             generator.key_offset)
        self.parent_key, self.max_key = generator.key, generator._info["max_key"]
        self.kind, self.arguments, self.blocks = kind, arguments, blocks

    def fill(self, out, shape, starts):
        keys, first_block = None, 0
        if self.blocks:
            first = int(np.ravel_multi_index(starts, shape)) if shape else 0
            last = int(np.ravel_multi_index([s + e - 1 for s, e in zip(starts, out.shape)], shape)) if shape else 0
            first_block = first // BLOCK_LENGTH
            keys = [child_key(self.parent_key, b, self.max_key) for b in range(first_block, last // BLOCK_LENGTH + 1)]
        _core._fill_chunk(out, self.method, self.seed, self.key, self.key_offset, self.kind, self.arguments, shape,
                          starts, keys, first_block, BLOCK_LENGTH)


class Generator:
    """numpy's Generator methods as Dask arrays: each takes ``size=`` (an int or a tuple) and
    ``chunks=`` (as ``dask.array``), and gives the same values for every chunking.

    The stream is fixed when the Generator is made: with ``seed=None`` one automatic seed is taken
    then (``.seed`` tells which) and every array and chunk uses it.
    """

    def __init__(self, seed=None, *, method=DEFAULT_METHOD, key=None, key_offset=0):
        info = _method_info(method)
        if info["seed_bits"] == 0:
            raise ValueError(f"method {method} takes no seed: its values cannot be reproduced")
        stream = Stream(method, seed=seed, key=key, key_offset=key_offset)
        self._info = info
        self.method, self.seed, self.key, self.key_offset = stream.method, stream.seed, stream.key, key_offset
        self._given_key = None if key is None else stream.key
        if Stream(self.method, seed=self.seed, key=self._given_key, key_offset=key_offset) != stream:
            raise ValueError(f"the seed {seed!r} does not give the same stream as its integer {self.seed}")

    def __repr__(self):
        return (f"qvalea.dask.Generator(method={self.method!r}, seed={self.seed}, key={self.key}, "
                f"key_offset={self.key_offset})")

    # ---- arrays ---------------------------------------------------------------------------------

    def _array(self, kind, arguments, size, chunks, dtype, blocks):
        shape = _shape_of(size)
        if blocks:
            self._check_blocks(math.prod(shape))
        chunks = da.core.normalize_chunks(chunks, shape, dtype=dtype)
        block = functools.partial(_fill_block, dtype, _Plan(self, kind, arguments, blocks))
        return da.map_blocks(block, chunks=chunks, dtype=dtype, meta=np.empty((0,) * len(shape), dtype=dtype))

    def _check_blocks(self, count):
        max_key = self._info["max_key"]
        if max_key == 0:
            raise ValueError(f"method {self.method} takes no key: its blocks cannot have streams of their own; "
                             "use a Threefry engine (FRY4X64)")
        blocks = -(-count // BLOCK_LENGTH)
        capacity = max_key - (1 if 1 <= self.key <= max_key else 0)
        if blocks > capacity:
            raise ValueError(f"{count} values need {blocks} blocks of {BLOCK_LENGTH}, but method {self.method} "
                             f"has keys for {capacity}; use a Threefry engine (FRY4X64)")

    def _positional(self, kind, arguments, size, chunks, dtype):
        """A kind with a fixed number of words per value: one seeking stream where the engine jumps,
        blocks otherwise."""
        return self._array(kind, arguments, size, chunks, dtype, blocks=not _jumps(self._info))

    def random(self, size=None, dtype=np.float64, out=None, chunks="auto"):
        """Doubles in [0, 1): the top 53 bits of a next64 word over 2**53, as numpy's Generator.random
        (float32: the top 24 bits of a next32 word over 2**24). On Threefry and PCG, value i is the
        i-th of ``Stream(method, seed, key, key_offset).random(N)``."""
        if out is not None:
            raise TypeError("random: out= is not supported for Dask arrays")
        dtype = np.dtype(dtype)
        if dtype not in (np.dtype(np.float64), np.dtype(np.float32)):
            raise TypeError(f"random: dtype must be float64 or float32, not {dtype}")
        return self._positional("random", (), size, chunks, dtype)

    def random_raw(self, size=None, chunks="auto"):
        """The engine's native words as uint64 (next64, or next32 on 32-bit engines)."""
        return self._positional("raw", (), size, chunks, np.dtype(np.uint64))

    def integers(self, low, high=None, size=None, dtype=np.int64, endpoint=False, chunks="auto"):
        """Integers in [low, high) (or [low, high] with endpoint=True; [0, low) without high): value i is
        ``low + w % (high - low)`` for one next64 word w per value. No word is drawn again (which is what
        lets a chunk seek), so values below ``2**64 % (high - low)`` are more likely, by at most
        (high - low) / 2**64 each; ``Stream.integers`` draws such words again and is exactly uniform."""
        dtype = np.dtype(dtype)
        if dtype.kind not in "iu":
            raise TypeError(f"integers: dtype must be an integer type, not {dtype}")
        if high is None:
            low, high = 0, low
        low, given_high = operator.index(low), operator.index(high)
        high = given_high + (1 if endpoint else 0)
        bounds = np.iinfo(dtype)
        if not (bounds.min <= low < high <= int(bounds.max) + 1):
            raise ValueError(f"integers: needs low < high, both within {dtype}'s [{bounds.min}, {bounds.max}] "
                             f"(high {'inclusive' if endpoint else 'exclusive'}), not low={low}, high={given_high}")
        return self._positional("integers", (low & _MASK64, (high - low) & _MASK64), size, chunks, dtype)

    def _numpy_distribution(self, name, parameters, size, chunks, dtype):
        """numpy's distribution `name` (qvalea._numpy_names) in blocks."""
        for value in parameters:
            if np.ndim(value) != 0:
                raise TypeError(f"{name}: qvalea.dask takes one number per parameter, not an array")
        # A probe draw checks the parameters before any chunk runs, with Stream's messages.
        getattr(self._probe(), name)(*parameters, size=0)
        return self._array(name, tuple(float(value) for value in parameters), size, chunks, dtype, blocks=True)

    def _host_distribution(self, index, name, parameters, size, chunks):
        """Distribution `index` of the library's table, its own form (Stream.host_<name>), in blocks."""
        getattr(self._probe(), name)(*parameters, size=0)
        _, _, standard, scaled = distributions()[index]
        form = standard if len(parameters) == len(standard) else scaled
        arguments = tuple(_argument(kind, value) for (_, kind), value in zip(form, parameters))
        return self._array(index, arguments, size, chunks, np.dtype(np.float64), blocks=True)

    def _probe(self):
        return Stream(self.method, seed=self.seed, key=self._given_key, key_offset=self.key_offset)


def _argument(kind, value):
    if kind == "list":
        return np.ascontiguousarray(value, dtype=np.float64)
    return int(value) if kind == "whole" else float(value)


def _host_method(index, name):
    def draw(self, *parameters, size=None, chunks="auto"):
        return self._host_distribution(index, name, parameters, size, chunks)

    draw.__name__ = name
    draw.__qualname__ = "Generator." + name
    draw.__doc__ = f"Stream.{name} (parameters as there) in blocks: the same values for every chunking."
    return draw


def _numpy_method(row):
    name, parameters, typed = row["name"], row["parameters"], row["typed"]
    result = np.dtype(row["dtype"])
    P = inspect.Parameter
    signature = inspect.Signature(
        [P("self", P.POSITIONAL_OR_KEYWORD)]
        + [P(p, P.POSITIONAL_OR_KEYWORD, default=P.empty if d is None else d) for p, d in parameters]
        + [P("size", P.POSITIONAL_OR_KEYWORD, default=None), P("chunks", P.POSITIONAL_OR_KEYWORD, default="auto")]
        + ([P("dtype", P.KEYWORD_ONLY, default=np.float64)] if typed else []))

    def draw(*args, **kwargs):
        bound = signature.bind(*args, **kwargs)
        bound.apply_defaults()
        given = bound.arguments
        dtype = result
        if typed:
            dtype = np.dtype(given["dtype"])
            if dtype not in (np.dtype(np.float64), np.dtype(np.float32)):
                raise TypeError(f"{name}: dtype must be float64 or float32, not {dtype}")
        return given["self"]._numpy_distribution(name, [given[p] for p, _ in parameters], given["size"],
                                                 given["chunks"], dtype)

    draw.__name__ = name
    draw.__qualname__ = "Generator." + name
    draw.__signature__ = signature
    draw.__doc__ = (f"numpy's Generator.{name} in blocks ({row['summary']} Drawn by the module's sampler "
                    f"{row['host_form']}; {result} results): the same values for every chunking.")
    return draw


for _index, (_, _name, _, _) in enumerate(distributions()):
    setattr(Generator, _name, _host_method(_index, _name))
for _row in NUMPY_DISTRIBUTIONS.values():
    setattr(Generator, _row["name"], _numpy_method(_row))


def default_rng(seed=None, *, method=DEFAULT_METHOD, key=None, key_offset=0):
    """A Generator of Dask arrays over the stream of (method, seed, key, key_offset); FRY4X64 unless
    another method is named."""
    return Generator(seed, method=method, key=key, key_offset=key_offset)
