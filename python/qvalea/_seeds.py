"""What a seed means: the method list, the seed and key a stream is set up with, seed sequences, and
the keys of a stream's children.

``Stream(method, seed=s)`` and ``BitGenerator(method, seed=s)`` keep an int seed exactly (0 included, up
to 2**64 - 1); a float, a bool or an array that is not of integers is refused, never truncated. A
``numpy.random.SeedSequence`` (anything with ``generate_state``), or a sequence of ints, which numpy
turns into one, gives the seed from its first 64-bit word w0, 1 + w0 mod the method's largest seed,
and, for a method with keys when no key is given, the key from its second word, 1 + w1 mod the
largest key. ``default_rng(s)`` passes every seed through ``SeedSequence(s)`` first, as numpy's does.
"""
import numbers

import numpy as np

from . import _core

DEFAULT_METHOD = _core._default_method()
_MASK64 = (1 << 64) - 1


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


def _from_seed_sequence(method, sequence, key):
    """(seed, key) from a seed sequence's first two 64-bit words."""
    info = _method_info(method)
    if info["seed_bits"] == 0:
        raise ValueError(f"method {method} takes no seed")
    words = [int(word) for word in sequence.generate_state(2, np.uint64)]
    seed = 1 + words[0] % info["max_seed"]
    if key is None and info["max_key"] > 0:
        key = 1 + words[1] % info["max_key"]
    return seed, key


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


def _fmix64(value):
    """MurmurHash3's 64-bit finaliser: a bijection of the 64-bit words."""
    value ^= value >> 33
    value = (value * 0xFF51AFD7ED558CCD) & _MASK64
    value ^= value >> 33
    value = (value * 0xC4CEB93FE53B2F49) & _MASK64
    return value ^ (value >> 33)


def child_key(parent_key, index, max_key):
    """The key of child `index` (from 0) of a stream under `parent_key`, for a method whose keys go
    up to max_key: the children of one parent walk the keys 1 .. max_key from a point that depends on
    the parent's key, leaving out the parent's own key, so no two of them, and none of them and the
    parent, share a key. Nothing is random: the same parent always has the same children."""
    if max_key == 0:
        raise ValueError("the method takes no key: its streams cannot have children")
    capacity = max_key - (1 if 1 <= parent_key <= max_key else 0)
    if not 0 <= index < capacity:
        raise ValueError(f"a stream of this method has at most {capacity} children (keys up to {max_key})")
    start = _fmix64(parent_key ^ 0x9E3779B97F4A7C15) % max_key
    if 1 <= parent_key <= max_key:
        parent_step = (parent_key - 1 - start) % max_key
        if index >= parent_step:
            index += 1
    return 1 + (start + index) % max_key
