"""Reproducible random-number streams: the nineteen engines as numpy bit generators, the module's own
twenty distributions, RANDPERM's permutations, and Dask arrays that do not depend on their chunking
(qvalea.dask).

    import numpy as np, qvalea
    generator = np.random.Generator(qvalea.BitGenerator("FRY4X64", seed=7))
    stream = qvalea.Stream("FRY4X64", seed=7)
    stream.normal(size=1000)          # what qvrand draw --method FRY4X64 --seed 7 -n 1000 normal prints
"""
import inspect
import threading

from . import _core

__all__ = ["BitGenerator", "Stream", "DEFAULT_METHOD", "methods", "distributions", "child_key"]

DEFAULT_METHOD = _core._default_method()
_MASK64 = (1 << 64) - 1


def methods():
    """Every method name and alias: engine, seed bits, largest seed and key, native bits, seekable."""
    return _core._methods()


def _method_info(name):
    for info in _core._methods():
        if info["name"] == name:
            return info
    raise ValueError(f"unknown method {name!r}")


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


class _StreamState:
    """State, copies, pickling and children, shared by Stream and BitGenerator over a core stream."""

    def _core_stream(self):
        raise NotImplementedError

    @property
    def state(self):
        """{'method': name, 'state': bytes, 'children': n}: the C++ save() bytes (versioned, with a
        checksum) and the number of children spawned so far. Assigning such a dict restores it."""
        core = self._core_stream()
        return {"method": core.method, "key_offset": core.key_offset, "state": core._save(),
                "children": self._children}

    @state.setter
    def state(self, value):
        if not isinstance(value, dict) or not {"method", "state"} <= set(value):
            raise ValueError("a qvalea state is a dict with 'method' and 'state'")
        core = self._core_stream()
        saved = value["state"]
        if not isinstance(saved, (bytes, bytearray)):
            raise ValueError("the 'state' of a qvalea state is bytes")
        offset = value.get("key_offset", 0)
        children = value.get("children", 0)
        if not isinstance(children, int) or children < 0:
            raise ValueError("'children' must be a whole number of at least 0")
        probe = _core.Stream(core)
        probe._restore(bytes(saved), offset)
        if probe.method != value["method"]:
            raise ValueError(f"the state holds a {probe.method} stream, not {value['method']}")
        core._restore(bytes(saved), offset)
        self._children = children

    def seek(self, position):
        """Threefry engines: the next native word becomes word `position` (from 0) of those the
        stream gave since it was seeded. ValueError for engines that cannot seek."""
        _core.Stream.seek(self._core_stream(), position)
        return self

    def advance(self, n):
        """Skips n native words as if they had been drawn (Threefry O(1), PCG O(log n), the others by
        stepping: about as long as drawing them, and Ctrl-C stops it)."""
        core = self._core_stream()
        info = _method_info(core.method)
        # Threefry skips in O(1), PCG in O(log n); the others step through every word.
        _core.Stream.advance(core, n, info["seekable"] or info["engine"].startswith("PCG"))
        return self

    def spawn(self, n):
        """n new independent streams of the same method, seed and key offset, keyed by child_key()
        from this stream's key and their index; later calls continue the index."""
        core = self._core_stream()
        max_key = _method_info(core.method)["max_key"]
        first = self._children
        keys = [child_key(core.key, first + i, max_key) for i in range(n)]
        self._children += n
        return [type(self)(core.method, seed=core.seed, key=key, key_offset=core.key_offset) for key in keys]

    def __reduce__(self):
        return (_rebuild, (type(self), self.state))

    def __copy__(self):
        copy = type(self).__new__(type(self))
        copy._copy_from(self)
        return copy

    def __deepcopy__(self, memo):
        return self.__copy__()


def _fresh(cls, method):
    """A stream of the method whose state is about to be replaced."""
    return cls(method, seed=None if _method_info(method)["seed_bits"] == 0 else 1)


def _rebuild(cls, state):
    instance = _fresh(cls, state["method"])
    instance.state = state
    return instance


def _bit_generator_for(method):
    return _fresh(BitGenerator, method)


def _describe(cls_name, core):
    return (f"qvalea.{cls_name}(method={core.method!r}, seed={core.seed}, key={core.key}, "
            f"key_offset={core.key_offset})")


class Stream(_StreamState, _core.Stream):
    """One stream of the library, fixed by method, seed, key and key offset.

    The distributions have the C++ interface's names and parameter order (``gamma(shape)``,
    ``beta(a, b)``, ``hypergeometric(N, K, n)``, ...), parameters by position or by name; each gives
    one float, or with ``size=`` a numpy array filled by the distribution's array form without a
    Python loop. ``normal``, ``lognormal``, ``exponential``, ``uniform`` and ``gamma`` also take
    their location and scale form (``normal(mean, sd)``, ...). Parameters outside a distribution's
    domain give NaN (the library's missing value); those of the location and scale forms raise
    ValueError. ``seed=None`` takes an automatic seed (not reproducible); any other seed is that
    seed (``seed=0`` included, as in numpy): an int seed or key is exact up to 2**64 - 1, and one the
    method cannot take as given (too large, fractional, NaN) raises ValueError.
    """

    def __init__(self, method=DEFAULT_METHOD, seed=None, key=None, key_offset=0):
        _core.Stream.__init__(self, method, seed, key, key_offset)
        self._children = 0

    def _core_stream(self):
        return self

    def _copy_from(self, other):
        _core.Stream.__init__(self, other)
        self._children = other._children

    def __eq__(self, other):
        return isinstance(other, _core.Stream) and self._equals(other)

    __hash__ = None

    def __repr__(self):
        return _describe("Stream", self)


