"""qvalea.BitGenerator: a numpy.random.BitGenerator over one stream of the library, whose bitgen_t
numpy's Generator draws through, with numpy's state, pickling, spawning and jumping conventions."""
import numbers
import struct
import zlib

import numpy as np

from . import _core
from ._seeds import _count, _method_info, child_key, set_up_arguments


class _Absent:
    """A method that only some engines have: on the others the attribute does not exist
    (AttributeError, so hasattr is False), as advance does not exist on numpy's MT19937."""

    def __init__(self, function, available, why):
        self._function, self._available, self._why = function, available, why
        self.__doc__ = function.__doc__

    def __set_name__(self, owner, name):
        self._name = name

    def __get__(self, instance, owner=None):
        if instance is None:
            return self._function
        if not self._available(_method_info(instance.method)):
            raise AttributeError(f"method {instance.method} has no {self._name} ({self._why})")
        return self._function.__get__(instance, owner)


def _jumps_by_counter(info):
    return info["seekable"] or info["engine"].startswith("PCG")


def _can_jump(info):
    return _jumps_by_counter(info) or info["engine"].startswith("MT")


_STATE_KEYS = {"bit_generator", "state", "key_offset", "children", "stream"}


def _stream_text(saved, children):
    """The saved stream as hex: the library's saved bytes, then the children count (8 bytes) and a
    CRC-32 of both (4 bytes, little-endian), so that a state's count is checked as its fields are."""
    tail = struct.pack("<Q", children)
    return (saved + tail + struct.pack("<I", zlib.crc32(saved + tail))).hex()


def _read_stream_text(text):
    """(saved bytes, children) of a state's 'stream'; ValueError for anything else."""
    try:
        whole = bytes.fromhex(text)
    except (TypeError, ValueError):
        raise ValueError("the saved 'stream' is not hex text") from None
    if len(whole) < 12 or struct.unpack("<I", whole[-4:])[0] != zlib.crc32(whole[:-4]):
        raise ValueError("the saved 'stream' is truncated or altered")
    return whole[:-12], struct.unpack("<Q", whole[-12:-4])[0]


def _state_fields(method, given):
    """The engine fields of a state dict as the core takes them, [(name, bits, [values])], checked
    against the method's layout: every field once, no other, each with its number of values."""
    if not isinstance(given, dict):
        raise ValueError("the 'state' of a qvalea state is a dict of the engine's fields")
    layout = _fresh_core(method)._fields()
    names = [name for name, _, _ in layout]
    if set(given) != set(names):
        raise ValueError(f"the state of method {method} has the fields {', '.join(names)}, not "
                         f"{', '.join(map(str, given))}")
    fields = []
    for name, bits, values in layout:
        value = given[name]
        listed = list(value) if isinstance(value, (list, tuple)) else [value]
        if len(listed) != len(values) or not all(
                isinstance(v, int) and not isinstance(v, bool) and 0 <= v < 2**bits for v in listed):
            raise ValueError(f"field {name!r} of method {method} holds {len(values)} whole numbers of "
                             f"{bits} bits")
        fields.append((name, bits, listed))
    return fields


def _whole(value, what):
    if not isinstance(value, int) or isinstance(value, bool) or not 0 <= value < 2**64:
        raise ValueError(f"{what!r} must be a whole number from 0 to 2**64 - 1")
    return value


def _fresh_core(method):
    """A core stream of the method whose state is about to be replaced."""
    return _core.Stream(method, 1 if _method_info(method)["seed_bits"] else None)


class _StreamFacts:
    """What a bit generator and a Stream over it tell alike, read from the library's stream they share
    (``_core``)."""

    method = property(lambda self: self._core.method, doc="The method's name.")
    seed = property(lambda self: self._core.seed, doc="The seed (the automatic one for seed=None).")
    key = property(lambda self: self._core.key, doc="The key (0 for none).")
    key_offset = property(lambda self: self._core.key_offset, doc="The key offset.")
    native_bits = property(lambda self: self._core.native_bits, doc="Bits of the engine's native word.")
    description = property(lambda self: self._core.description, doc="The engine's description.")


