"""Reproducible random-number streams: every engine as a numpy bit generator, the module's own
distributions, RANDPERM's permutations, and Dask arrays that do not depend on their chunking
(qvalea.dask).

    import numpy as np, qvalea
    generator = qvalea.default_rng(7, method="FRY4X64")   # a numpy.random.Generator
    stream = qvalea.Stream("FRY4X64", seed=7)
    stream.normal(size=1000)       # what qvrand draw --method FRY4X64 --seed 7 -n 1000 normal prints
"""
import inspect
import numbers
import threading
from importlib import metadata as _metadata

import numpy as np

from . import _core
from ._numpy_names import HOST_METHODS, NUMPY_DISTRIBUTIONS

__all__ = ["BitGenerator", "Stream", "DEFAULT_METHOD", "default_rng", "methods", "distributions", "child_key",
           "__version__"]

try:
    __version__ = _metadata.version("qvalea")
except _metadata.PackageNotFoundError:  # imported from a source tree that was never installed
    __version__ = "0+unknown"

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
    if isinstance(value, bool) or not isinstance(value, (numbers.Integral, np.integer)):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not 0 <= value < 2**64:
        raise ValueError(f"{what} must be from 0 to 2**64 - 1, not {value}")
    return int(value)


def _set_up_arguments(method, seed, key):
    """(method, seed, key) for the core stream from Stream(seed) or Stream(method, seed=...): a first
    argument that is no method name is the seed. A SeedSequence (anything with generate_state) gives
    the seed from its first 64-bit word, reduced into 1 .. the method's largest seed, and, for a method
    with keys when no key is given, the key from its second word, reduced into 1 .. the largest key."""
    if method is None:
        method = DEFAULT_METHOD
    elif not isinstance(method, str):
        if seed is not None:
            raise TypeError("give the seed once: Stream(seed) or Stream(method, seed=...)")
        method, seed = DEFAULT_METHOD, method
    if hasattr(seed, "generate_state"):
        info = _method_info(method)
        if info["seed_bits"] == 0:
            raise ValueError(f"method {method} takes no seed")
        words = [int(word) for word in seed.generate_state(2, np.uint64)]
        seed = 1 + words[0] % info["max_seed"]
        if key is None and info["max_key"] > 0:
            key = 1 + words[1] % info["max_key"]
    return method, seed, key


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
        """numpy's form of a bit generator's state, a dict that JSON keeps as it is:
        {'bit_generator': method, 'state': {field: value, or list of values, for each field of the
        engine state by name}, 'key_offset': n, 'children': n spawned so far, 'stream': the whole
        saved stream as hex (seed, key, sampler caches; versioned, with a checksum)}.

        Assigning such a dict restores it: with 'stream', exactly the saved stream (its fields must
        agree with 'state'); without it, a stream of the method with those engine fields (seed 1, no
        key, empty sampler caches). A state of another method, fields the engine cannot reach, or a
        saved stream truncated or altered raise ValueError and change nothing."""
        core = self._core_stream()
        fields = {name: values[0] if len(values) == 1 else values for name, _, values in core._fields()}
        return {"bit_generator": core.method, "state": fields, "key_offset": core.key_offset,
                "children": self._children, "stream": core._save().hex()}

    @state.setter
    def state(self, value):
        core = self._core_stream()
        if not isinstance(value, dict) or not {"bit_generator", "state"} <= set(value):
            raise ValueError("a qvalea state is a dict with 'bit_generator' and 'state'")
        if value["bit_generator"] != core.method:
            raise ValueError(f"the state is of method {value['bit_generator']!r}, not {core.method}")
        offset = value.get("key_offset", 0)
        children = value.get("children", 0)
        if not isinstance(offset, int) or isinstance(offset, bool) or not 0 <= offset < 2**64:
            raise ValueError("'key_offset' must be a whole number from 0 to 2**64 - 1")
        if not isinstance(children, int) or isinstance(children, bool) or children < 0:
            raise ValueError("'children' must be a whole number of at least 0")
        fields = _state_fields(core.method, value["state"])
        probe = _core.Stream(core)
        if "stream" in value:
            try:
                saved = bytes.fromhex(value["stream"])
            except (TypeError, ValueError):
                raise ValueError("the saved 'stream' is not hex text") from None
            probe._restore(saved, offset)
            if probe.method != core.method:
                raise ValueError(f"the saved stream is of method {probe.method}, not {core.method}")
            if _state_fields(core.method, {name: values for name, _, values in probe._fields()}) != fields:
                raise ValueError("the state's fields and its saved stream disagree")
        else:
            probe._restore_fields(fields, offset)
        core._restore(probe._save(), offset)
        self._children = children

    def seek(self, position):
        """Threefry engines: the next native word becomes word `position` (from 0) of those the
        stream gave since it was seeded. ValueError for engines that cannot seek."""
        _core.Stream.seek(self._core_stream(), _count(position, "position"))
        return self

    def advance(self, n):
        """Skips n native words as if they had been drawn (Threefry O(1), PCG O(log n), the others by
        stepping: about as long as drawing them, and Ctrl-C stops it)."""
        core = self._core_stream()
        info = _method_info(core.method)
        # Threefry skips in O(1), PCG in O(log n); the others step through every word.
        _core.Stream.advance(core, _count(n, "n"), info["seekable"] or info["engine"].startswith("PCG"))
        return self

    def jumped(self, jumps=1):
        """A copy of this stream moved on far ahead, as numpy's jumped: the Mersenne Twisters by
        jumps * 2**128 native words (the published jump polynomial method, as numpy's MT19937), the
        Threefry engines and PCG by jumps * 0x9E3779B97F4A7C15 native words, about 0.618 * 2**64
        (PCG32I, whose period is 2**32: 0x9E3779B9), by their counters and jump-ahead. Other engines
        cannot jump (ValueError). The copy's children count starts at 0."""
        if not isinstance(jumps, numbers.Integral) or isinstance(jumps, bool) or not 0 <= jumps < 2**64:
            raise ValueError(f"jumps must be a whole number from 0 to 2**64 - 1, not {jumps!r}")
        core = self._core_stream()
        info = _method_info(core.method)
        jumped = self.__copy__()
        jumped._children = 0
        if _core.Stream._mersenne_jump(jumped._core_stream(), int(jumps)):
            return jumped
        if not (info["seekable"] or info["engine"].startswith("PCG")):
            raise ValueError(f"method {core.method} cannot jump (the Mersenne Twisters, Threefry and PCG "
                             "engines can)")
        step = 0x9E3779B9 if info["engine"] == "PCG32I" else 0x9E3779B97F4A7C15
        for _ in range(int(jumps)):
            _core.Stream.advance(jumped._core_stream(), step, True)
        return jumped

    def spawn(self, n):
        """n new independent streams of the same method, seed and key offset, keyed by child_key()
        from this stream's key and their index; later calls continue the index."""
        if not isinstance(n, numbers.Integral) or n < 0:
            raise ValueError(f"spawn needs a whole number of at least 0, not {n!r}")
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


