"""Dask arrays of qvalea streams.

``random``, ``raw`` and ``integers`` do not depend on the chunking or on the number of workers: their
values, in C order, are one stream's first N values, because every chunk seeks its stream to the
position of its first value (Threefry engines: FRY4X64, FRY2X64, FRY2X32).

    import qvalea.dask
    x = qvalea.dask.random((10_000, 1_000), chunks=(1_000, 250), seed=7)
    # x.compute().ravel() equals qvalea.Stream("FRY4X64", seed=7).random(10_000_000)

The twenty distributions (``normal``, ``gamma``, ...) draw each chunk from its own child stream: chunk
i (in C order over the grid of chunks) takes the stream keyed ``qvalea.child_key(key, i, ...)``, as
``Stream.spawn`` gives it. Their values are reproducible for a given chunking (and any number of
workers), but change when the chunking changes: the samplers draw a varying number of words per
value, so no chunk can know where its values start in one stream.
"""
import functools
import math

import dask.array as da
import numpy as np

from . import Stream, _method_info, child_key, distributions
from ._numpy_names import NUMPY_DISTRIBUTIONS

DEFAULT_METHOD = "FRY4X64"

__all__ = (["random", "raw", "integers", "sample"] + [python for _, python, _, _ in distributions()]
           + list(NUMPY_DISTRIBUTIONS))


def _fixed_seed(method, seed, key, key_offset):
    """The seed every chunk uses: the one given, else the automatic seed of one stream drawn here."""
    stream = Stream(method, seed=seed, key=key, key_offset=key_offset)
    return stream.seed, stream.key


def _seekable(method):
    info = _method_info(method)
    if not info["seekable"]:
        raise ValueError(f"method {method} cannot seek: chunked arrays that equal one stream need a "
                         "Threefry engine (FRY4X64, FRY2X64, FRY2X32)")
    return info


def _runs(location, shape):
    """The contiguous runs (in C order) of one chunk of an array of at least one dimension: (first
    flat index, index of the run in the chunk's leading dimensions, trailing extents of the run)."""
    starts = [start for start, _ in location]
    extents = [stop - start for start, stop in location]
    ndim = len(shape)
    # A run spans the last dimension, and each dimension before it that the chunk covers completely.
    lead = ndim - 1
    while lead > 0 and extents[lead] == shape[lead]:
        lead -= 1
    for outer in np.ndindex(*extents[:lead]):
        index = [start + offset for start, offset in zip(starts, outer)] + starts[lead:]
        yield int(np.ravel_multi_index(index, shape)), outer, extents[lead:]


def _draw_run(stream, kind, length, low, high):
    if kind == "random":
        return stream.random(length)
    if kind == "raw":
        return stream.random_raw(length)
    return stream._integers_by_word(low, high, length)


def _positional_block(kind, method, seed, key, key_offset, words_per_value, dtype, low, high, block_info=None):
    info = block_info[None]
    location, shape = info["array-location"], info["shape"]
    out = np.empty([stop - start for start, stop in location], dtype=dtype)
    if out.size == 0:
        return out
    stream = Stream(method, seed=seed, key=key, key_offset=key_offset)
    if out.ndim == 0:
        out[()] = _draw_run(stream, kind, 1, low, high)[0]
        return out
    for flat, outer, trailing in _runs(location, shape):
        stream.seek(flat * words_per_value)
        out[outer] = _draw_run(stream, kind, math.prod(trailing), low, high).reshape(trailing)
    return out


def _array(block, shape, chunks, dtype):
    shape = tuple(int(extent) for extent in shape)
    chunks = da.core.normalize_chunks(chunks, shape, dtype=dtype)
    return da.map_blocks(block, chunks=chunks, dtype=dtype, meta=np.empty((0,) * len(shape), dtype=dtype))


