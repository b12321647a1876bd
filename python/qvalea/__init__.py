"""Reproducible random-number streams: every engine as a numpy bit generator, the module's own
distributions on a numpy Generator, RANDPERM's permutations, and Dask arrays that do not depend on their
chunking (qvalea.dask).

    import numpy as np, qvalea
    stream = qvalea.Stream("FRY4X64", seed=7)            # a numpy.random.Generator
    stream.normal(size=1000)       # what qvrand draw --method FRY4X64 --seed 7 -n 1000 normal prints
    generator = np.random.Generator(qvalea.BitGenerator("FRY4X64", seed=7))   # numpy's samplers

The package's rooms: _seeds (what a seed means, child keys), _bit_generator (BitGenerator), _stream
(Stream and the module's own forms), _permutations and _composed (numpy's methods composed over the
samplers), _numpy_names (the table of numpy's names), dask (Dask arrays).
"""
from importlib import metadata as _metadata

import numpy as np

from . import _core
from ._bit_generator import BitGenerator, register_with_numpy_pickle
from ._seeds import DEFAULT_METHOD, _method_info, child_key, methods, numpy_seed_sequence
from ._stream import Stream, distributions

__all__ = ["BitGenerator", "Stream", "DEFAULT_METHOD", "default_rng", "methods", "distributions", "child_key",
           "__version__"]

try:
    __version__ = _metadata.version("qvalea")
except _metadata.PackageNotFoundError:  # imported from a source tree that was never installed
    __version__ = "0+unknown"

register_with_numpy_pickle()


def default_rng(seed=None, *, method=DEFAULT_METHOD, key=None):
    """numpy's default_rng over a qvalea bit generator of the method.

    Parameters
    ----------
    seed : None, int, sequence of ints, SeedSequence, BitGenerator or Generator, optional
        What ``numpy.random.default_rng`` takes, with its meaning: anything but a generator passes
        through ``numpy.random.SeedSequence(seed)``, whose words give the stream's seed and key (see
        ``qvalea._seeds``), so ``default_rng(5)`` and ``default_rng([5])`` differ from
        ``BitGenerator(method, seed=5)``, which keeps the seed 5 exactly. A Generator comes back as it
        is; a bit generator is wrapped.
    method : str, optional
    key : int, optional
        A key given here is kept instead of the one the seed sequence gives.

    Returns
    -------
    numpy.random.Generator
        numpy's Generator (numpy's samplers) over ``qvalea.BitGenerator``; ``qvalea.Stream`` is the
        Generator with the module's samplers.

    Examples
    --------
    >>> import qvalea
    >>> qvalea.default_rng(7, method="FRY4X64").random(3).shape
    (3,)
    """
    if isinstance(seed, np.random.Generator):
        return seed
    if isinstance(seed, np.random.BitGenerator):
        return np.random.Generator(seed)
    return np.random.Generator(BitGenerator(method, seed=numpy_seed_sequence(seed), key=key))
