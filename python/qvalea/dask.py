"""Dask arrays of qvalea streams: new values on every call, and values that never depend on the chunking.

    import qvalea.dask
    rng = qvalea.dask.default_rng(7)                      # FRY4X64, seeded through numpy's SeedSequence(7)
    x = rng.random(size=(10_000, 1_000), chunks=(1_000, 250))
    g = rng.gamma(2.5, size=10**7, chunks=10**6)          # the Generator's next call: other streams

A Generator counts its calls. Call c (from 0) draws from streams of its own, children of the Generator's
stream: block b of call c is the stream keyed ``call_block_key(key, c, b)``, child c * blocks_per_call
+ b of the Generator's key (the stream layer's rule, qvalea/seeds.hpp). Value i of call c depends only
on the method, seed, key and key offset, c, the kind of values and their parameters, and i: never on
the chunking (of the array or its parameters), the scheduler or the number of workers.

- ``random``, ``random_raw`` and ``integers`` (single-number bounds) on an engine that can seek (the
  Threefry engines and PCG) are one stream's values, the call's block 0: a chunk skips to the words of
  its first value.
- Everything else is drawn in blocks of ``BLOCK_LENGTH`` values (samples, for the multivariate ones):
  value i is value i % BLOCK_LENGTH of block i // BLOCK_LENGTH, drawn from that block's stream from its
  start, as ``Stream.<method>`` draws it.
"""
import functools
import inspect
import math
import numbers
import operator
import threading

import dask.array as da
import numpy as np

from . import Stream, _core, _method_info, distributions
from ._numpy_names import NUMPY_DISTRIBUTIONS

__all__ = ["default_rng", "Generator", "RandomState", "BLOCK_LENGTH", "DEFAULT_METHOD"]

DEFAULT_METHOD = _core._dask_default_method()
BLOCK_LENGTH = 1 << 16
_MASK64 = (1 << 64) - 1


def _jumps(info):
    """Whether a stream of the method skips words without stepping through them."""
    return info["seekable"] or info["engine"].startswith("PCG")


def _shape_of(size):
    if size is None:
        return ()
    if isinstance(size, (numbers.Integral, np.integer)):
        size = (size,)
    shape = tuple(operator.index(extent) for extent in size)
    if any(extent < 0 for extent in shape):
        raise ValueError(f"size must not be negative, not {shape}")
    return shape


def _is_array(value):
    return isinstance(value, da.Array) or np.ndim(value) != 0


class _Identity:
    """What every chunk of one call needs to find its streams: plain values, so that tasks pickle."""

    __slots__ = ("method", "seed", "parent_key", "max_key", "key_offset", "call")

    def __init__(self, generator, call):
        self.method, self.seed, self.parent_key = generator.method, generator._seed, generator.key
        self.max_key, self.key_offset, self.call = generator._info["max_key"], generator.key_offset, call

    def __getstate__(self):
        return tuple(getattr(self, name) for name in self.__slots__)

    def __setstate__(self, state):
        for name, value in zip(self.__slots__, state):
            setattr(self, name, value)

    def stream(self, block):
        """The stream of block `block` of this call (block 0: the call's one stream)."""
        key = _core._call_block_key(self.parent_key, self.call, block, self.max_key)
        return Stream(self.method, seed=self.seed, key=key, key_offset=self.key_offset)


def _fill_chunk(identity, kind, arguments, blocks, out_dtype, block_info=None):
    """One chunk of a call drawn in C++: a new array filled in place by the chunk's streams."""
    info = block_info[None]
    location, shape = info["array-location"], info["shape"]
    out = np.empty([stop - start for start, stop in location], dtype=out_dtype)
    if out.size == 0:
        return out
    _core._fill_chunk(out, identity.method, identity.seed, identity.parent_key, identity.max_key, identity.call,
                      identity.key_offset, kind, arguments, shape, [start for start, _ in location],
                      BLOCK_LENGTH if blocks else 0)
    return out


class _Elementwise:
    """A parameter given as an array: its block of values stands in for it in the block's draw."""

    __slots__ = ("index",)

    def __init__(self, index):
        self.index = index

    def __getstate__(self):
        return self.index

    def __setstate__(self, index):
        self.index = index


