"""qvalea.Stream: a numpy.random.Generator whose bit generator is a qvalea.BitGenerator and whose
methods draw with the module's own samplers, and the module's own forms (host_<name>)."""
import inspect

import numpy as np

from . import _composed, _core, _permutations
from ._bit_generator import BitGenerator, _Absent, _can_jump, _jumps_by_counter, _StreamFacts
from ._numpy_names import HOST_METHODS


class Stream(_StreamFacts, np.random.Generator):
    """One stream of the library as a numpy Generator: ``Stream("FRY4X64", seed=7)``, ``Stream(7)``
    for the default method, or ``Stream(bit_generator)`` over a qvalea.BitGenerator.

    The methods are numpy's Generator's, with numpy's names, parameters, defaults, argument handling
    and return types, computed by the module's samplers with numpy's parameters mapped onto theirs
    (``qvalea._numpy_names`` has the table), so they equal qvrand's and the C++ library's numbers.
    ``.bit_generator`` is the stream's qvalea.BitGenerator; its lock is taken by every draw. The
    module's own forms are ``host_<name>`` with qvrand's names and parameters.

    Parameters
    ----------
    method : str or BitGenerator, optional
        A method name or alias, or a qvalea.BitGenerator to draw from; the default is
        ``qvalea.DEFAULT_METHOD``. A first argument that is neither is the seed.
    seed : None, int, SeedSequence or sequence of ints, optional
        None takes an automatic seed; an int is that seed exactly (0 to 2**64 - 1, as the method takes
        it); a SeedSequence or a sequence of ints gives seed and key from its words. Floats are refused.
    key, key_offset : int, optional

    Examples
    --------
    >>> import qvalea
    >>> stream = qvalea.Stream("FRY4X64", seed=2026)
    >>> stream.normal(size=3)
    array([0.67256643, 0.28031584, 0.8569329 ])
    """

    def __init__(self, method=None, seed=None, key=None, key_offset=0):
        if isinstance(method, type) and issubclass(method, np.random.BitGenerator):
            raise ValueError(f"Stream takes a bit generator, not the class {method.__name__}: "
                             f"{method.__name__}(...) makes one")
        if isinstance(method, BitGenerator) and seed is None and key is None and key_offset == 0:
            bit_generator = method
        else:
            bit_generator = BitGenerator(method, seed=seed, key=key, key_offset=key_offset)
        super().__init__(bit_generator)
        self._core = bit_generator._core

    @property
    def state(self):
        """The bit generator's state (see BitGenerator.state); assigning it restores the stream."""
        return self.bit_generator.state

    @state.setter
    def state(self, value):
        self.bit_generator.state = value

    def _integers_by_word(self, low, high, size=None):
        """low + word % (high - low) for one next64 word per value, never drawn again (qvalea.dask's
        integers)."""
        return self._core._integers_by_word(low, high, size)

    def _seek(self, position):
        """The next native word becomes word `position` (from 0) of those the stream gave since it was
        seeded (the Threefry engines). Returns self."""
        self.bit_generator.seek(position)
        return self

    def _advance(self, delta):
        """Skips `delta` native words as if they had been drawn (Threefry O(1), PCG O(log delta)).
        Returns self."""
        self.bit_generator.advance(delta)
        return self

    def _jumped(self, jumps=1):
        """A Stream over ``bit_generator.jumped(jumps)``: a copy moved far ahead.

        Parameters
        ----------
        jumps : int, optional

        Returns
        -------
        Stream
        """
        return type(self)(self.bit_generator.jumped(jumps))

    seek = _Absent(_seek, lambda info: info["seekable"], "only the Threefry engines seek")
    advance = _Absent(_advance, _jumps_by_counter, "only the Threefry and PCG engines skip ahead")
    jumped = _Absent(_jumped, _can_jump, "only the Mersenne Twisters, Threefry and PCG engines jump")

    def spawn(self, n_children):
        """n_children new Streams over ``bit_generator.spawn(n_children)``: the same method, seed and
        key offset, keyed by child_key() from this stream's key and their index.

        Parameters
        ----------
        n_children : int

        Returns
        -------
        list of Stream

        Examples
        --------
        >>> import qvalea
        >>> workers = qvalea.Stream("FRY4X64", seed=2026).spawn(8)
        """
        return [type(self)(child) for child in self.bit_generator.spawn(n_children)]

    def __reduce__(self):
        return (_stream_of, (self.method,), self.bit_generator.state)

    def __copy__(self):
        return type(self)(self.bit_generator.__copy__())

    def __deepcopy__(self, memo):
        return self.__copy__()

    def __eq__(self, other):
        return isinstance(other, Stream) and self.bit_generator == other.bit_generator

    __hash__ = None

    def __repr__(self):
        return (f"qvalea.Stream(method={self.method!r}, seed={self.seed}, key={self.key}, "
                f"key_offset={self.key_offset})")

    __str__ = __repr__


