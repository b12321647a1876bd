"""Stream as numpy users write it: numpy's names, parameters and meanings computed by the module's
samplers (equal to qvrand draw of the mapped host form, distributed as scipy.stats says), numpy's
dtype, out, size and broadcasting rules, and the permutations through RANDPERM's exchanges."""
import ast
import inspect
from pathlib import Path

import numpy as np
import pytest
import scipy.stats as st

import qvalea
from qvalea._numpy_names import NUMPY_DISTRIBUTIONS
from conftest import qvrand_doubles

SEED = 20261226
COUNT = 24


def numpy_parameters(name):
    """(name, default text) of numpy's Generator method, from the signature its docstring starts with
    (over one or more lines)."""
    text = getattr(np.random.Generator, name).__doc__.strip()
    signature = text[len(name):text.index(")") + 1]
    arguments = ast.parse(f"def f{signature}: pass").body[0].args
    defaults = [None] * (len(arguments.args) - len(arguments.defaults)) + arguments.defaults
    named = list(zip(arguments.args, defaults)) + list(zip(arguments.kwonlyargs, arguments.kw_defaults))
    return [(a.arg, None if d is None else ast.unparse(d)) for a, d in named]


def same_default(ours, theirs):
    if theirs is None or ours is inspect.Parameter.empty:
        return theirs is None and ours is inspect.Parameter.empty
    if theirs.startswith("np."):  # a dtype: ours names the same one
        return np.dtype(ours) == np.dtype(getattr(np, theirs[3:]))
    return ours == ast.literal_eval(theirs)


def test_every_name_stream_shares_with_numpy_takes_numpy_parameters():
    shared = {name for name in dir(np.random.Generator)
              if not name.startswith("_") and callable(getattr(np.random.Generator, name))} & set(dir(qvalea.Stream))
    assert set(NUMPY_DISTRIBUTIONS) | {"integers", "random", "bytes", "choice", "shuffle", "permutation",
                                       "permuted"} <= shared
    for name in sorted(shared):
        ours = list(inspect.signature(getattr(qvalea.Stream(1), name)).parameters.values())
        theirs = numpy_parameters(name)
        assert [p.name for p in ours] == [n for n, _ in theirs], name
        for parameter, (_, default) in zip(ours, theirs):
            assert same_default(parameter.default, default), (name, parameter.name)


# (numpy call, the host form qvrand draws, the host's value as numpy's): every numpy-named
# distribution equals the module's sampler with the parameters mapped.
def _identity(values):
    return values


MAPPED = [
    ("beta", (0.7, 2.5), "beta", (0.7, 2.5), _identity),
    ("binomial", (20, 0.4), "binomial", (20, 0.4), _identity),
    ("binomial", (1000, 0.5), "binomial", (1000, 0.5), _identity),
    ("chisquare", (3.5,), "chisquare", (3.5,), _identity),
    ("exponential", (3.0,), "exponential", (3.0,), _identity),
    ("f", (4.0, 9.0), "f", (4.0, 9.0), _identity),
    ("gamma", (2.5, 4.0), "gamma", (2.5, 4.0), _identity),
    ("geometric", (0.2,), "geometric", (0.2,), _identity),
    ("hypergeometric", (20, 30, 10), "hypergeometric", (50, 20, 10), _identity),
    ("lognormal", (0.5, 0.25), "lognormal", (0.5, 0.25), _identity),
    ("negative_binomial", (3.0, 0.4), "negbinomial", (0.4, 3.0), _identity),
    ("normal", (2.0, 0.5), "normal", (2.0, 0.5), _identity),
    ("poisson", (40.0,), "poisson", (40.0,), _identity),
    ("standard_cauchy", (), "cauchy", (), _identity),
    ("standard_exponential", (), "exponential", (), _identity),
    ("standard_gamma", (0.5,), "gamma", (0.5,), _identity),
    ("standard_normal", (), "normal", (), _identity),
    ("standard_t", (5.0,), "t", (5.0,), _identity),
    ("triangular", (0.0, 0.3, 1.0), "triangular", (0.3,), _identity),
    ("triangular", (2.0, 3.2, 6.0), "triangular", (0.3,), lambda c: 2.0 + 4.0 * c),
    ("uniform", (-2.0, 5.0), "uniform", (-2.0, 5.0), _identity),
    ("weibull", (1.5,), "weibull", (1.5, 1.0), _identity),
    ("gumbel", (1.0, 2.0), "exponential", (), lambda e: 1.0 - 2.0 * np.log(e)),
    ("laplace", (1.0, 2.0), "uniform", (),
     lambda u: np.where(u >= 0.5, 1.0 - 2.0 * np.log(2.0 - u - u), 1.0 + 2.0 * np.log(u + u))),
    ("logistic", (1.0, 2.0), "uniform", (), lambda u: 1.0 + 2.0 * np.log(u / (1.0 - u))),
    ("pareto", (3.0,), "exponential", (), lambda e: np.expm1(e / 3.0)),
    ("power", (3.0,), "exponential", (), lambda e: (-np.expm1(-e)) ** (1 / 3.0)),
    ("rayleigh", (2.0,), "exponential", (), lambda e: 2.0 * np.sqrt(e + e)),
]


