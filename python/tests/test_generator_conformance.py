"""numpy's Generator behaviour on both forms of a qvalea generator: qvalea.Stream (the module's samplers)
and numpy.random.Generator over a qvalea.BitGenerator (numpy's samplers). Written in the manner of
numpy's own Generator tests, with qvalea's engines in place of MT19937: argument handling, return types,
out=, broadcasting, refusals, reproducibility and pickling; the numbers themselves are other tests'."""
import copy
import pickle

import numpy as np
import pytest
from numpy.testing import assert_array_equal, assert_equal

import qvalea

FORMS = {
    "Stream": lambda seed=1234, method="PCG64I": qvalea.Stream(method, seed=seed),
    "Generator": lambda seed=1234, method="PCG64I": np.random.Generator(qvalea.BitGenerator(method, seed=seed)),
}


@pytest.fixture(params=list(FORMS))
def make(request):
    return FORMS[request.param]


# (method, parameters, result kind): every distribution numpy's Generator has, with parameters inside
# its domain. kind 'f' gives a Python float without size, 'i' a Python int.
DISTRIBUTIONS = [
    ("beta", (0.5, 2.0), "f"), ("binomial", (10, 0.3), "i"), ("chisquare", (3.0,), "f"),
    ("exponential", (2.0,), "f"), ("f", (3.0, 7.0), "f"), ("gamma", (2.0, 1.5), "f"), ("geometric", (0.2,), "i"),
    ("gumbel", (1.0, 2.0), "f"), ("hypergeometric", (10, 5, 4), "i"), ("laplace", (0.0, 1.0), "f"),
    ("logistic", (1.0, 2.0), "f"), ("lognormal", (0.0, 0.5), "f"), ("logseries", (0.7,), "i"),
    ("negative_binomial", (3, 0.4), "i"), ("noncentral_chisquare", (3.0, 2.0), "f"),
    ("noncentral_f", (3.0, 5.0, 1.5), "f"), ("normal", (1.0, 2.0), "f"), ("pareto", (3.0,), "f"),
    ("poisson", (4.0,), "i"), ("power", (2.0,), "f"), ("rayleigh", (2.0,), "f"), ("standard_cauchy", (), "f"),
    ("standard_exponential", (), "f"), ("standard_gamma", (2.5,), "f"), ("standard_normal", (), "f"),
    ("standard_t", (4.0,), "f"), ("triangular", (0.0, 1.0, 3.0), "f"), ("uniform", (1.0, 4.0), "f"),
    ("vonmises", (0.5, 2.0), "f"), ("wald", (1.0, 2.0), "f"), ("weibull", (1.5,), "f"), ("zipf", (2.5,), "i"),
]


@pytest.mark.parametrize("name, parameters, kind", DISTRIBUTIONS)
def test_scalars_arrays_and_broadcasting_as_numpy(make, name, parameters, kind):
    rng = make()
    draw = getattr(rng, name)
    one = draw(*parameters)
    assert type(one) is (float if kind == "f" else int), (name, type(one))
    sized = draw(*parameters, size=(2, 3))
    assert sized.shape == (2, 3) and sized.dtype == (np.float64 if kind == "f" else np.int64)
    assert draw(*parameters, size=0).shape == (0,)
    assert draw(*[np.array(p) for p in parameters]).__class__ in (float, int)  # 0-d arrays give numbers
    if parameters:
        column = np.full((4, 1), parameters[0])
        broadcast = draw(column, *parameters[1:], size=(4, 5) if len(parameters) == 1 else None)
        assert broadcast.shape == (4, 5) if len(parameters) == 1 else broadcast.shape == (4, 1)
        with pytest.raises(ValueError):
            draw(*[np.full(3, p) for p in parameters], size=(2, 2))
    with pytest.raises(ValueError):
        draw(*parameters, size=-1)