def _draw_block(identity, name, arguments, named, dtype, *parameter_blocks, block_info=None):
    """Block b of a call (the b-th chunk of the flat array, BLOCK_LENGTH samples or the rest):
    ``Stream.<name>`` of the block's stream, with array parameters cut to the block."""
    info = block_info[None]
    block, count = info["chunk-location"][0], info["chunk-shape"][0]
    if count == 0:
        return np.empty(info["chunk-shape"], dtype=dtype)
    given = [parameter_blocks[a.index] if isinstance(a, _Elementwise) else a for a in arguments]
    values = getattr(identity.stream(block), name)(*given, size=count, **named)
    return np.asarray(values, dtype=dtype).reshape(info["chunk-shape"])


def _gather(values, indices):
    """The values at the chunk's indices (values, a numpy array, travels with the task)."""
    return values[indices]


class Generator:
    """numpy's Generator methods as Dask arrays: each takes ``size=`` (an int or a tuple) and
    ``chunks=`` (as ``dask.array``), and gives the same values for every chunking. Every call draws
    new values, from streams of its own; the same calls on a Generator of the same seed give the same
    arrays.

    ``Generator(seed, method=..., key=..., key_offset=...)`` takes the seed as ``qvalea.Stream`` does
    (exactly; ``None``: one automatic seed, taken now, ``.seed`` tells which); ``default_rng`` takes
    every seed numpy's ``default_rng`` takes.
    """

    def __init__(self, seed=None, *, method=None, key=None, key_offset=0):
        method = DEFAULT_METHOD if method is None else method
        info = _method_info(method)
        if info["seed_bits"] == 0:
            raise ValueError(f"method {method} takes no seed: its values cannot be reproduced")
        stream = Stream(method, seed=seed, key=key, key_offset=key_offset)
        self._info = info
        self.method, self._seed, self.key, self.key_offset = stream.method, stream.seed, stream.key, key_offset
        self._calls = 0
        self._lock = threading.Lock()

    def __getstate__(self):
        state = dict(self.__dict__)
        del state["_lock"]
        return state

    def __setstate__(self, state):
        self.__dict__.update(state)
        self._lock = threading.Lock()

    def __repr__(self):
        return (f"qvalea.dask.{type(self).__name__}(method={self.method!r}, seed={self._seed}, key={self.key}, "
                f"key_offset={self.key_offset}, calls={self._calls})")

    @property
    def seed(self):
        """The integer seed the Generator's stream took."""
        return self._seed

    @property
    def calls(self):
        """How many calls have drawn so far: the next call is call number ``calls``."""
        return self._calls

    @property
    def bit_generator(self):
        """A qvalea.BitGenerator of the Generator's own stream (method, seed, key, key offset), whose
        children the calls' blocks are."""
        from . import BitGenerator
        return BitGenerator(self.method, seed=self._seed, key=self.key or None, key_offset=self.key_offset)

    def spawn(self, n):
        """n independent Generators: each takes the place of one call (its stream is that call's block 0,
        and its own calls are that stream's children)."""
        if isinstance(n, bool) or not isinstance(n, numbers.Integral) or n < 0:
            raise ValueError(f"spawn needs a whole number of at least 0, not {n!r}")
        children = []
        for _ in range(n):
            identity = self._next_call(1)
            key = _core._call_block_key(self.key, identity.call, 0, identity.max_key)
            children.append(type(self)(self._seed, method=self.method, key=key, key_offset=self.key_offset))
        return children

    # ---- calls ----------------------------------------------------------------------------------

    def _next_call(self, blocks):
        """The identity of the next call, which draws `blocks` blocks (at least its block 0); refuses a
        call the key space has no streams for, before the counter moves."""
        max_key = self._info["max_key"]
        if max_key == 0:
            raise ValueError(f"method {self.method} takes no key: its calls cannot have streams of their own; "
                             "use a Threefry engine (FRY4X64)")
        blocks = max(blocks, 1)
        per_call = _core._blocks_per_call(max_key)
        if blocks > per_call:
            raise ValueError(f"{blocks} blocks of {BLOCK_LENGTH} values are more than the {per_call} one call of "
                             f"method {self.method} has room for; use a Threefry engine (FRY4X64)")
        with self._lock:
            call = self._calls
            _core._call_block_key(self.key, call, blocks - 1, max_key)  # ValueError beyond the key space
            self._calls += 1
        return _Identity(self, call)

    def _array(self, kind, arguments, size, chunks, dtype, blocks):
        """A call drawn chunk by chunk in C++ (single-number parameters)."""
        shape = _shape_of(size)
        count = math.prod(shape)
        identity = self._next_call(-(-count // BLOCK_LENGTH) if blocks else 1)
        chunks = da.core.normalize_chunks(chunks, shape, dtype=dtype)
        block = functools.partial(_fill_chunk, identity, kind, arguments, blocks, dtype)
        return da.map_blocks(block, chunks=chunks, dtype=dtype, meta=np.empty((0,) * len(shape), dtype=dtype))

    def _blocks(self, name, arguments, size, chunks, dtype, named=None, sample_shape=(), vectors=()):
        """A call drawn block by block through ``Stream.<name>``: the flat array of all samples in chunks
        of BLOCK_LENGTH (one block each), array parameters broadcast to the shape and cut to the same
        chunks, then shaped and rechunked as asked. Neither the chunks asked for nor the parameters'
        own chunks reach a block. The arguments at the positions `vectors` are one value for every sample
        (pvals, alpha, mean, cov, colors) and pass as they are."""
        elementwise = [i not in vectors and _is_array(value) for i, value in enumerate(arguments)]
        arrays = [value for value, wide in zip(arguments, elementwise) if wide]
        if size is None and arrays:
            shape = np.broadcast_shapes(*(np.shape(value) for value in arrays))
        else:
            shape = _shape_of(size)
        count = math.prod(shape)
        identity = self._next_call(-(-count // BLOCK_LENGTH))
        flat_chunks = (BLOCK_LENGTH,) * (count // BLOCK_LENGTH) + ((count % BLOCK_LENGTH,) if count % BLOCK_LENGTH
                                                                  or count == 0 else ())
        given, inputs = [], []
        for value, wide in zip(arguments, elementwise):
            if wide:
                try:
                    wide = da.broadcast_to(da.asarray(value), shape)
                except ValueError as error:
                    raise ValueError(f"{name}: a parameter of shape {np.shape(value)} does not broadcast to size "
                                     f"{shape}") from error
                inputs.append(wide.reshape(count).rechunk((flat_chunks,)))
                given.append(_Elementwise(len(inputs) - 1))
            else:
                given.append(value)
        draw = functools.partial(_draw_block, identity, name, tuple(given), dict(named or {}), dtype)
        out_chunks = (flat_chunks,) + tuple((extent,) for extent in sample_shape)
        meta = np.empty((0,) * len(out_chunks), dtype=dtype)
        if inputs:
            new_axis = list(range(1, 1 + len(sample_shape))) or None
            flat = da.map_blocks(draw, *inputs, chunks=out_chunks, dtype=dtype, meta=meta, new_axis=new_axis)
        else:
            flat = da.map_blocks(draw, chunks=out_chunks, dtype=dtype, meta=meta)
        full_shape = tuple(shape) + tuple(sample_shape)
        wanted = da.core.normalize_chunks(chunks, tuple(shape), dtype=dtype) + tuple((e,) for e in sample_shape)
        return flat.reshape(full_shape).rechunk(wanted)

    def _positional(self, kind, arguments, size, chunks, dtype):
        """A kind with a fixed number of words per value: one seeking stream where the engine jumps,
        blocks otherwise."""
        return self._array(kind, arguments, size, chunks, dtype, blocks=not _jumps(self._info))

    def _call_stream(self):
        """The one stream of a call drawn on the spot (bytes, permutations, choice without replacement)."""
        return self._next_call(1).stream(0)

    # ---- numpy's Generator ------------------------------------------------------------------------

    def random(self, size=None, dtype=np.float64, out=None, chunks="auto"):
        """Doubles in [0, 1): the top 53 bits of a next64 word over 2**53, as numpy's Generator.random
        (float32: the top 24 bits of a next32 word over 2**24). On Threefry and PCG, value i of call c
        is the i-th of ``Stream.random`` on the call's stream."""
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
        """Integers in [low, high) (or [low, high] with endpoint=True; [0, low) without high). With
        single-number bounds value i is ``low + w % (high - low)`` for one next64 word w per value: no
        word is drawn again (which is what lets a chunk seek), so values below ``2**64 % (high - low)``
        are more likely, by at most (high - low) / 2**64 each. Array bounds (numpy or Dask arrays,
        broadcast with size) are drawn in blocks by ``Stream.integers``, exactly uniform."""
        dtype = np.dtype(dtype)
        if dtype.kind not in "iu":
            raise TypeError(f"integers: dtype must be an integer type, not {dtype}")
        if high is None:
            low, high = 0, low
        if _is_array(low) or _is_array(high):
            return self._blocks("integers", (low, high), size, chunks, dtype, {"dtype": dtype, "endpoint": endpoint})
        low, given_high = operator.index(low), operator.index(high)
        high = given_high + (1 if endpoint else 0)
        bounds = np.iinfo(dtype)
        if not (bounds.min <= low < high <= int(bounds.max) + 1):
            raise ValueError(f"integers: needs low < high, both within {dtype}'s [{bounds.min}, {bounds.max}] "
                             f"(high {'inclusive' if endpoint else 'exclusive'}), not low={low}, high={given_high}")
        return self._positional("integers", (low & _MASK64, (high - low) & _MASK64), size, chunks, dtype)

    def bytes(self, length):
        """`length` random bytes (a Python bytes object, as numpy's), from the call's stream."""
        return self._call_stream().bytes(length)

    def choice(self, a, size=None, replace=True, p=None, axis=0, shuffle=True, chunks="auto"):
        """Values of `a` (an int n: of arange(n); a one-dimensional numpy or Dask array) as
        ``Stream.choice`` picks them: with replacement in blocks, without replacement all at once from the
        call's stream (any chunks, where dask.array.random takes only one)."""
        if axis != 0:
            raise ValueError("choice: a Dask array's choice takes axis 0 only")
        if isinstance(a, (numbers.Integral, np.integer)):
            values, length = None, operator.index(a)
            if length < 0:
                raise ValueError("choice: a must be a positive integer or a one-dimensional array")
        else:
            values = np.asarray(a.compute() if isinstance(a, da.Array) else a)
            if values.ndim != 1:
                raise ValueError("choice: a must be one dimensional")
            length = len(values)
        if isinstance(p, da.Array):
            p = p.compute()
        if p is not None:
            p = np.asarray(p, dtype=np.float64)
        # A probe with Stream's checks: sizes, p, an empty a.
        self._probe().choice(length, size=0 if replace else min(length, 1), replace=replace, p=p)
        if replace:
            indices = self._blocks("choice", (length,), size, chunks, np.dtype(np.int64), {"p": p})
        else:
            shape = _shape_of(size)
            picked = np.asarray(self._call_stream().choice(length, size=shape, replace=False, p=p, shuffle=shuffle))
            indices = da.from_array(picked, chunks=da.core.normalize_chunks(chunks, shape, dtype=np.int64))
        if values is None:
            return indices
        return indices.map_blocks(functools.partial(_gather, values), dtype=values.dtype)

    def permutation(self, x):
        """A permuted copy of `x` (an int n: of arange(n)) along its first axis, in the order
        ``Stream.permutation`` gives, drawn from the call's stream."""
        if isinstance(x, (numbers.Integral, np.integer)):
            return da.from_array(self._call_stream().permutation(operator.index(x)), chunks="auto")
        x = da.asarray(x)
        if x.ndim == 0:
            raise ValueError("permutation: x must be an integer or at least one-dimensional")
        return x[self._call_stream().permutation(x.shape[0])]

    def multinomial(self, n, pvals, size=None, chunks="auto"):
        """``Stream.multinomial(n, pvals)`` in blocks of samples: shape size + (len(pvals),)."""
        pvals = np.asarray(pvals.compute() if isinstance(pvals, da.Array) else pvals, dtype=np.float64)
        self._probe().multinomial(n, pvals, size=0)
        return self._blocks("multinomial", (n, pvals), size, chunks, np.dtype(np.int64),
                            sample_shape=pvals.shape[-1:], vectors=(1,))

    def dirichlet(self, alpha, size=None, chunks="auto"):
        """``Stream.dirichlet(alpha)`` in blocks of samples: shape size + (len(alpha),)."""
        alpha = np.asarray(alpha.compute() if isinstance(alpha, da.Array) else alpha, dtype=np.float64)
        self._probe().dirichlet(alpha, size=0)
        return self._blocks("dirichlet", (alpha,), size, chunks, np.dtype(np.float64), sample_shape=alpha.shape[-1:],
                            vectors=(0,))

    def multivariate_normal(self, mean, cov, size=None, check_valid="warn", tol=1e-8, *, method="svd",
                            chunks="auto"):
        """``Stream.multivariate_normal`` in blocks of samples: shape size + (len(mean),)."""
        mean = np.asarray(mean.compute() if isinstance(mean, da.Array) else mean, dtype=np.float64)
        cov = np.asarray(cov.compute() if isinstance(cov, da.Array) else cov, dtype=np.float64)
        named = {"check_valid": check_valid, "tol": tol, "method": method}
        self._probe().multivariate_normal(mean, cov, size=0, **named)
        return self._blocks("multivariate_normal", (mean, cov), size, chunks, np.dtype(np.float64), named,
                            sample_shape=mean.shape[-1:], vectors=(0, 1))

    def multivariate_hypergeometric(self, colors, nsample, size=None, method="marginals", chunks="auto"):
        """``Stream.multivariate_hypergeometric`` in blocks of samples: shape size + (len(colors),)."""
        colors = np.asarray(colors.compute() if isinstance(colors, da.Array) else colors, dtype=np.int64)
        self._probe().multivariate_hypergeometric(colors, nsample, size=0, method=method)
        return self._blocks("multivariate_hypergeometric", (colors, nsample), size, chunks, np.dtype(np.int64),
                            {"method": method}, sample_shape=colors.shape[-1:], vectors=(0,))

    def noncentral_chisquare(self, df, nonc, size=None, chunks="auto"):
        """``Stream.noncentral_chisquare`` in blocks; df and nonc may be arrays."""
        self._check_parameters("noncentral_chisquare", (df, nonc))
        return self._blocks("noncentral_chisquare", (df, nonc), size, chunks, np.dtype(np.float64))

    def noncentral_f(self, dfnum, dfden, nonc, size=None, chunks="auto"):
        """``Stream.noncentral_f`` in blocks; the parameters may be arrays."""
        self._check_parameters("noncentral_f", (dfnum, dfden, nonc))
        return self._blocks("noncentral_f", (dfnum, dfden, nonc), size, chunks, np.dtype(np.float64))

    # ---- distributions of the table -----------------------------------------------------------------

    def _check_parameters(self, name, parameters):
        """Stream's checks of single-number parameters, before any chunk runs (array parameters are
        checked where their blocks are drawn)."""
        if not any(_is_array(value) for value in parameters):
            getattr(self._probe(), name)(*parameters, size=0)

    def _numpy_distribution(self, name, parameters, size, chunks, dtype):
        """numpy's distribution `name` (qvalea._numpy_names): in C++ for single numbers, else through
        Stream's broadcasting, in blocks either way."""
        self._check_parameters(name, parameters)
        if any(_is_array(value) for value in parameters):
            named = {"dtype": dtype} if NUMPY_DISTRIBUTIONS[name]["typed"] else None
            return self._blocks(name, tuple(parameters), size, chunks, dtype, named)
        return self._array(name, tuple(float(value) for value in parameters), size, chunks, dtype, blocks=True)

    def _host_distribution(self, index, name, parameters, size, chunks):
        """Distribution `index` of the library's table, its own form (Stream.host_<name>), in blocks."""
        _, _, standard, scaled = distributions()[index]
        form = standard if len(parameters) == len(standard) else scaled
        for (_, kind), value in zip(form, parameters):
            if kind != "list" and _is_array(value):
                raise TypeError(f"{name}: the library's own forms take one number per parameter, not an array")
        getattr(self._probe(), name)(*parameters, size=0)
        arguments = tuple(_argument(kind, value) for (_, kind), value in zip(form, parameters))
        return self._array(index, arguments, size, chunks, np.dtype(np.float64), blocks=True)

    def _probe(self):
        """A stream of the Generator's method and seed, for Stream's checks of parameters."""
        return Stream(self.method, seed=self._seed, key=self.key or None, key_offset=self.key_offset)


class RandomState(Generator):
    """``dask.array.random.RandomState``'s names over a Generator: ``randint``, ``random_sample``,
    ``random_integers``, ``tomaxint`` and ``seed(seed)`` besides every Generator method. As on
    ``dask.array.random.RandomState``, ``seed`` is the method that starts afresh; the seed taken is
    ``seed_value``."""

    @property
    def seed_value(self):
        """The integer seed the stream took (a Generator's ``.seed``)."""
        return self._seed

    def seed(self, seed=None):
        """Starts afresh from `seed`, taken exactly as ``RandomState(seed)`` takes it (as numpy's legacy
        RandomState.seed does), with the same method and key offset and no key: the calls count from 0
        again."""
        fresh = Generator(seed, method=self.method, key_offset=self.key_offset)
        with self._lock:
            self.method, self._seed, self.key, self._calls = fresh.method, fresh._seed, fresh.key, 0

    def randint(self, low, high=None, size=None, dtype=np.int64, chunks="auto"):
        """numpy's RandomState.randint: integers in [low, high), or [0, low) without high."""
        return self.integers(low, high, size=size, dtype=dtype, chunks=chunks)

    def random_integers(self, low, high=None, size=None, chunks="auto"):
        """numpy's RandomState.random_integers: integers in [low, high], or [1, low] without high."""
        if high is None:
            low, high = 1, low
        return self.integers(low, high, size=size, endpoint=True, chunks=chunks)

    def random_sample(self, size=None, chunks="auto"):
        """numpy's RandomState.random_sample: Generator.random."""
        return self.random(size=size, chunks=chunks)

    def tomaxint(self, size=None, chunks="auto"):
        """numpy's RandomState.tomaxint: integers in [0, the largest int64]."""
        return self.integers(0, np.iinfo(np.int64).max, size=size, endpoint=True, chunks=chunks)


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
                    f"{row['host_form']}; {result} results; parameters single numbers or numpy or Dask arrays "
                    "broadcast with size): the same values for every chunking.")
    return draw


for _index, (_, _name, _, _) in enumerate(distributions()):
    setattr(Generator, _name, _host_method(_index, _name))
for _row in NUMPY_DISTRIBUTIONS.values():
    setattr(Generator, _row["name"], _numpy_method(_row))


def _identity_of(source):
    """(method, seed, key, key offset) of a qvalea stream or bit generator, else None."""
    names = ("method", "seed", "key", "key_offset")
    if all(hasattr(source, name) for name in names) and isinstance(getattr(source, "method"), str):
        return tuple(getattr(source, name) for name in names)
    bit_generator = getattr(source, "bit_generator", None)
    if bit_generator is not None and bit_generator is not source:
        return _identity_of(bit_generator)
    return None


def default_rng(seed=None, *, method=None, key=None, key_offset=0):
    """A Generator of Dask arrays, from every seed numpy's ``default_rng`` takes, with numpy's meaning:

    - ``None``: one automatic seed;
    - a non-negative int of any size, a sequence or array of them, or a ``numpy.random.SeedSequence``:
      the seed and key the stream layer makes of the SeedSequence's first four 32-bit words (seed
      w0 + 2**32 w1 and key w2 + 2**32 w3, each reduced into what the method takes); a key given
      here takes the place of the SeedSequence's;
    - a ``qvalea.dask.Generator``: itself; a ``qvalea.Stream`` or ``qvalea.BitGenerator``: a Generator of
      its method, seed, key and key offset; numpy's own bit generators and Generators: from their
      SeedSequence.

    The method is FRY4X64 (the stream layer's default for Dask) unless another is named.
    """
    if isinstance(seed, Generator):
        return seed
    identity = _identity_of(seed)
    if identity is not None:
        given_method, given_seed, given_key, given_offset = identity
        return Generator(given_seed, method=method or given_method, key=given_key if key is None else key,
                         key_offset=given_offset if key_offset == 0 else key_offset)
    method = DEFAULT_METHOD if method is None else method
    if seed is None:
        return Generator(None, method=method, key=key, key_offset=key_offset)
    sequence = seed
    if isinstance(seed, np.random.Generator):
        sequence = seed.bit_generator
    if isinstance(sequence, np.random.BitGenerator):  # numpy before 1.25 keeps it as _seed_seq
        sequence = getattr(sequence, "seed_seq", None) or getattr(sequence, "_seed_seq")
    if not isinstance(sequence, np.random.bit_generator.ISeedSequence):
        if isinstance(seed, (bool, np.bool_)) or isinstance(seed, (float, np.floating)):
            raise TypeError(f"default_rng: a seed must be an int, a sequence of ints or a SeedSequence, not {seed!r}")
        sequence = np.random.SeedSequence(seed)
    words = [int(word) for word in sequence.generate_state(4, np.uint32)]
    taken_seed, taken_key = _core._sequence_seed(method, words)
    return Generator(taken_seed, method=method, key=taken_key if key is None else key, key_offset=key_offset)