# numpy's noncentral forms: their statistics are held below (test_noncentral_forms...).
NONCENTRAL = {"noncentral_chisquare", "noncentral_f"}


def test_the_cases_cover_every_numpy_distribution():
    assert {case[0] for case in MAPPED} | set(REJECTION) | NONCENTRAL == set(NUMPY_DISTRIBUTIONS)


@pytest.mark.parametrize("engine", ["FRY4X64", "MTHYBRID", "PCG32I"])
@pytest.mark.parametrize("name, parameters, host, host_parameters, to_numpy", MAPPED,
                         ids=[f"{case[0]}{case[1]}" for case in MAPPED])
def test_numpy_names_equal_qvrand_draw_of_the_mapped_host_form(engine, name, parameters, host, host_parameters,
                                                               to_numpy):
    options = ["draw", "--method", engine, "--seed", SEED, "-n", COUNT, host, *host_parameters]
    expected = to_numpy(qvrand_doubles(*options))
    whole = NUMPY_DISTRIBUTIONS[name]["dtype"] == "int64"

    stream = qvalea.Stream(engine, seed=SEED)
    scalars = [getattr(stream, name)(*parameters) for _ in range(COUNT)]
    assert all(type(value) is (int if whole else float) for value in scalars)
    array = getattr(qvalea.Stream(engine, seed=SEED), name)(*parameters, size=(COUNT // 4, 4))
    assert array.shape == (COUNT // 4, 4) and array.dtype == (np.int64 if whole else np.float64)
    for values in (np.array(scalars), array.ravel()):
        np.testing.assert_allclose(values, expected, rtol=1e-14, atol=0)


# numpy's rejection methods written out over a twin stream's host_uniform and host_normal draws.
def _wald(twin, mean, scale):
    y = mean * twin.host_normal() ** 2
    x = mean + mean / (2 * scale) * (y - np.sqrt(4 * scale * y + y * y))
    return x if twin.host_uniform() <= mean / (mean + x) else mean * mean / x


def _zipf(twin, a):
    while True:
        u, v = 1 - twin.host_uniform(), twin.host_uniform()
        x = np.floor(u ** (-1 / (a - 1)))
        if 1 <= x < 2.0**63:
            t = (1 + 1 / x) ** (a - 1)
            if v * x * (t - 1) / (2 ** (a - 1) - 1) <= t / 2 ** (a - 1):
                return x


def _logseries(twin, p):
    r = np.log1p(-p)
    while True:
        v = twin.host_uniform()
        if v >= p:
            return 1
        q = -np.expm1(r * twin.host_uniform())
        if v <= q * q:
            result = np.floor(1 + np.log(v) / np.log(q))
            if result >= 1 and v != 0:
                return result
            continue
        return 1 if v >= q else 2


REJECTION = {"wald": ((3.0, 2.0), _wald), "zipf": ((2.5,), _zipf), "logseries": ((0.8,), _logseries),
             "vonmises": ((0.5, 2.0), None)}  # von Mises: its statistics below


@pytest.mark.parametrize("name", [name for name, (_, reference) in REJECTION.items() if reference is not None])
def test_rejection_methods_run_over_the_module_samplers(name):
    parameters, reference = REJECTION[name]
    twin = qvalea.Stream("PCG64I", seed=SEED)
    expected = [reference(twin, *parameters) for _ in range(200)]
    values = getattr(qvalea.Stream("PCG64I", seed=SEED), name)(*parameters, size=200)
    np.testing.assert_allclose(values, expected, rtol=1e-13)


# (numpy call, scipy's distribution with numpy's meaning of the parameters).
STATISTICS = [
    ("beta", (0.7, 2.5), st.beta(0.7, 2.5)),
    ("binomial", (30, 0.3), st.binom(30, 0.3)),
    ("chisquare", (3.5,), st.chi2(3.5)),
    ("exponential", (3.0,), st.expon(scale=3.0)),
    ("f", (4.0, 9.0), st.f(4.0, 9.0)),
    ("gamma", (2.5, 4.0), st.gamma(2.5, scale=4.0)),
    ("geometric", (0.2,), st.geom(0.2)),
    ("hypergeometric", (10, 5, 3), st.hypergeom(15, 10, 3)),
    ("lognormal", (0.5, 0.25), st.lognorm(0.25, scale=np.exp(0.5))),
    ("negative_binomial", (3.0, 0.4), st.nbinom(3.0, 0.4)),
    ("normal", (2.0, 0.5), st.norm(2.0, 0.5)),
    ("poisson", (6.5,), st.poisson(6.5)),
    ("standard_cauchy", (), st.cauchy()),
    ("standard_exponential", (), st.expon()),
    ("standard_gamma", (0.5,), st.gamma(0.5)),
    ("standard_normal", (), st.norm()),
    ("standard_t", (5.0,), st.t(5.0)),
    ("triangular", (2.0, 3.0, 6.0), st.triang(0.25, loc=2.0, scale=4.0)),
    ("uniform", (-2.0, 5.0), st.uniform(-2.0, 7.0)),
    ("weibull", (1.5,), st.weibull_min(1.5)),
    ("gumbel", (1.0, 2.0), st.gumbel_r(1.0, 2.0)),
    ("laplace", (1.0, 2.0), st.laplace(1.0, 2.0)),
    ("logistic", (1.0, 2.0), st.logistic(1.0, 2.0)),
    ("pareto", (3.0,), st.lomax(3.0)),
    ("power", (3.0,), st.powerlaw(3.0)),
    ("rayleigh", (2.0,), st.rayleigh(scale=2.0)),
    ("wald", (3.0, 2.0), st.invgauss(1.5, scale=2.0)),
    ("vonmises", (0.5, 2.0), st.vonmises(2.0, loc=0.5)),
    ("zipf", (2.5,), st.zipf(2.5)),
    ("logseries", (0.8,), st.logser(0.8)),
]


def test_the_statistics_cover_every_numpy_distribution():
    assert {case[0] for case in STATISTICS} | NONCENTRAL == set(NUMPY_DISTRIBUTIONS)


@pytest.mark.parametrize("name, parameters, law", STATISTICS, ids=[case[0] for case in STATISTICS])
def test_numpy_names_follow_numpy_meaning_by_scipy_stats(name, parameters, law):
    """Kolmogorov-Smirnov for continuous laws, chi-square over the values for counts; a fixed seed, so
    the p-values are fixed, and a swapped or misread parameter gives p far below the threshold."""
    values = getattr(qvalea.Stream("FRY4X64", seed=SEED), name)(*parameters, size=20_000)
    if NUMPY_DISTRIBUTIONS[name]["dtype"] == "int64":
        support = np.arange(law.ppf(1e-4), law.ppf(1 - 1e-4) + 1)
        observed = np.array([np.count_nonzero(values == k) for k in support])
        expected = law.pmf(support) * values.size
        observed = np.append(observed, values.size - observed.sum())
        expected = np.append(expected, values.size - expected.sum())
        keep = expected >= 5
        statistic = ((observed[keep] - expected[keep]) ** 2 / expected[keep]).sum()
        p_value = st.chi2(keep.sum() - 1).sf(statistic)
    else:
        p_value = st.kstest(values, law.cdf).pvalue
    assert p_value > 1e-3


def test_dtype_out_and_broadcasting_follow_numpy():
    stream = qvalea.Stream("PCG64I", seed=4)
    reference = qvalea.Stream("PCG64I", seed=4)
    # Array parameters broadcast: shape (3, 1) against (4,) gives (3, 4), drawn in C order.
    loc, scale = np.array([[0.0], [10.0], [20.0]]), np.array([1.0, 2.0, 3.0, 4.0])
    values = stream.normal(loc, scale)
    assert values.shape == (3, 4)
    expected = [reference.normal(l, s) for l, s in zip(*(a.ravel() for a in np.broadcast_arrays(loc, scale)))]
    np.testing.assert_array_equal(values.ravel(), expected)
    # size with parameters that broadcast to it; counts are int64 either way.
    counts = stream.binomial([5, 50], 0.5, size=(3, 2))
    assert counts.shape == (3, 2) and counts.dtype == np.int64 and (counts[:, 0] <= 5).all()
    # out is filled and returned; float32 is the float64 value rounded.
    out = np.empty((2, 3))
    assert stream.standard_normal(out=out) is out
    copy = stream.__copy__()
    single = stream.standard_normal(size=5, dtype=np.float32)
    assert single.dtype == np.float32
    np.testing.assert_array_equal(single, copy.standard_normal(size=5).astype(np.float32))
    # numpy scalars and 0-d arrays are numbers: one value comes back, not an array.
    assert isinstance(stream.gamma(np.float64(2.0)), float) and isinstance(stream.poisson(np.array(3.0)), int)
    assert stream.normal(size=()).shape == ()


def test_integers_follow_numpy():
    stream = qvalea.Stream("FRY4X64", seed=8)
    assert 0 <= stream.integers(5) < 5
    assert set(stream.integers(3, size=2000).tolist()) == {0, 1, 2}
    assert set(stream.integers(1, 3, size=2000, endpoint=True).tolist()) == {1, 2, 3}
    for dtype, low, high in [(np.uint8, 0, 255), (np.int8, -128, 127), (np.uint64, 2**64 - 3, 2**64 - 1),
                             (np.int64, -2**63, 2**63 - 1)]:
        values = stream.integers(low, high, size=1000, dtype=dtype, endpoint=True)
        assert values.dtype == dtype and values.min() >= low and values.max() <= high
    assert stream.integers(0, 2, size=50, dtype=bool).dtype == bool
    # 2^64, the exclusive high of the whole uint64 range: a word as it is, as a scalar and in arrays.
    words = qvalea.Stream("FRY4X64", seed=8).next64(4)
    full = qvalea.Stream("FRY4X64", seed=8)
    assert full.integers(2**64, dtype=np.uint64) == words[0]
    assert full.integers(0, 2**64, size=3, dtype=np.uint64).tolist() == words[1:].tolist()
    assert stream.integers(np.array([0, 2**64 - 1], dtype=np.uint64), 2**64, dtype=np.uint64).dtype == np.uint64
    with pytest.raises(ValueError, match="out of bounds"):
        stream.integers(0, 2**64, size=2, dtype=np.uint64, endpoint=True)
    with pytest.raises(ValueError, match="beyond 64 bits"):
        stream.integers(0, 2**64 + 1, dtype=np.uint64)
    bounds = stream.integers([0, 10, 100], [1, 11, 101])
    assert bounds.tolist() == [0, 10, 100]
    # The 64-bit rule of qvalea::Stream::integers: a word, redrawn only in the uneven remainder.
    words = qvalea.Stream("FRY4X64", seed=8).next64(3)
    assert qvalea.Stream("FRY4X64", seed=8).integers(10, 20, size=3).tolist() == (10 + words % 10).tolist()
    # bytes: next32 words, little-endian, the last cut short.
    word = int(qvalea.Stream("FRY4X64", seed=8).next32())
    assert qvalea.Stream("FRY4X64", seed=8).bytes(3) == word.to_bytes(4, "little")[:3]


def test_permutations_and_choice_take_randperm_exchanges():
    def randperm_of(n, seed):
        order = np.arange(n)
        qvalea.Stream("MTHYBRID", seed=seed).randperm(order)
        return order

    order = randperm_of(6, 5)
    x = np.arange(6) * 10
    qvalea.Stream("MTHYBRID", seed=5).shuffle(x)
    np.testing.assert_array_equal(x, order * 10)
    np.testing.assert_array_equal(qvalea.Stream("MTHYBRID", seed=5).permutation(6), order)
    rows = np.arange(18).reshape(6, 3)
    np.testing.assert_array_equal(qvalea.Stream("MTHYBRID", seed=5).permutation(rows), rows[order])
    columns = np.arange(12).reshape(2, 6)
    np.testing.assert_array_equal(qvalea.Stream("MTHYBRID", seed=5).permutation(columns, axis=1), columns[:, order])
    words = ["a", "b", "c", "d", "e", "f"]
    qvalea.Stream("MTHYBRID", seed=5).shuffle(words)
    assert words == [chr(ord("a") + i) for i in order]
    # Without replacement: the first k of RANDPERK's k-permutation.
    picks = np.arange(6)
    qvalea.Stream("MTHYBRID", seed=5).randperk(picks, 3)
    np.testing.assert_array_equal(qvalea.Stream("MTHYBRID", seed=5).choice(6, 3, replace=False), picks[:3])
    # permuted: each row by its own exchanges, one row after another.
    grid = np.arange(12).reshape(2, 6)
    stream = qvalea.Stream("MTHYBRID", seed=5)
    first, second = np.arange(6), np.arange(6, 12)
    stream.randperm(first)
    stream.randperm(second)
    np.testing.assert_array_equal(qvalea.Stream("MTHYBRID", seed=5).permuted(grid, axis=1), [first, second])
    np.testing.assert_array_equal(grid, np.arange(12).reshape(2, 6))


def test_choice_with_probabilities_follows_them():
    stream = qvalea.Stream("FRY4X64", seed=1)
    picks = stream.choice(["x", "y", "z"], size=30_000, p=[0.2, 0.0, 0.8])
    assert set(picks.tolist()) == {"x", "z"} and abs(np.mean(picks == "x") - 0.2) < 0.015
    unique = stream.choice(5, size=3, replace=False, p=[0.1, 0.2, 0.3, 0.4, 0.0])
    assert len(set(unique.tolist())) == 3 and 4 not in unique.tolist()
    assert isinstance(stream.choice(4), int) and stream.choice(np.array([7.5])) == 7.5


def test_masked_arrays_move_their_mask_with_their_values():
    values = np.ma.array([1.0, 2.0, 3.0, 4.0, 5.0, 6.0], mask=[False, True, False, False, True, False])
    order = np.arange(6)
    qvalea.Stream("FRY4X64", seed=2).randperm(order)
    qvalea.Stream("FRY4X64", seed=2).shuffle(values)
    np.testing.assert_array_equal(values.data, (order + 1.0))
    np.testing.assert_array_equal(values.mask, np.isin(order, [1, 4]))
    # permuted: the same exchanges as on the plain values, the mask moved along, for each slice.
    grid = np.ma.array(np.arange(12.0).reshape(3, 4), mask=np.arange(12).reshape(3, 4) % 5 == 0)
    for axis in (None, 0, 1):
        shuffled = qvalea.Stream("FRY4X64", seed=3).permuted(grid, axis=axis)
        plain = qvalea.Stream("FRY4X64", seed=3).permuted(grid.data, axis=axis)
        assert isinstance(shuffled, np.ma.MaskedArray)
        np.testing.assert_array_equal(shuffled.data, plain)
        np.testing.assert_array_equal(shuffled.mask, plain % 5 == 0)
        assert grid.data[1, 1] == 5.0 and grid.mask[1, 1]  # the input is left as it was
    with pytest.raises(TypeError, match="masked"):
        qvalea.Stream("FRY4X64", seed=3).permuted(grid, out=np.zeros((3, 4)))


def test_arrays_holding_objects_are_exchanged_whole():
    record = np.dtype([("name", object), ("size", np.int64)])
    values = np.array([(f"item {i}", i) for i in range(5000)], dtype=record)
    qvalea.Stream("FRY4X64", seed=2).shuffle(values)
    assert sorted(values["size"].tolist()) == list(range(5000))
    assert all(name == f"item {size}" for name, size in values.tolist())


def test_dirichlet_and_multinomial_are_built_on_the_module_samplers():
    alpha = [0.7, 2.0, 3.5]
    rows = qvalea.Stream("FRY4X64", seed=SEED).dirichlet(alpha, size=(2, 3))
    gammas = qvalea.Stream("FRY4X64", seed=SEED).standard_gamma(np.broadcast_to(alpha, (2, 3, 3)))
    np.testing.assert_allclose(rows, gammas / gammas.sum(axis=-1, keepdims=True), rtol=1e-15)
    stream = qvalea.Stream("FRY4X64", seed=SEED)
    counts = stream.multinomial(30, [0.2, 0.3, 0.5], size=2)
    reference = qvalea.Stream("FRY4X64", seed=SEED)
    for row in counts:
        first = reference.binomial(30, 0.2)
        second = reference.binomial(30 - first, 0.3 / 0.8)
        assert row.tolist() == [first, second, 30 - first - second]
    assert qvalea.Stream(1).multinomial([5, 10], [0.5, 0.5]).sum(axis=1).tolist() == [5, 10]


def test_dirichlet_and_multinomial_follow_scipy_stats():
    alpha = np.array([0.7, 2.0, 3.5])
    rows = qvalea.Stream("FRY4X64", seed=SEED).dirichlet(alpha, size=20_000)
    for i, a in enumerate(alpha):  # the marginals are beta(a_i, sum - a_i)
        assert st.kstest(rows[:, i], st.beta(a, alpha.sum() - a).cdf).pvalue > 1e-3
    counts = qvalea.Stream("FRY4X64", seed=SEED).multinomial(12, [0.2, 0.3, 0.5], size=20_000)
    assert (counts.sum(axis=1) == 12).all()
    for i, p in enumerate([0.2, 0.3, 0.5]):  # the marginals are binomial(n, p_i)
        observed = np.bincount(counts[:, i], minlength=13)
        expected = st.binom(12, p).pmf(np.arange(13)) * 20_000
        keep = expected >= 5
        statistic = ((observed[keep] - expected[keep]) ** 2 / expected[keep]).sum()
        assert st.chi2(keep.sum() - 1).sf(statistic) > 1e-3


@pytest.mark.parametrize("call, text", [
    (lambda s: s.dirichlet([1.0, 0.0]), "alpha must all be finite and above 0"),
    (lambda s: s.dirichlet([[1.0]]), "one-dimensional"),
    (lambda s: s.multinomial(5, [0.7, 0.6, 0.1]), "pvals must add up to at most 1"),
    (lambda s: s.multinomial(-1, [0.5, 0.5]), "n must be whole"),
    (lambda s: s.multinomial(5, [1.5]), "pvals must all be from 0 to 1"),
])
def test_dirichlet_and_multinomial_refuse_bad_parameters(call, text):
    with pytest.raises(ValueError, match=text):
        call(qvalea.Stream(1))


def test_the_composed_distributions_follow_scipy_stats():
    stream = qvalea.Stream("FRY4X64", seed=SEED)
    for df in (0.6, 4.0):
        values = stream.noncentral_chisquare(df, 2.5, size=20_000)
        assert st.kstest(values, st.ncx2(df, 2.5).cdf).pvalue > 1e-3
    assert st.kstest(stream.noncentral_chisquare(3.0, 0.0, size=20_000), st.chi2(3.0).cdf).pvalue > 1e-3
    assert st.kstest(stream.noncentral_f(3.0, 8.0, 1.5, size=20_000), st.ncf(3.0, 8.0, 1.5).cdf).pvalue > 1e-3
    mean, cov = np.array([1.0, -2.0]), np.array([[2.0, 0.6], [0.6, 1.0]])
    for method in ("svd", "eigh", "cholesky"):
        values = qvalea.Stream("FRY4X64", seed=SEED).multivariate_normal(mean, cov, size=40_000, method=method)
        np.testing.assert_allclose(values.mean(axis=0), mean, atol=0.03)
        np.testing.assert_allclose(np.cov(values.T), cov, atol=0.05)
    colors = [4, 6, 10]
    counts = stream.multivariate_hypergeometric(colors, 7, size=20_000)
    assert (counts.sum(axis=1) == 7).all()
    for i, good in enumerate(colors):
        observed = np.bincount(counts[:, i], minlength=8)
        expected = st.hypergeom(20, good, 7).pmf(np.arange(8)) * 20_000
        keep = expected >= 5
        statistic = ((observed[keep] - expected[keep]) ** 2 / expected[keep]).sum()
        assert st.chi2(keep.sum() - 1).sf(statistic) > 1e-3


def test_the_composed_distributions_refuse_bad_parameters():
    stream = qvalea.Stream(1)
    with pytest.raises(ValueError, match="df must be"):
        stream.noncentral_chisquare(0.0, 1.0)
    with pytest.raises(ValueError, match="nonc must be"):
        stream.noncentral_chisquare(2.0, -1.0)
    with pytest.raises(ValueError, match="positive-semidefinite"):
        stream.multivariate_normal([0.0, 0.0], [[1.0, 2.0], [2.0, 1.0]], check_valid="raise")
    with pytest.warns(RuntimeWarning, match="positive-semidefinite"):
        stream.multivariate_normal([0.0, 0.0], [[1.0, 2.0], [2.0, 1.0]])
    with pytest.raises(ValueError, match="nsample"):
        stream.multivariate_hypergeometric([2, 3], 6)



def test_the_stubs_declare_every_public_method():
    stub = ast.parse((Path(qvalea.__file__).parent / "__init__.pyi").read_text())
    classes = {node.name: node for node in stub.body if isinstance(node, ast.ClassDef)}

    def declared(name):  # methods and attributes of the class and of its bases in the stub
        body = classes[name].body
        names = {node.name for node in body if isinstance(node, ast.FunctionDef)}
        names |= {node.target.id for node in body if isinstance(node, ast.AnnAssign)}
        for base in classes[name].bases:
            if isinstance(base, ast.Name) and base.id in classes:
                names |= declared(base.id)
        return names

    # What Stream adds to numpy's Generator, whose own stubs declare the rest.
    assert {name for name in dir(qvalea.Stream) if not name.startswith("_")} - set(dir(np.random.Generator)) \
        <= declared("Stream")