def _state_fields(method, given):
    """The engine fields of a state dict as the core takes them, [(name, bits, [values])], checked
    against the method's layout: every field once, no other, each with its number of values."""
    if not isinstance(given, dict):
        raise ValueError("the 'state' of a qvalea state is a dict of the engine's fields")
    layout = _fresh(_core.Stream, method)._fields()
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


def _fresh(cls, method):
    """A stream of the method whose state is about to be replaced."""
    return cls(method, seed=None if _method_info(method)["seed_bits"] == 0 else 1)


def _rebuild(cls, state):
    instance = _fresh(cls, state["bit_generator"])
    instance.state = state
    return instance


def _bit_generator_for(method):
    return _fresh(BitGenerator, method)


def _describe(cls_name, core):
    return (f"qvalea.{cls_name}(method={core.method!r}, seed={core.seed}, key={core.key}, "
            f"key_offset={core.key_offset})")


class Stream(_StreamState, _core.Stream):
    """One stream of the library, fixed by method, seed, key and key offset: ``Stream("FRY4X64",
    seed=7)``, or ``Stream(7)`` for the default method.

    The distributions are numpy's Generator's: the same names, parameters, defaults and meanings
    (``normal(loc=0.0, scale=1.0, size=None)``, ``hypergeometric(ngood, nbad, nsample, size=None)``,
    ``integers(low, high=None, size=None, dtype=np.int64, endpoint=False)``, ...), computed by the
    module's samplers with numpy's parameters mapped onto theirs (qvalea._numpy_names has the table).
    Counts come back as int64, array parameters broadcast, bad parameters raise ValueError. The
    module's own forms are ``host_<name>`` with qvrand's names and parameters. ``seed=None`` takes an
    automatic seed (not reproducible); any other seed is that seed (``seed=0`` included, as in numpy):
    an int seed or key is exact up to 2**64 - 1, one the method cannot take as given (too large,
    fractional, NaN) raises ValueError, and a numpy SeedSequence gives seed and key from its words.
    """

    def __init__(self, method=None, seed=None, key=None, key_offset=0):
        _core.Stream.__init__(self, *_set_up_arguments(method, seed, key), _count(key_offset, "key_offset"))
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

    def __init__(self, method=None, seed=None, key=None, key_offset=0):
        self._stream = _core.Stream(*_set_up_arguments(method, seed, key), _count(key_offset, "key_offset"))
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

    def jumped(self, jumps=1):
        with self.lock:
            return super().jumped(jumps)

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