def _positional(kind, shape, chunks, method, seed, key, key_offset, dtype, low=0, high=0):
    info = _seekable(method)
    seed, key = _fixed_seed(method, seed, key, key_offset)
    native_per_value = 1 if kind == "raw" else 64 // info["native_bits"]
    block = functools.partial(_positional_block, kind, method, seed, key, key_offset, native_per_value, dtype,
                              low, high)
    return _array(block, shape, chunks, dtype)


def random(shape, chunks="auto", method=DEFAULT_METHOD, seed=None, key=None, key_offset=0):
    """Doubles in [0, 1): value i is the i-th of ``Stream(method, seed, key, key_offset).random(N)``
    (the top 53 bits of next64 over 2**53, as numpy's Generator.random), whatever the chunking."""
    return _positional("random", shape, chunks, method, seed, key, key_offset, np.float64)


def raw(shape, chunks="auto", method=DEFAULT_METHOD, seed=None, key=None, key_offset=0):
    """Native words as uint64: value i is the stream's i-th native word (``random_raw``)."""
    return _positional("raw", shape, chunks, method, seed, key, key_offset, np.uint64)


def integers(low, high, shape, chunks="auto", method=DEFAULT_METHOD, seed=None, key=None, key_offset=0):
    """Integers in [low, high): value i is ``low + w % (high - low)`` for the stream's i-th next64
    word w. One word per value and no word drawn again (which is what lets a chunk seek), so values
    below ``2**64 % (high - low)`` are a little more likely: by at most (high - low) / 2**64 each.
    ``Stream.integers`` draws such words again and is exactly uniform."""
    low, high = int(low), int(high)
    if not -2**63 <= low < high <= 2**63 - 1:
        raise ValueError(f"integers: needs -2**63 <= low < high <= 2**63 - 1, not [{low}, {high})")
    return _positional("integers", shape, chunks, method, seed, key, key_offset, np.int64, low, high)


def _sample_block(python_name, parameters, method, seed, key, key_offset, max_key, block_info=None):
    info = block_info[None]
    index = int(np.ravel_multi_index(info["chunk-location"], info["num-chunks"])) if info["num-chunks"] else 0
    extents = tuple(stop - start for start, stop in info["array-location"])
    child = Stream(method, seed=seed, key=child_key(key, index, max_key), key_offset=key_offset)
    return getattr(child, python_name)(*parameters, size=extents)


def sample(name, *parameters, shape, chunks="auto", method=DEFAULT_METHOD, seed=None, key=None, key_offset=0):
    """A distribution of the table by its Stream method name (``sample("gamma", 2.5, shape=...)``),
    each chunk from its own child stream: reproducible for a given chunking."""
    names = {python: standard for _, python, standard, _ in distributions()} | dict(NUMPY_DISTRIBUTIONS)
    if name not in names:
        raise ValueError(f"unknown distribution {name!r}; one of {', '.join(sorted(names))}")
    max_key = _method_info(method)["max_key"]
    if max_key == 0:
        raise ValueError(f"method {method} takes no key: its chunks cannot have streams of their own")
    seed, key = _fixed_seed(method, seed, key, key_offset)
    # One draw here checks the parameters before any chunk runs.
    getattr(Stream(method, seed=seed, key=key, key_offset=key_offset), name)(*parameters, size=0)
    block = functools.partial(_sample_block, name, parameters, method, seed, key, key_offset, max_key)
    return _array(block, shape, chunks, np.float64)


def _distribution(python_name):
    def draw(*parameters, shape, chunks="auto", method=DEFAULT_METHOD, seed=None, key=None, key_offset=0):
        return sample(python_name, *parameters, shape=shape, chunks=chunks, method=method, seed=seed, key=key,
                      key_offset=key_offset)

    draw.__name__ = draw.__qualname__ = python_name
    draw.__doc__ = (f"Stream.{python_name} per chunk (parameters as there), each chunk from its own child "
                    "stream: reproducible for a given chunking.")
    return draw


for _python_name in [python for _, python, _, _ in distributions()] + list(NUMPY_DISTRIBUTIONS):
    globals()[_python_name] = _distribution(_python_name)
