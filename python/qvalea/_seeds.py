"""What a seed means: the method list, the seed and key a stream is set up with, seed sequences, and
the keys of a stream's children.

``Stream(method, seed=s)`` and ``BitGenerator(method, seed=s)`` keep an int seed exactly (0 included, up
to 2**64 - 1); a float, a bool or an array that is not of integers is refused, never truncated. A
``numpy.random.SeedSequence`` (anything with ``generate_state``), or a sequence of two or more ints, which
numpy turns into one, gives seed and key from its first four 32-bit words by the stream layer's rule
(qvalea/seeds.hpp: the seed w0 + 2**32 w1 and the key w2 + 2**32 w3, each reduced into what the
method takes); a key given is kept. A sequence of one int is that int, as numpy seeds ``x`` and ``[x]``
alike. Children's keys are the stream layer's too. ``default_rng(s)`` passes every seed through ``SeedSequence(s)`` first, as numpy's does.
"""
import numbers

import numpy as np

from . import _core

DEFAULT_METHOD = _core._default_method()


def methods():
    """Every method name and alias: engine, seed bits, largest seed and key, native bits, seekable."""
    return _core._methods()


def _method_info(name):
    for info in _core._methods():
        if info["name"] == name.upper():
            return info
    raise ValueError(f"unknown method {name!r}")


def _count(value, what):
    """A whole number from 0 to 2**64 - 1 as Python gives it: TypeError or ValueError naming it."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (numbers.Integral, np.integer)):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not 0 <= value < 2**64:
        raise ValueError(f"{what} must be from 0 to 2**64 - 1, not {value}")
    return int(value)


def _exact_number(value, what):
    """An int seed or key kept as it is: None, or a whole number (a 0-d integer array too) of 64 bits."""
    if value is None:
        return None
    if isinstance(value, np.ndarray) and value.ndim == 0 and value.dtype.kind in "iu":
        value = value[()]
    if isinstance(value, (float, np.floating)):
        raise TypeError(f"{what} must be an int, not a float ({value!r}); a float is never truncated")
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (numbers.Integral, np.integer)):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    # Whether the method takes it is the stream's decision (a negative one it refuses in its words).
    if not -2**63 <= value < 2**64:
        raise ValueError(f"{what} must be from 0 to 2**64 - 1, not {value}")
    return int(value)


def _seed_sequence_of(seed):
    """A SeedSequence for a sequence or array of non-negative ints, as numpy makes one; TypeError for
    floats, bools or other non-integral entries."""
    entries = np.asarray(seed)
    if entries.dtype == object:
        if not all(isinstance(v, (numbers.Integral, np.integer)) and not isinstance(v, bool) for v in entries.flat):
            raise TypeError("a seed sequence must hold ints only")
    elif entries.dtype.kind not in "iu":
        raise TypeError(f"a seed sequence must hold ints, not {entries.dtype}")
    return np.random.SeedSequence(seed)


def _holds_one_int(seed):
    """Whether a seed sequence (already checked to hold ints) holds exactly one."""
    return np.asarray(seed, dtype=object).size == 1


def _from_seed_sequence(method, sequence, key):
    """(seed, key) from a seed sequence's first four 32-bit words, by the stream layer's rule
    (qvalea/seeds.hpp); a key given is kept."""
    if _method_info(method)["seed_bits"] == 0:
        raise ValueError(f"method {method} takes no seed")
    words = [int(word) for word in sequence.generate_state(4, np.uint32)]
    seed, sequence_key = _core._sequence_seed(method, words)
    return seed, sequence_key if key is None else key


def set_up_arguments(method, seed, key):
    """(method, seed, key, seed sequence or None) for the core stream, from Stream(seed) or
    Stream(method, seed=...): a first argument that is no method name is the seed."""
    if method is None:
        method = DEFAULT_METHOD
    elif not isinstance(method, str):
        if seed is not None:
            raise TypeError("give the seed once: Stream(seed) or Stream(method, seed=...)")
        method, seed = DEFAULT_METHOD, method
    key = _exact_number(key, "key")
    sequence = None
    if hasattr(seed, "generate_state"):
        sequence = seed
    elif isinstance(seed, (list, tuple)) or (isinstance(seed, np.ndarray) and seed.ndim > 0):
        sequence = _seed_sequence_of(seed)
        if _holds_one_int(seed):
            # numpy seeds x and [x] alike; so do we: a sequence of one int is that int, kept exactly.
            sequence, seed = None, np.asarray(seed, dtype=object).flat[0]
    if sequence is not None:
        seed, key = _from_seed_sequence(method, sequence, key)
    else:
        seed = _exact_number(seed, "seed")
    return method, seed, key, sequence


def numpy_seed_sequence(seed):
    """numpy.random.default_rng's reading of a seed: a SeedSequence as it is, anything else (None, an
    int, a sequence of ints) through SeedSequence, which refuses floats and negative numbers."""
    if hasattr(seed, "generate_state"):
        return seed
    if isinstance(seed, (float, np.floating)) or (isinstance(seed, np.ndarray) and seed.dtype.kind not in "iuO"):
        raise TypeError(f"SeedSequence expects int or sequence of ints for entropy, not {seed!r}")
    return np.random.SeedSequence(seed)


def child_key(parent_key, index, max_key):
    """The key of child `index` (from 0) of a stream under `parent_key`, for a method whose keys go
    up to max_key: the children of one parent walk the keys 1 .. max_key from a point that depends on
    the parent's key, leaving out the parent's own key, so no two of them, and none of them and the
    parent, share a key. Nothing is random: the same parent always has the same children. The rule is
    the stream layer's (qvalea/seeds.hpp); ValueError beyond the method's keys."""
    return _core._child_key(_count(parent_key, "parent_key"), _count(index, "index"), _count(max_key, "max_key"))