@pytest.mark.parametrize("name, parameters", [
    ("normal", (0.0, -1.0)), ("normal", (0.0, -0.0)), ("exponential", (-1.0,)), ("gamma", (-1.0,)),
    ("beta", (0.0, 1.0)), ("binomial", (-1, 0.5)), ("binomial", (10, 1.5)), ("poisson", (-1.0,)),
    ("geometric", (0.0,)), ("hypergeometric", (3, 2, 6)), ("zipf", (1.0,)), ("logseries", (1.0,)),
    ("negative_binomial", (0, 0.5)), ("vonmises", (0.0, -1.0)), ("wald", (0.0, 1.0)), ("chisquare", (0.0,)),
    ("triangular", (1.0, 0.0, 2.0)), ("rayleigh", (-1.0,)), ("weibull", (-1.0,)),
])
def test_parameters_outside_the_domain_raise_value_error(make, name, parameters):
    with pytest.raises(ValueError):
        getattr(make(), name)(*parameters)
    with pytest.raises(ValueError):
        getattr(make(), name)(*parameters, size=3)


@pytest.mark.parametrize("name, parameters", [("normal", (0.0, np.nan)), ("normal", (np.nan, 1.0)),
                                              ("exponential", (np.nan,)), ("gamma", (np.nan, 1.0)),
                                              ("chisquare", (np.nan,)), ("beta", (np.nan, 1.0))])
def test_nan_parameters_give_nan_as_numpy(make, name, parameters):
    assert np.isnan(getattr(make(), name)(*parameters))
    assert np.isnan(getattr(np.random.default_rng(1), name)(*parameters))


@pytest.mark.parametrize("dtype", [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32,
                                   np.uint64, np.bool_])
def test_integers_bounds_dtypes_and_scalars(make, dtype):
    rng = make()
    info = np.iinfo(dtype) if dtype is not np.bool_ else type("b", (), {"min": 0, "max": 1})
    values = rng.integers(info.min, info.max, size=2000, dtype=dtype, endpoint=True)
    assert values.dtype == dtype and values.min() >= info.min and values.max() <= info.max
    assert type(rng.integers(info.min, info.max, dtype=dtype)) is np.dtype(dtype).type
    assert_equal(rng.integers(5, 6, size=3, dtype=dtype) if dtype is not np.bool_ else 5, 5)
    with pytest.raises(ValueError):
        rng.integers(info.min - 1, info.max, dtype=dtype)
    with pytest.raises(ValueError):
        rng.integers(info.min, info.max + 2, dtype=dtype)


def test_integers_broadcast_their_bounds_and_refuse_empty_ranges(make):
    rng = make()
    values = rng.integers([0, 10, 100], [[150], [200]])
    assert values.shape == (2, 3)
    assert np.all(values >= [0, 10, 100]) and np.all(values < [[150], [200]])
    assert_array_equal(rng.integers(np.arange(5), np.arange(5) + 1), np.arange(5))
    with pytest.raises(ValueError):
        rng.integers(5, 5)
    with pytest.raises(ValueError):
        rng.integers([1, 5], [3, 5])


@pytest.mark.parametrize("order", ["C", "F"])
@pytest.mark.parametrize("method, arguments", [("random", ()), ("standard_normal", ()),
                                               ("standard_exponential", ()), ("standard_gamma", (2.0,))])
def test_out_is_filled_and_returned_in_either_order(make, order, method, arguments):
    if order == "F" and method == "standard_gamma" and not isinstance(make(), qvalea.Stream):
        pytest.skip("numpy's own standard_gamma takes C-ordered out= only")
    out = np.zeros((3, 4), order=order)
    result = getattr(make(), method)(*arguments, out=out)
    assert result is out and np.all(out != 0)
    again = np.zeros((3, 4), order=order)
    getattr(make(), method)(*arguments, out=again)
    assert_array_equal(out, again)
    with pytest.raises(ValueError):
        getattr(make(), method)(*arguments, size=(4, 3), out=np.zeros((3, 4)))
    with pytest.raises(TypeError):
        getattr(make(), method)(*arguments, out=np.zeros((3, 4), dtype=np.float32))
    with pytest.raises(ValueError):
        getattr(make(), method)(*arguments, out=np.zeros((3, 4))[:, ::2])