def default_rng(seed=None, *, method=DEFAULT_METHOD, key=None):
    """A numpy.random.Generator over a qvalea bit generator of the method (numpy's default_rng with a
    method): the seed as BitGenerator takes it (None, an int, a float, a SeedSequence). A Generator is
    returned as it is, a BitGenerator wrapped."""
    if isinstance(seed, np.random.Generator):
        return seed
    if isinstance(seed, (BitGenerator, np.random.BitGenerator)):
        return np.random.Generator(seed)
    return np.random.Generator(BitGenerator(method, seed=seed, key=key))


# ---- numpy's permutations and choice, through RANDPERM's exchanges ----------------------------------

def _normalized_axis(axis, ndim):
    if not isinstance(axis, numbers.Integral) or not -ndim <= axis < ndim:
        raise np.AxisError(axis, ndim)
    return int(axis) % ndim


def _permutation_order(stream, n):
    """The order RANDPERM's exchanges give 0 .. n - 1."""
    order = np.arange(n, dtype=np.int64)
    stream.randperm(order)
    return order


def _shuffle(self, x, axis=0):
    """Shuffles x in place along the axis by RANDPERM's exchanges (a list, or any numpy array; a
    masked array's mask moves with its values), as numpy's Generator.shuffle."""
    if isinstance(x, list):
        if axis not in (0, -1):
            raise np.AxisError(axis, 1)
        self.randperm(x)
        return
    if not isinstance(x, np.ndarray):
        raise TypeError(f"shuffle takes a numpy array or a list, not {type(x).__name__}")
    if x.ndim == 0:
        raise TypeError("shuffle needs an array of at least one dimension")
    axis = _normalized_axis(axis, x.ndim)
    if x.ndim == 1:
        self.randperm(x)
        return
    x[...] = np.take(x, _permutation_order(self, x.shape[axis]), axis=axis)


def _permutation(self, x, axis=0):
    """A shuffled copy of x along the axis, or of arange(x) for an int, as numpy's permutation."""
    if isinstance(x, (numbers.Integral, np.integer)) and not isinstance(x, bool):
        return _permutation_order(self, int(x))
    array = np.array(x, copy=True, subok=True)
    if array.ndim == 0:
        raise np.AxisError("x must be an integer or at least 1-dimensional")
    self.shuffle(array, axis=axis)
    return array


def _permuted(self, x, axis=None, out=None):
    """Each slice along the axis shuffled independently (the flattened array for axis=None), in C
    order of the slices, into a copy or into out; as numpy's permuted. A masked array's mask moves
    with its values."""
    if np.ma.isMaskedArray(x):
        return _permuted_masked(self, x, axis, out)
    array = np.asarray(x)
    if out is None:
        out = array.copy(order="K")
    else:
        if not isinstance(out, np.ndarray) or out.shape != array.shape:
            raise ValueError("out must be a numpy array of the shape of x")
        np.copyto(out, array, casting="safe")
    if axis is None:
        flat = out.reshape(-1) if out.flags.c_contiguous else out.ravel()
        self.randperm(flat)
        if not np.shares_memory(flat, out):
            out[...] = flat.reshape(out.shape)
        return out
    axis = _normalized_axis(axis, out.ndim)
    moved = np.moveaxis(out, axis, -1)
    for index in np.ndindex(moved.shape[:-1]):
        self.randperm(moved[index])
    return out


def _permuted_masked(self, x, axis, out):
    """permuted of a masked array: values and mask of each slice take the slice's one order, the
    exchanges RANDPERM makes on the slice."""
    if out is not None:
        raise TypeError("permuted of a masked array takes no out")
    data, mask = np.array(x.data, copy=True), np.ma.getmaskarray(x).copy()
    if axis is None:
        flat_data, flat_mask = data.reshape(1, -1), mask.reshape(1, -1)
    else:
        axis = _normalized_axis(axis, data.ndim)
        flat_data, flat_mask = np.moveaxis(data, axis, -1), np.moveaxis(mask, axis, -1)
    for index in np.ndindex(flat_data.shape[:-1]):
        order = _permutation_order(self, flat_data.shape[-1])
        flat_data[index], flat_mask[index] = flat_data[index][order], flat_mask[index][order]
    return np.ma.MaskedArray(data, mask=mask, fill_value=x.fill_value)


