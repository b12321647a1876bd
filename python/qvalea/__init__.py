"""Reproducible random-number streams: the nineteen engines as numpy bit generators, the module's own
twenty distributions, RANDPERM's permutations, and chunked Dask arrays (qvalea.dask).

    import numpy as np, qvalea
    generator = np.random.Generator(qvalea.BitGenerator("FRY4X64", seed=7))
    stream = qvalea.Stream("FRY4X64", seed=7)
    stream.normal(size=1000)          # what qvrand draw --method FRY4X64 --seed 7 -n 1000 normal prints
"""
import threading

from . import _core

__all__ = ["BitGenerator", "Stream", "DEFAULT_METHOD"]

DEFAULT_METHOD = "MTHYBRID"


def _describe(cls_name, core, key_offset):
    return (f"qvalea.{cls_name}(method={core.method!r}, seed={core.seed}, key={core.key}, "
            f"key_offset={key_offset})")


class Stream(_core.Stream):
    """One stream of the library, fixed by method, seed, key and key offset.

    The distributions have the C++ interface's names and parameter order (``gamma(shape)``,
    ``beta(a, b)``, ``hypergeometric(population, successes, draws)``, ...); each gives one float, or
    with ``size=`` a numpy array filled by the distribution's array form. Invalid parameters give NaN
    (the library's missing value). ``seed=None`` takes an automatic seed (not reproducible).
    """

    def __init__(self, method=DEFAULT_METHOD, seed=None, key=None, key_offset=0):
        super().__init__(method, seed, key, key_offset)
        self._key_offset = key_offset

    @property
    def key_offset(self):
        return self._key_offset

    def __repr__(self):
        return _describe("Stream", self, self._key_offset)


class BitGenerator:
    """A numpy bit generator over one stream: ``numpy.random.Generator(qvalea.BitGenerator("FRY4X64",
    seed=7))`` runs every Generator method on the engine.

    numpy's words come from the engine as they are: ``next_uint64`` is the stream's next64 (two native
    words on 32-bit engines), ``next_uint32`` its next32, ``next_double`` the top 53 bits of next64 over
    2**53, and ``random_raw`` gives the native words.
    """

    def __init__(self, method=DEFAULT_METHOD, seed=None, key=None, key_offset=0):
        self._stream = Stream(method, seed, key, key_offset)
        self.lock = threading.Lock()

    @property
    def capsule(self):
        return self._stream.capsule

    @property
    def stream(self):
        """The stream underneath (shares its position with this bit generator)."""
        return self._stream

    @property
    def method(self):
        return self._stream.method

    @property
    def seed(self):
        return self._stream.seed

    @property
    def key(self):
        return self._stream.key

    @property
    def key_offset(self):
        return self._stream.key_offset

    def random_raw(self, size=None, output=True):
        """Native words as numpy.uint64 (next64 on 64-bit engines, next32 on 32-bit ones)."""
        with self.lock:
            words = self._stream.random_raw(size)
        return words if output else None

    def __repr__(self):
        return _describe("BitGenerator", self._stream, self._stream.key_offset)