def test_float32_results(make):
    rng = make()
    for method in ("random", "standard_normal", "standard_exponential"):
        assert getattr(rng, method)(size=5, dtype=np.float32).dtype == np.float32
    assert rng.standard_gamma(2.0, size=5, dtype=np.float32).dtype == np.float32
    with pytest.raises(TypeError):
        rng.random(dtype=np.int32)


def test_choice_as_numpy(make):
    rng = make()
    assert type(rng.choice(5)) is int or isinstance(rng.choice(5), np.integer)
    picks = rng.choice(100, size=50, replace=False)
    assert len(set(picks.tolist())) == 50 and picks.max() < 100
    assert rng.choice(["a", "b", "c"], size=(2, 2)).shape == (2, 2)
    assert rng.choice(np.arange(12).reshape(3, 4), 2, axis=1).shape == (3, 2)
    weights = np.array([0.1, 0.2, 0.3, 0.4], dtype=np.float32)
    weights /= weights.sum()  # float32 rounding: numpy's tolerance takes it
    assert rng.choice(4, size=10, p=weights).max() < 4
    assert_array_equal(rng.choice(3, size=20, p=[0.0, 1.0, 0.0]), np.ones(20))
    assert rng.choice(5, size=0, replace=False).shape == (0,)
    for bad in [dict(a=-1), dict(a=0, size=1), dict(a=3, size=4, replace=False), dict(a=3, p=[0.5, 0.6, -0.1]),
                dict(a=3, p=[0.3, 0.3, 0.3]), dict(a=5, size=-1, replace=False)]:
        with pytest.raises(ValueError):
            rng.choice(**bad)


def test_permutations_as_numpy(make):
    rng = make()
    x = np.arange(20)
    rng.shuffle(x)
    assert sorted(x.tolist()) == list(range(20))
    table = np.arange(12).reshape(3, 4)
    shuffled = rng.permutation(table, axis=1)
    assert_array_equal(np.sort(shuffled, axis=1), table)
    each = rng.permuted(table, axis=1)
    assert_array_equal(np.sort(each, axis=1), table)
    out = np.empty_like(table)
    assert rng.permuted(table, axis=0, out=out) is out
    assert_array_equal(np.sort(rng.permutation(10)), np.arange(10))
    with pytest.raises(np.AxisError):
        rng.permutation(table, axis=2)


def test_multivariate_forms(make):
    rng = make()
    assert rng.dirichlet([1.0, 2.0, 3.0], size=4).shape == (4, 3)
    assert_array_equal(rng.dirichlet([1.0, 2.0], size=4).sum(axis=1).round(12), np.ones(4))
    counts = rng.multinomial(20, [0.2, 0.3, 0.5], size=(2, 3))
    assert counts.shape == (2, 3, 3) and np.all(counts.sum(axis=-1) == 20)
    rows = rng.multinomial([10, 20], [[0.5, 0.5], [0.1, 0.9]])
    assert_array_equal(rows.sum(axis=1), [10, 20])
    assert rng.multivariate_normal([0.0, 1.0], [[1.0, 0.5], [0.5, 2.0]], size=5).shape == (5, 2)
    colors = rng.multivariate_hypergeometric([5, 10, 15], 12, size=3)
    assert colors.shape == (3, 3) and np.all(colors.sum(axis=1) == 12)
    assert rng.noncentral_f(3, np.array([1000] * 10), 2).shape == (10,)
    with pytest.raises(ValueError):
        rng.dirichlet([1.0, -1.0])
    with pytest.raises(ValueError):
        rng.multinomial(10, [0.7, 0.7, 0.1])


def test_bytes_and_reproducibility(make):
    assert len(make().bytes(13)) == 13
    assert make(seed=5).bytes(16) == make(seed=5).bytes(16)
    assert_array_equal(make(seed=5).normal(size=20), make(seed=5).normal(size=20))
    assert not np.array_equal(make(seed=5).normal(size=20), make(seed=6).normal(size=20))