class BitGenerator(_StreamFacts, np.random.BitGenerator):
    """A numpy bit generator over one stream of the library, fixed by method, seed, key and key offset.

    ``numpy.random.Generator(qvalea.BitGenerator("FRY4X64", seed=7))`` runs every Generator method on
    the engine; ``qvalea.Stream`` is the Generator that draws with the module's own samplers.

    Parameters
    ----------
    method : str, optional
        A method name or alias (``qvalea.methods()``); the default is ``qvalea.DEFAULT_METHOD``. A first
        argument that is no method name is the seed: ``BitGenerator(7)``.
    seed : None, int, SeedSequence or sequence of ints, optional
        None takes an automatic seed; an int is that seed exactly (0 to 2**64 - 1, as the method takes
        it); a SeedSequence or a sequence of ints gives seed and key from its words. A float is refused.
    key, key_offset : int, optional
        The stream's key (methods with keys) and key offset.

    Notes
    -----
    numpy's words are the engine's: ``next_uint64`` is the stream's next64 (two native words on 32-bit
    engines), ``next_uint32`` its next32, ``next_double`` the top 53 bits of next64 over 2**53, and
    ``random_raw`` the native words. ``lock`` is the stream's own lock, which every draw takes.

    Examples
    --------
    >>> import numpy as np, qvalea
    >>> generator = np.random.Generator(qvalea.BitGenerator("FRY4X64", seed=7))
    >>> generator.random(2).shape
    (2,)
    """

    def __init__(self, method=None, seed=None, key=None, key_offset=0):
        method, seed, key, sequence = set_up_arguments(method, seed, key)
        core = _core.Stream(method, seed, key, _count(key_offset, "key_offset"))
        super().__init__(sequence if sequence is not None else np.random.SeedSequence(core.seed))
        self._adopt(core, 0)

    def _adopt(self, core, children):
        self._core = core
        self._lock = core.lock
        self._children = children
        core._fill_bitgen(self.capsule)

    @property
    def lock(self):
        """The stream's lock (acquire, release, ``with``), taken by every draw of numpy's Generator and
        of qvalea.Stream over this bit generator."""
        return self._lock

    @property
    def seed_seq(self):
        """The SeedSequence the stream was made from, or SeedSequence(seed) for an int seed."""
        return self._seed_seq

    def random_raw(self, size=None, output=True):
        """Native words (next64 on 64-bit engines, next32 on 32-bit ones) as numpy's random_raw.

        Parameters
        ----------
        size : int or tuple of ints, optional
        output : bool, optional
            False draws the words and returns None.

        Returns
        -------
        out : int or ndarray of uint64
        """
        words = self._core.random_raw(size)
        return words if output else None

    @property
    def state(self):
        """numpy's form of the state, a dict that JSON keeps as it is: {'bit_generator': method,
        'state': {field: value, or list of values, for each engine field by name}, 'key_offset': n,
        'children': children spawned so far, 'stream': the whole saved stream as hex (seed, key, key
        offset, sampler caches and the children count, each checked)}.

        Assigning such a dict restores it: with 'stream', exactly the saved stream, whose fields,
        key offset and children count must agree with the dict's; without it, a stream of the method
        with those engine fields (seed 1, no key, empty sampler caches). Anything else raises
        ValueError and changes nothing."""
        with self._lock:
            core = self._core
            fields = {name: values[0] if len(values) == 1 else values for name, _, values in core._fields()}
            return {"bit_generator": core.method, "state": fields, "key_offset": core.key_offset,
                    "children": self._children, "stream": _stream_text(core._save(), self._children)}

    @state.setter
    def state(self, value):
        core = self._core
        if not isinstance(value, dict):
            raise TypeError(f"state must be a dict, not {type(value).__name__}")
        if not {"bit_generator", "state"} <= set(value):
            raise ValueError("a qvalea state is a dict with 'bit_generator' and 'state'")
        if not set(value) <= _STATE_KEYS:
            raise ValueError(f"a qvalea state has no {', '.join(sorted(map(str, set(value) - _STATE_KEYS)))}")
        if value["bit_generator"] != core.method:
            raise ValueError(f"the state is of method {value['bit_generator']!r}, not {core.method}")
        fields = _state_fields(core.method, value["state"])
        probe = _core.Stream(core)
        if "stream" in value:
            saved, children = _read_stream_text(value["stream"])
            probe._restore(saved)
            if probe.method != core.method:
                raise ValueError(f"the saved stream is of method {probe.method}, not {core.method}")
            if _state_fields(core.method, {name: values for name, _, values in probe._fields()}) != fields:
                raise ValueError("the state's fields and its saved stream disagree")
            for name, saved_value in (("key_offset", probe.key_offset), ("children", children)):
                if name in value and _whole(value[name], name) != saved_value:
                    raise ValueError(f"the state's {name!r} ({value[name]}) and its saved stream's "
                                     f"({saved_value}) disagree")
        else:
            children = _whole(value.get("children", 0), "children")
            probe._restore_fields(fields, _whole(value.get("key_offset", 0), "key_offset"))
        with self._lock:
            core._restore(probe._save()) if "stream" in value else core._restore_fields(fields, probe.key_offset)
            self._children = children

    def _seek(self, position):
        """The next native word becomes word `position` (from 0) of those the stream gave since it was
        seeded (the Threefry engines, in O(1)). Returns self."""
        self._core.seek(_count(position, "position"))
        return self

    def _advance(self, delta):
        """Moves the stream on by `delta` native words as if they had been drawn, without drawing
        them: Threefry in O(1), PCG in O(log delta). Returns self, as numpy's advance."""
        self._core._advance(_count(delta, "delta"))
        return self

    seek = _Absent(_seek, lambda info: info["seekable"], "only the Threefry engines seek")
    advance = _Absent(_advance, _jumps_by_counter, "only the Threefry and PCG engines skip ahead without "
                      "stepping; the Mersenne Twisters have jumped()")

    def _jumped(self, jumps=1):
        """A copy moved far ahead, as numpy's jumped: the Mersenne Twisters by jumps * 2**128 native
        words (the published jump polynomial method, as numpy's MT19937), the Threefry engines and PCG
        by jumps * 0x9E3779B97F4A7C15 native words, about 0.618 * 2**64 (PCG32I, whose period is
        2**32: 0x9E3779B9). The copy's children count starts at 0.

        Parameters
        ----------
        jumps : int, optional

        Returns
        -------
        BitGenerator
        """
        if not isinstance(jumps, numbers.Integral) or isinstance(jumps, bool) or not 0 <= jumps < 2**64:
            raise ValueError(f"jumps must be a whole number from 0 to 2**64 - 1, not {jumps!r}")
        info = _method_info(self.method)
        jumped = self.__copy__()
        jumped._children = 0
        if _core.Stream._mersenne_jump(jumped._core, int(jumps)):
            return jumped
        step = 0x9E3779B9 if info["engine"] == "PCG32I" else 0x9E3779B97F4A7C15
        # jumps * step words in at most 64 skips of O(log n) each: the product's 64-bit pieces.
        total = int(jumps) * step
        while total > 0:
            piece = min(total, _MAX_SKIP)
            jumped._core._advance(piece)
            total -= piece
        return jumped

    jumped = _Absent(_jumped, _can_jump, "only the Mersenne Twisters, Threefry and PCG engines jump")

    def spawn(self, n_children):
        """n_children new independent bit generators of the same method, seed and key offset, keyed by
        child_key() from this stream's key and their index; later calls continue the index.

        Returns
        -------
        list of BitGenerator
        """
        n = n_children
        if isinstance(n, bool) or not isinstance(n, (numbers.Integral, np.integer)) or n < 0:
            raise ValueError(f"spawn needs a whole number of at least 0, not {n!r}")
        with self._lock:
            max_key = _method_info(self.method)["max_key"]
            keys = [child_key(self.key, self._children + i, max_key) for i in range(int(n))]
            self._children += int(n)
        return [type(self)(self.method, seed=self.seed, key=key, key_offset=self.key_offset) for key in keys]

    # numpy pickles a bit generator as (constructor, (name,), state): this is that form, with the
    # method as the name.
    def __reduce__(self):
        return (_bit_generator_of, (self.method,), self.state)

    def __getstate__(self):
        return self.state

    def __setstate__(self, state):
        self.state = state

    def __copy__(self):
        copy = type(self).__new__(type(self))
        np.random.BitGenerator.__init__(copy, self._seed_seq)
        with self._lock:
            copy._adopt(_core.Stream(self._core), self._children)
        return copy

    def __deepcopy__(self, memo):
        return self.__copy__()

    def __eq__(self, other):
        return isinstance(other, BitGenerator) and self._core._equals(other._core)

    __hash__ = None

    def __repr__(self):
        return (f"qvalea.BitGenerator(method={self.method!r}, seed={self.seed}, key={self.key}, "
                f"key_offset={self.key_offset})")


_MAX_SKIP = 2**64 - 1


def _bit_generator_of(method):
    """A bit generator of the method whose state is about to be set (pickling)."""
    return BitGenerator(method, seed=1 if _method_info(method)["seed_bits"] else None)


def register_with_numpy_pickle():
    """numpy pickles a Generator by its bit generator's state name and builds it again from its table
    of bit generators by that name; each seeded method is added to that table under its own name."""
    try:
        from numpy.random import _pickle
    except ImportError:  # a numpy without the table pickles bit generators by their own __reduce__
        return
    import functools
    for info in _core._methods():
        if info["seed_bits"] and info["name"] not in _pickle.BitGenerators:
            _pickle.BitGenerators[info["name"]] = functools.partial(_bit_generator_of, info["name"])