class BitGenerator(_StreamState):
    """A numpy bit generator over one stream: ``numpy.random.Generator(qvalea.BitGenerator("FRY4X64",
    seed=7))`` runs every Generator method on the engine.

    numpy's words come from the engine as they are: ``next_uint64`` is the stream's next64 (two native
    words on 32-bit engines), ``next_uint32`` its next32, ``next_double`` the top 53 bits of next64 over
    2**53, and ``random_raw`` gives the native words.
    """

    def __init__(self, method=DEFAULT_METHOD, seed=None, key=None, key_offset=0):
        self._stream = _core.Stream(method, seed, key, key_offset)
        self._children = 0
        self.lock = threading.Lock()

    def _core_stream(self):
        return self._stream

    def _copy_from(self, other):
        self._stream = _core.Stream(other._stream)
        self._children = other._children
        self.lock = threading.Lock()

    @property
    def capsule(self):
        return self._stream.capsule

    method = property(lambda self: self._stream.method)
    seed = property(lambda self: self._stream.seed)
    key = property(lambda self: self._stream.key)
    key_offset = property(lambda self: self._stream.key_offset)
    native_bits = property(lambda self: self._stream.native_bits)

    def random_raw(self, size=None, output=True):
        """Native words as numpy.uint64 (next64 on 64-bit engines, next32 on 32-bit ones)."""
        with self.lock:
            words = self._stream.random_raw(size)
        return words if output else None

    @property
    def state(self):
        with self.lock:
            return _StreamState.state.fget(self)

    @state.setter
    def state(self, value):
        with self.lock:
            _StreamState.state.fset(self, value)

    def seek(self, position):
        with self.lock:
            return super().seek(position)

    def advance(self, n):
        with self.lock:
            return super().advance(n)

    def spawn(self, n):
        with self.lock:
            return super().spawn(n)

    # numpy pickles a Generator through its bit generator's (constructor, (name,), state): this is that
    # form, with the method as the name.
    def __reduce__(self):
        return (_bit_generator_for, (self.method,), self.state)

    def __setstate__(self, state):
        self.state = state

    def __eq__(self, other):
        return isinstance(other, BitGenerator) and self._stream._equals(other._stream)

    __hash__ = None

    def __repr__(self):
        return _describe("BitGenerator", self._stream)


# ---- The twenty distributions, from the library's distribution table -------------------------------

def _parameter_name(name, kind):
    return "probabilities" if kind == "list" else name


def _signature(parameters):
    names = [_parameter_name(name, kind) for name, kind in parameters]
    return inspect.Signature(
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
        + [inspect.Parameter(name, inspect.Parameter.POSITIONAL_OR_KEYWORD) for name in names]
        + [inspect.Parameter("size", inspect.Parameter.KEYWORD_ONLY, default=None)])


def _distribution_method(index, python_name, standard, scaled):
    forms = [_signature(standard)] + ([_signature(scaled)] if scaled is not None else [])

    def draw(self, *parameters, size=None, **named):
        if named:
            for form in forms:
                try:
                    bound = form.bind(self, *parameters, size=size, **named)
                except TypeError:
                    continue
                parameters = tuple(bound.arguments[name] for name in list(form.parameters)[1:-1])
                break
            else:
                raise TypeError(f"{python_name}() got parameters {sorted(named)} it does not take")
        return self._draw(index, parameters, size)

    def text(parameters):
        return f"{python_name}({', '.join(_parameter_name(n, k) for n, k in parameters)}, size=None)"

    draw.__name__ = draw.__qualname__ = python_name
    draw.__signature__ = forms[0]
    draw.__doc__ = ("The module's " + python_name + " sampler: " + text(standard)
                    + (", or the location and scale form " + text(scaled) if scaled is not None else "")
                    + ". One float, or an array of the shape size= through the array form.")
    return draw


def distributions():
    """The table: (qvrand's name, the Stream method, standard parameters, location and scale
    parameters or None), each parameter a (name, kind) pair."""
    return [(name, "uniform" if cpp == "uniform_variate" else cpp, standard, scaled)
            for name, cpp, standard, scaled in _core._distributions()]


for _index, (_name, _python_name, _standard, _scaled) in enumerate(distributions()):
    setattr(Stream, _python_name, _distribution_method(_index, _python_name, _standard, _scaled))
Stream.uniform_variate = Stream.uniform