@pytest.mark.parametrize("method", ["PCG64I", "FRY4X64", "MT64"])
def test_pickle_copy_and_state_resume_the_stream(make, method):
    rng = make(method=method)
    rng.normal(size=3)
    for restored in (pickle.loads(pickle.dumps(rng)), copy.deepcopy(rng)):
        assert type(restored) is type(rng)
        assert_array_equal(restored.normal(size=5), copy.copy(rng).normal(size=5))
    state = rng.bit_generator.state
    expected = rng.random(4)
    rng.bit_generator.state = state
    assert_array_equal(rng.random(4), expected)


def test_the_bit_generator_and_its_lock(make):
    rng = make()
    assert isinstance(rng, np.random.Generator)
    assert isinstance(rng.bit_generator, qvalea.BitGenerator)
    assert isinstance(rng.bit_generator, np.random.BitGenerator)
    with rng.bit_generator.lock:  # the lock numpy's methods take is the stream's, and it is re-entrant here
        pass


class _ThreeByThree:
    """Fixtures of the refusals below: a read-only array and a two-dimensional list."""
    @staticmethod
    def read_only():
        x = np.zeros(5)
        x.flags.writeable = False
        return x


# (call, exception, text numpy's message holds): each is refused by numpy's Generator, and so by both forms.
REFUSALS = [
    (lambda r: r.integers(-2), ValueError, "high <= 0"),
    (lambda r: r.integers(-2, endpoint=True), ValueError, "high < 0"),
    (lambda r: r.integers(-1, -2), ValueError, "low >= high"),
    (lambda r: r.integers([-1], -2, endpoint=True), ValueError, "low > high"),
    (lambda r: r.integers(0, 200, size=10, dtype=">i4" if np.little_endian else "<i4"), ValueError, ""),
    (lambda r: r.normal(np.ones(3), np.ones((4, 3)), size=(10, 4, 2)), ValueError, ""),
    (lambda r: r.standard_gamma(np.ones((4, 3)), size=3), ValueError, ""),
    (lambda r: r.noncentral_f(np.ones(3), np.ones((4, 3)), 1.0, size=(6, 5, 1, 1)), ValueError,
     r"Output size \(6, 5, 1, 1\) is"),
    (lambda r: r.poisson(np.iinfo(np.int64).max), ValueError, "lam value too large"),
    (lambda r: r.poisson([9.3e18] * 3), ValueError, "lam value too large"),
    (lambda r: r.uniform(-np.inf, 0), OverflowError, ""),
    (lambda r: r.uniform([0.0], [np.inf]), OverflowError, ""),
    (lambda r: r.uniform(np.finfo(float).min, np.finfo(float).max), OverflowError, ""),
    (lambda r: r.normal(np.array([1 + 2j]), 1.0), TypeError, "Cannot cast"),  # no part of a value dropped
    (lambda r: r.binomial(np.array([5 + 1j]), 0.5), TypeError, "Cannot cast"),
    (lambda r: r.normal(0.0, np.array(["1.5", "2"])), TypeError, "Cannot cast"),
    (lambda r: r.uniform(np.array(0.5, dtype=object), 1.0), TypeError, "Cannot cast"),
    (lambda r: r.shuffle(np.arange(9).reshape(3, 3), slice(1, 2)), TypeError, ""),
    (lambda r: r.permutation(np.arange(9).reshape(3, 3), 3), np.AxisError, ""),
    (lambda r: r.shuffle([[1, 2, 3], [4, 5, 6]], 1), NotImplementedError, ""),
    (lambda r: r.shuffle(_ThreeByThree.read_only()), ValueError, "read-only"),
    (lambda r: r.permuted(np.zeros(3), out=np.zeros(5)), ValueError, "same shape"),
    (lambda r: r.permuted(_ThreeByThree.read_only(), out=_ThreeByThree.read_only()), ValueError, "read-only"),
    (lambda r: r.multinomial(1, [0.5, 0.5], 1.0), TypeError, ""),
    (lambda r: r.dirichlet([1.0, 2.0], 1.0), TypeError, ""),
    (lambda r: r.multinomial(1, np.array([0.99, 0.99] + [1e-9] * 8, dtype=np.float32) / np.float32(1.98)),
     ValueError, "cast to 64-bit floating"),
    (lambda r: r.multivariate_normal([0], [[1 + 1j]]), TypeError, "must not be complex"),
    (lambda r: r.multivariate_normal([0j], [[1]]), TypeError, "must not be complex"),
    (lambda r: r.multivariate_hypergeometric([999999999, 101], 5, method="marginals"), ValueError, ""),
    (lambda r: r.multivariate_hypergeometric([2**60, 2**60], 5, method="count"), ValueError, ""),
    (lambda r: r.multivariate_hypergeometric([], 1), ValueError, ""),
]