def _choice(self, a, size=None, replace=True, p=None, axis=0, shuffle=True):
    """Values drawn from a (or from arange(a) for an int), as numpy's Generator.choice: with
    replacement by uniform integers or, with p, by the cumulative probabilities; without replacement
    as the first values of RANDPERK's k-permutation (or, with p, one weighted draw after another)."""
    if isinstance(a, (numbers.Integral, np.integer)) and not isinstance(a, bool):
        population, n = None, int(a)
        if n < 0:
            raise ValueError("a must be a positive integer or an array")
    else:
        population = np.asarray(a)
        if population.ndim == 0:
            raise ValueError("a must be a positive integer or an array of at least one dimension")
        axis = _normalized_axis(axis, population.ndim)
        n = population.shape[axis]
    shape = _shape_of(size)
    count = int(np.prod(shape, dtype=np.int64))
    if n == 0 and count > 0:
        raise ValueError("a cannot be empty unless no samples are taken")
    weights = None
    if p is not None:
        weights = np.asarray(p, dtype=np.float64)
        if weights.ndim != 1 or weights.size != n:
            raise ValueError("p must be one-dimensional and as long as a")
        if not np.all(np.isfinite(weights)) or np.any(weights < 0):
            raise ValueError("probabilities must be finite and not negative")
        if abs(weights.sum() - 1) > np.sqrt(np.finfo(np.float64).eps):
            raise ValueError("probabilities do not sum to 1")
    if replace:
        if weights is None:
            picks = self.integers(0, max(n, 1), size=count)
        else:
            cdf = np.cumsum(weights)
            cdf /= cdf[-1]
            picks = np.minimum(np.searchsorted(cdf, self.random(count), side="right"), n - 1)
    else:
        if count > n:
            raise ValueError("cannot take a larger sample than the population when replace is False")
        if weights is None:
            picks = np.arange(n, dtype=np.int64)
            if count > 0:
                self.randperk(picks, count)
            picks = picks[:count]
        else:
            if np.count_nonzero(weights) < count:
                raise ValueError("fewer non-zero entries in p than size")
            picks = np.empty(count, dtype=np.int64)
            left = weights.copy()
            for i in range(count):
                cdf = np.cumsum(left)
                picks[i] = min(int(np.searchsorted(cdf, self.random() * cdf[-1], side="right")), n - 1)
                left[picks[i]] = 0
    picks = picks.reshape(shape)
    if population is None:
        return int(picks) if size is None else picks
    chosen = np.take(population, picks, axis=axis)
    return chosen


def _shape_of(size):
    return () if size is None else (tuple(int(extent) for extent in size) if np.iterable(size) else (int(size),))


def _dirichlet(self, alpha, size=None):
    """Dirichlet variates as numpy's Generator.dirichlet: one standard_gamma(alpha_i) per component (in C
    order of the result) by the module's gamma sampler, each row divided by its sum."""
    alpha = np.asarray(alpha, dtype=np.float64)
    if alpha.ndim != 1 or alpha.size == 0:
        raise ValueError("alpha must be a one-dimensional sequence of at least one value")
    if not np.all(alpha > 0) or not np.all(np.isfinite(alpha)):
        raise ValueError("alpha must be finite and above 0")
    gammas = self.standard_gamma(np.broadcast_to(alpha, _shape_of(size) + alpha.shape))
    sums = gammas.sum(axis=-1, keepdims=True)
    if np.any(sums == 0):
        raise ValueError("the gamma variates of a row were all 0 (alpha too small for this method)")
    return gammas / sums