def _stream_of(method):
    from ._bit_generator import _bit_generator_of
    return Stream(_bit_generator_of(method))


def _words(name, summary, dtype):
    """The stream's words of one kind, the core's `name` (random_raw, next64, next32)."""
    draw = getattr(_core.Stream, name)

    def words(self, size=None):
        return draw(self._core, size)

    words.__name__, words.__qualname__ = name, "Stream." + name
    words.__doc__ = (f"{summary}\n\nParameters\n----------\nsize : int or tuple of ints, optional\n\n"
                     f"Returns\n-------\nout : int or ndarray of {dtype}\n")
    return words


for _name, _summary, _dtype in (
        ("random_raw", "Native words: next64 on 64-bit engines, next32 on 32-bit ones.", "uint64"),
        ("next64", "64-bit words (two native words each on 32-bit engines).", "uint64"),
        ("next32", "32-bit words.", "uint32")):
    setattr(Stream, _name, _words(_name, _summary, _dtype))
_core._install_stream_methods(Stream)
for _name in ("shuffle", "permutation", "permuted", "choice"):
    setattr(Stream, _name, getattr(_permutations, _name))
for _name in ("dirichlet", "multinomial", "multivariate_normal", "multivariate_hypergeometric"):
    setattr(Stream, _name, getattr(_composed, _name))
for _name in ("shuffle", "permutation", "permuted", "choice", "dirichlet", "multinomial", "multivariate_normal",
              "multivariate_hypergeometric"):
    getattr(Stream, _name).__qualname__ = "Stream." + _name


# ---- The module's own forms, from the library's distribution table ---------------------------------

def _host_forms():
    """qvrand's name -> the parameter lists of its rows ([(name, kind)] each), in the table's order."""
    forms = {}
    for _, name, parameters, _ in _core._host_table():
        forms.setdefault(name, []).append(parameters)
    return forms


def _parameter_name(name, kind):
    return "probabilities" if kind == "list" and name.startswith("p1") else name


def _signature(parameters):
    return inspect.Signature(
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
        + [inspect.Parameter(_parameter_name(name, kind), inspect.Parameter.POSITIONAL_OR_KEYWORD)
           for name, kind in parameters]
        + [inspect.Parameter("size", inspect.Parameter.KEYWORD_ONLY, default=None)])


def _host_method(name, parameter_lists):
    forms = [_signature(parameters) for parameters in parameter_lists]
    method_name = HOST_METHODS[name]

    def draw(self, *parameters, size=None, **named):
        if named:
            for form in forms:
                try:
                    bound = form.bind(self, *parameters, size=size, **named)
                except TypeError:
                    continue
                parameters = tuple(bound.arguments[p] for p in list(form.parameters)[1:-1])
                break
            else:
                raise TypeError(f"{method_name}() got parameters {sorted(named)} it does not take")
        return self._draw_host(name, tuple(parameters), size)

    def text(parameters):
        return f"{method_name}({', '.join([_parameter_name(n, k) for n, k in parameters] + ['size=None'])})"

    draw.__name__ = method_name
    draw.__qualname__ = "Stream." + method_name
    draw.__signature__ = forms[0]
    draw.__doc__ = (f"The library's {name} row as qvrand draws it (qvrand draw {name}): "
                    + " or ".join(text(parameters) for parameters in parameter_lists)
                    + ".\n\nParameters\n----------\nparameters : float, or a sequence for a list\n    qvrand's "
                    "parameters; outside the row's domain ValueError.\nsize : int or tuple of ints, optional\n"
                    "    Keyword only: an array of that shape by the row's array form.\n\nReturns\n-------\n"
                    "out : float or ndarray of float64\n    Counts too are floats, as qvrand prints them.\n\n"
                    f"Examples\n--------\n>>> import qvalea\n>>> qvalea.Stream(\"FRY4X64\", seed=7).{method_name}")
    draw.__doc__ += "(size=2).shape\n(2,)\n" if not parameter_lists[0] else "\n"
    return draw


def distributions():
    """The host's twenty distributions of the library's table: (qvrand's name, the Stream method of its
    own form, standard parameters, location and scale parameters or None), each parameter a (name,
    kind) pair. Every other row of the table has its host_<name> form as well (qvalea._numpy_names)."""
    return [(name, HOST_METHODS[name], standard, scaled)
            for name, _, standard, scaled in _core._distributions()]


for _name, _parameter_lists in _host_forms().items():
    setattr(Stream, HOST_METHODS[_name], _host_method(_name, _parameter_lists))