@pytest.mark.parametrize("call, error, text", REFUSALS)
def test_refusals_as_numpy(make, call, error, text):
    with pytest.raises(error, match=text):
        call(make())
    with pytest.raises(error):
        call(np.random.default_rng(1))


class _RaisingFloat(np.ndarray):
    def __float__(self):
        raise TypeError("no float here")


class _RaisingInt(np.ndarray):
    def __int__(self):
        raise TypeError("no int here")


# 0-d parameters are read through their own __float__ (real parameters) or __int__ (whole ones), as
# numpy reads them, so what those raise reaches the caller.
@pytest.mark.parametrize("call", [
    lambda r, f, i: r.uniform(f, f),
    lambda r, f, i: r.normal(0.0, f),
    lambda r, f, i: r.binomial(10, f),
    lambda r, f, i: r.hypergeometric(i, 1, 1),
    lambda r, f, i: r.binomial(i, 0.5),
])
def test_zero_dimensional_parameters_convert_as_numpy(make, call):
    raising_float = np.array(0.5).view(_RaisingFloat)
    raising_int = np.array(1).view(_RaisingInt)
    for rng in (make(), np.random.default_rng(1)):
        with pytest.raises(TypeError):
            call(rng, raising_float, raising_int)
    plain = make(seed=9), make(seed=9)
    assert call(plain[0], np.array(0.5), np.array(1)) == call(plain[1], 0.5, 1)


def test_empty_requests_and_zero_dimensional_results_as_numpy(make):
    rng = make()
    assert rng.integers(0, 0, size=(3, 0, 4)).shape == (3, 0, 4)
    assert rng.integers(0, -10, size=0, dtype=np.int8).dtype == np.int8
    assert rng.normal(np.ones(3), np.ones((4, 3)), size=(5, 4, 3)).shape == (5, 4, 3)
    assert rng.uniform(np.nextafter(np.finfo(float).min, 1), np.finfo(float).max / 1e17) < np.inf
    for picked in (rng.choice(2, ()), rng.choice(2, (), replace=False), rng.choice([1, 2], ()),
                   rng.choice(2, (), p=[0.1, 0.9])):
        assert isinstance(picked, np.ndarray) and picked.ndim == 0
    held = np.empty(1, dtype=object)
    held[0] = inner = np.array([1, 2])
    assert rng.choice(held, ()).item() is inner and rng.choice(held) is inner
    assert rng.multinomial(1, [0.5, 0.5], np.array((2, 2))).shape == (2, 2, 2)
    assert rng.dirichlet([1.0, 2.0], np.uint32(1)).shape == (1, 2)
    assert_array_equal(rng.multivariate_hypergeometric([], 0, size=1), np.empty((1, 0), dtype=np.int64))
    assert_array_equal(rng.multivariate_hypergeometric([3, 4, 5], 12, size=3, method="count"), [[3, 4, 5]] * 3)


def test_a_bit_generator_class_is_refused():
    with pytest.raises(ValueError):
        qvalea.Stream(qvalea.BitGenerator)
    with pytest.raises(ValueError):
        np.random.Generator(qvalea.BitGenerator)