def _multinomial(self, n, pvals, size=None):
    """Multinomial counts as numpy's Generator.multinomial: for each sample (C order) the count of
    category j is binomial(what is left, pvals[j] / the probability left) by the module's binomial
    sampler, the last category taking the rest."""
    pvals = np.asarray(pvals, dtype=np.float64)
    if pvals.ndim != 1 or pvals.size == 0:
        raise ValueError("pvals must be a one-dimensional sequence of at least one value")
    if not np.all((pvals >= 0) & (pvals <= 1)):
        raise ValueError("pvals must be from 0 to 1")
    if pvals[:-1].sum() > 1.0 + 1e-12:
        raise ValueError("sum(pvals[:-1]) > 1.0")
    counts = np.asarray(n)
    if counts.dtype.kind not in "iu" or np.any(counts < 0):
        raise ValueError("n must be whole numbers of at least 0")
    shape = _shape_of(size) if size is not None else counts.shape
    counts = np.broadcast_to(counts, shape)
    out = np.zeros(shape + pvals.shape, dtype=np.int64)
    for index in np.ndindex(shape):
        left, probability_left = int(counts[index]), 1.0
        for j in range(pvals.size - 1):
            if left <= 0:
                break
            ratio = pvals[j] / probability_left if probability_left > 0 else 0.0
            drawn = self.binomial(left, min(max(ratio, 0.0), 1.0))
            out[index + (j,)] = drawn
            left -= drawn
            probability_left -= pvals[j]
        if left > 0:
            out[index + (pvals.size - 1,)] = left
    return out


def _noncentral_chisquare(self, df, nonc, size=None):
    """Noncentral chi-square variates by numpy's rule over the module's samplers: chisquare(df) for
    nonc 0; chisquare(df - 1) + normal(sqrt(nonc), 1)**2 for df above 1; else chisquare(df + 2 *
    poisson(nonc / 2)). The three groups are drawn one after another, each in C order."""
    df, nonc = (np.asarray(value, dtype=np.float64) for value in (df, nonc))
    if not np.all(df > 0) or not np.all(np.isfinite(df)):
        raise ValueError("noncentral_chisquare: df must be finite and above 0")
    if not np.all(nonc >= 0) or not np.all(np.isfinite(nonc)):
        raise ValueError("noncentral_chisquare: nonc must be finite and at least 0")
    shape = _shape_of(size) if size is not None else np.broadcast_shapes(df.shape, nonc.shape)
    df, nonc = (np.broadcast_to(value, shape) for value in (df, nonc))
    out = np.empty(shape)
    central = nonc == 0
    shifted = ~central & (df > 1)
    mixed = ~central & ~shifted
    if central.any():
        out[central] = self.chisquare(df[central])
    if shifted.any():
        out[shifted] = self.chisquare(df[shifted] - 1) + self.normal(np.sqrt(nonc[shifted])) ** 2
    if mixed.any():
        out[mixed] = self.chisquare(df[mixed] + 2 * self.poisson(nonc[mixed] / 2))
    return out if out.ndim else float(out)


def _noncentral_f(self, dfnum, dfden, nonc, size=None):
    """Noncentral F variates by numpy's rule: noncentral_chisquare(dfnum, nonc) * dfden over
    chisquare(dfden) * dfnum."""
    dfden = np.asarray(dfden, dtype=np.float64)
    if not np.all(dfden > 0) or not np.all(np.isfinite(dfden)):
        raise ValueError("noncentral_f: dfden must be finite and above 0")
    numerator = np.asarray(self.noncentral_chisquare(dfnum, nonc, size=size))
    denominator = self.chisquare(np.broadcast_to(dfden, numerator.shape))
    value = numerator * dfden / (denominator * np.asarray(dfnum, dtype=np.float64))
    return value if value.ndim else float(value)


def _multivariate_normal(self, mean, cov, size=None, check_valid="warn", tol=1e-8, *, method="svd"):
    """Multivariate normal variates as numpy's: mean + z @ factor for standard normals z of the module's
    normal sampler (C order), the factor of cov by method 'svd', 'eigh' or 'cholesky'; a cov that is
    not positive semidefinite warns, raises or passes by check_valid."""
    import warnings
    mean, cov = np.asarray(mean, dtype=np.float64), np.asarray(cov, dtype=np.float64)
    if mean.ndim != 1 or cov.shape != (mean.size, mean.size):
        raise ValueError("mean must be one-dimensional and cov square of its length")
    if check_valid not in ("warn", "raise", "ignore"):
        raise ValueError("check_valid must equal 'warn', 'raise', or 'ignore'")
    if method == "cholesky":
        factor = np.linalg.cholesky(cov).T
    elif method == "eigh":
        values, vectors = np.linalg.eigh(cov)
        if check_valid != "ignore" and np.any(values < -tol):
            _not_semidefinite(check_valid, warnings)
        factor = (vectors * np.sqrt(np.abs(values))).T
    elif method == "svd":
        _, values, vh = np.linalg.svd(cov)
        if check_valid != "ignore" and not np.allclose(np.dot(vh.T * values, vh), cov, rtol=tol, atol=tol):
            _not_semidefinite(check_valid, warnings)
        factor = np.sqrt(values)[:, None] * vh
    else:
        raise ValueError("method must be one of {'eigh', 'svd', 'cholesky'}")
    z = self.standard_normal(size=_shape_of(size) + mean.shape)
    return mean + z @ factor


def _not_semidefinite(check_valid, warnings):
    if check_valid == "raise":
        raise ValueError("covariance is not symmetric positive-semidefinite.")
    warnings.warn("covariance is not symmetric positive-semidefinite.", RuntimeWarning, stacklevel=3)


def _multivariate_hypergeometric(self, colors, nsample, size=None, method="marginals"):
    """Multivariate hypergeometric counts as numpy's 'marginals' method over the module's
    hypergeometric sampler: for each sample (C order), color j gets hypergeometric(colors[j], the
    items of the later colors, what is left to draw). method='count' gives the same law by the same
    draws."""
    colors = np.asarray(colors)
    if colors.ndim != 1 or colors.dtype.kind not in "iu" or np.any(colors < 0):
        raise ValueError("colors must be a one-dimensional sequence of whole numbers of at least 0")
    if method not in ("marginals", "count"):
        raise ValueError("method must be 'marginals' or 'count'")
    total = int(colors.sum())
    if isinstance(nsample, bool) or not isinstance(nsample, (numbers.Integral, np.integer)) or not 0 <= nsample <= total:
        raise ValueError(f"nsample must be a whole number from 0 to sum(colors) ({total})")
    shape = _shape_of(size)
    out = np.zeros(shape + colors.shape, dtype=np.int64)
    for index in np.ndindex(shape):
        left, later = int(nsample), total
        for j, good in enumerate(colors.tolist()):
            if left == 0:
                break
            later -= good
            drawn = self.hypergeometric(good, later, left)
            out[index + (j,)] = drawn
            left -= drawn
    return out


for _name, _function in {"shuffle": _shuffle, "permutation": _permutation, "permuted": _permuted,
                         "choice": _choice, "dirichlet": _dirichlet, "multinomial": _multinomial,
                         "noncentral_chisquare": _noncentral_chisquare, "noncentral_f": _noncentral_f,
                         "multivariate_normal": _multivariate_normal,
                         "multivariate_hypergeometric": _multivariate_hypergeometric}.items():
    _function.__name__, _function.__qualname__ = _name, "Stream." + _name
    setattr(Stream, _name, _function)


# ---- The module's own forms, from the library's distribution table ---------------------------------

def _parameter_name(name, kind):
    return "probabilities" if kind == "list" else name


def _signature(parameters):
    names = [_parameter_name(name, kind) for name, kind in parameters]
    return inspect.Signature(
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
        + [inspect.Parameter(name, inspect.Parameter.POSITIONAL_OR_KEYWORD) for name in names]
        + [inspect.Parameter("size", inspect.Parameter.KEYWORD_ONLY, default=None)])


def _host_method(index, name, standard, scaled):
    forms = [_signature(standard)] + ([_signature(scaled)] if scaled is not None else [])
    method_name = HOST_METHODS[name]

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
                raise TypeError(f"{method_name}() got parameters {sorted(named)} it does not take")
        return self._draw(index, parameters, size)

    def text(parameters):
        listed = [_parameter_name(n, k) for n, k in parameters] + ["size=None"]
        return f"{method_name}({', '.join(listed)})"

    draw.__name__ = method_name
    draw.__qualname__ = "Stream." + method_name
    draw.__signature__ = forms[0]
    draw.__doc__ = (f"The module's own {name} sampler as the host calls it, as qvrand draw {name}: "
                    + text(standard)
                    + (", or its location and scale form " + text(scaled) if scaled is not None else "")
                    + ". Floats (counts too); NaN, the host's missing value, for parameters outside the"
                    " sampler's domain. One float, or an array of the shape size= by the array form.")
    return draw


def distributions():
    """The module's distribution table: (qvrand's name, the Stream method of the module's own form,
    standard parameters, location and scale parameters or None), each parameter a (name, kind)
    pair. numpy's distributions over these are in qvalea._numpy_names."""
    return [(name, HOST_METHODS[name], standard, scaled)
            for name, _, standard, scaled in _core._distributions()]


for _index, (_name, _method_name, _standard, _scaled) in enumerate(distributions()):
    setattr(Stream, _method_name, _host_method(_index, _name, _standard, _scaled))
