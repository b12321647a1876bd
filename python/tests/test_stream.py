"""qvalea.Stream gives the numbers qvrand draw gives: every distribution and form on every engine,
scalar and array forms, bounded integers and the raw words."""
import subprocess

import numpy as np
import pytest

import qvalea
from conftest import QVRAND, REPRODUCIBLE, key_for, offset_for, qvrand_doubles, qvrand_words, run_qvrand

COUNT = 40
SEED = 20261224

# (Python method, qvrand's name, parameters): every row of the library's table but the vector ones.
DISTRIBUTIONS = [
    ("host_bernoulli", "bernoulli", (0.3,)),
    ("host_beta", "beta", (0.7, 2.5)),
    ("host_beta", "beta", (3.0, 3.0)),
    ("host_binomial", "binomial", (20, 0.4)),
    ("host_binomial", "binomial", (1000, 0.25)),
    ("host_cauchy", "cauchy", ()),
    ("host_chisquare", "chisquare", (3.5,)),
    ("host_erlang", "erlang", (4,)),
    ("host_exponential", "exponential", ()),
    ("host_f", "f", (4.0, 9.0)),
    ("host_gamma", "gamma", (0.5,)),
    ("host_gamma", "gamma", (2.5,)),
    ("host_geometric", "geometric", (0.2,)),
    ("host_hypergeometric", "hypergeometric", (50, 20, 10)),
    ("host_lognormal", "lognormal", ()),
    ("host_negbinomial", "negbinomial", (0.4, 3.0)),
    ("host_normal", "normal", ()),
    ("host_poisson", "poisson", (3.0,)),
    ("host_poisson", "poisson", (40.0,)),
    ("host_table", "table", ((0.2, 0.3, 0.4),)),
    ("host_t", "t", (5.0,)),
    ("host_triangular", "triangular", (0.3,)),
    ("host_uniform", "uniform", ()),
    ("host_weibull", "weibull", (1.5, 2.0)),
    # Location and scale forms.
    ("host_normal", "normal", (2.0, 0.5)),
    ("host_lognormal", "lognormal", (0.5, 0.25)),
    ("host_exponential", "exponential", (3.0,)),
    ("host_uniform", "uniform", (-2.0, 5.0)),
    ("host_gamma", "gamma", (2.5, 4.0)),
    # numpy's forms and numpy's other distributions.
    ("host_numpy_hypergeometric", "numpy_hypergeometric", (10, 5, 4)),
    ("host_negative_binomial", "negative_binomial", (3.0, 0.4)),
    ("host_triangular", "triangular", (0.0, 1.0, 3.0)),
    ("host_weibull", "weibull", (1.5,)),
    ("host_wald", "wald", (1.0, 2.0)),
    ("host_vonmises", "vonmises", (0.5, 2.0)),
    ("host_zipf", "zipf", (2.5,)),
    ("host_logseries", "logseries", (0.7,)),
    ("host_gumbel", "gumbel", (1.0, 2.0)),
    ("host_laplace", "laplace", (0.0, 1.5)),
    ("host_logistic", "logistic", (1.0, 2.0)),
    ("host_pareto", "pareto", (3.0,)),
    ("host_power", "power", (2.0,)),
    ("host_rayleigh", "rayleigh", (2.0,)),
    ("host_noncentral_chisquare", "noncentral_chisquare", (3.0, 2.0)),
    ("host_noncentral_f", "noncentral_f", (3.0, 5.0, 1.5)),
]
VECTOR_ROWS = {("dirichlet", 1), ("multinomial", 2)}


def key_options(engine):
    return ["--key", key_for(engine)] if key_for(engine) else []


def qvrand_parameters(parameters):
    flat = []
    for parameter in parameters:
        flat.extend(parameter if isinstance(parameter, tuple) else (parameter,))
    return flat


def qvrand_listing():
    """qvrand draw's list of distributions and of location and scale forms, as (name, count) pairs."""
    result = subprocess.run([str(QVRAND), "draw"], capture_output=True, text=True, check=False)
    listed = set()
    for line in result.stderr.splitlines():
        if line.startswith("  "):
            name, *tokens = line.split()
            listed.add((name, 1 if "..." in tokens else len(tokens)))
    return listed


def test_the_package_and_the_cases_cover_every_distribution_and_form():
    listed = qvrand_listing()
    rows = {(name, len(parameters)) for _, name, parameters, _ in qvalea._core._host_table()}
    assert rows == listed
    for name, _ in rows:
        assert callable(getattr(qvalea.Stream, "host_" + name))
    table = qvalea.distributions()  # the host's twenty with their two forms, as qvalea.dask lists them
    assert {(name, len(standard)) for name, _, standard, _ in table} | {
        (name, len(scaled)) for name, _, _, scaled in table if scaled is not None} <= listed
    assert {(name, len(parameters)) for _, name, parameters in DISTRIBUTIONS} | VECTOR_ROWS == listed


def assert_same_values(actual, expected):
    assert actual.shape == expected.shape
    np.testing.assert_array_equal(np.isnan(actual), np.isnan(expected))
    np.testing.assert_array_equal(actual[~np.isnan(actual)], expected[~np.isnan(expected)])


@pytest.mark.parametrize("engine", REPRODUCIBLE)
@pytest.mark.parametrize("name, qvrand_name, parameters", DISTRIBUTIONS,
                         ids=[f"{name}{parameters}" for name, _, parameters in DISTRIBUTIONS])
def test_distributions_equal_qvrand_draw(engine, name, qvrand_name, parameters):
    options = ["draw", "--method", engine, "--seed", SEED, *key_options(engine), "-n", COUNT]
    what = [qvrand_name, *qvrand_parameters(parameters)]
    scalar_expected = qvrand_doubles(*options, *what)
    array_expected = qvrand_doubles(*options, "--fill", *what)

    stream = qvalea.Stream(engine, seed=SEED, key=key_for(engine))
    draw = getattr(stream, name)
    scalars = np.array([draw(*parameters) for _ in range(COUNT)])
    assert_same_values(scalars, scalar_expected)

    stream = qvalea.Stream(engine, seed=SEED, key=key_for(engine))
    array = getattr(stream, name)(*parameters, size=(COUNT // 4, 4))
    assert array.shape == (COUNT // 4, 4) and array.dtype == np.float64
    assert_same_values(array.ravel(), array_expected)


@pytest.mark.parametrize("engine", REPRODUCIBLE)
def test_raw_words_equal_qvrand_draw(engine):
    offset = offset_for(engine, 3)
    stream = qvalea.Stream(engine, seed=SEED, key_offset=offset)
    bits = stream.native_bits
    options = ["--method", engine, "--seed", SEED, "--key-offset", offset, "-n", COUNT]
    np.testing.assert_array_equal(stream.random_raw(COUNT), qvrand_words("draw", *options, f"next{bits}"))
    stream = qvalea.Stream(engine, seed=SEED, key_offset=offset)
    np.testing.assert_array_equal(stream.next64(COUNT), qvrand_words("draw", *options, "next64"))


@pytest.mark.parametrize("engine", ["FRY4X64", "FRY2X32", "MT64", "MTHYBRID", "PCG64I"])
def test_keys_select_the_streams_qvrand_gives(engine):
    stream = qvalea.Stream(engine, seed=SEED, key=77)
    expected = qvrand_doubles("draw", "--method", engine, "--seed", SEED, "--key", 77, "-n", COUNT, "normal")
    np.testing.assert_array_equal(stream.normal(size=COUNT), expected)


def test_parameters_go_by_position_and_by_name():
    by_position = qvalea.Stream("FRY4X64", seed=1).host_hypergeometric(50, 20, 10, size=8)
    by_name = qvalea.Stream("FRY4X64", seed=1).host_hypergeometric(n=10, K=20, N=50, size=8)
    np.testing.assert_array_equal(by_position, by_name)


@pytest.mark.parametrize("engine", ["FRY4X64", "MTHYBRID", "PCG32I"])
@pytest.mark.parametrize("low, high", [(0, 6), (-5, 5), (-2**63, 2**63 - 1), (10, 10**12)])
def test_integers_equal_qvrand_draw(engine, low, high):
    expected = [int(line) for line in run_qvrand("draw", "--method", engine, "--seed", SEED, "-n", COUNT,
                                                 "integers", low, high)]
    values = qvalea.Stream(engine, seed=SEED).integers(low, high, size=COUNT)
    assert values.dtype == np.int64 and values.tolist() == expected
    assert qvalea.Stream(engine, seed=SEED).integers(low, high) == expected[0]


@pytest.mark.parametrize("call, qvrand_arguments", [
    (lambda s: s.host_bernoulli(1.5), ("bernoulli", 1.5)),
    (lambda s: s.host_beta(-1.0, 2.0, size=3), ("beta", -1.0, 2.0)),
    (lambda s: s.host_gamma(-1.0), ("gamma", -1.0)),
    (lambda s: s.host_hypergeometric(10, -1, 3), ("hypergeometric", 10, -1, 3)),
    (lambda s: s.host_erlang(-3), ("erlang", -3)),
])
def test_parameters_outside_the_domain_are_refused_as_qvrand_refuses_them(call, qvrand_arguments):
    result = subprocess.run([str(QVRAND), "draw", "--seed", "5", *map(str, qvrand_arguments)],
                            capture_output=True, text=True, check=False)
    assert result.returncode != 0
    with pytest.raises(ValueError, match=qvrand_arguments[0]):
        call(qvalea.Stream("MT64", seed=5))


def test_vector_rows_are_numpys_dirichlet_and_multinomial():
    np.testing.assert_array_equal(qvalea.Stream("MT64", seed=5).host_dirichlet([1.0, 2.0], size=4),
                                  qvalea.Stream("MT64", seed=5).dirichlet([1.0, 2.0], size=4))
    np.testing.assert_array_equal(qvalea.Stream("MT64", seed=5).host_multinomial(10, [0.5, 0.5], size=4),
                                  qvalea.Stream("MT64", seed=5).multinomial(10, [0.5, 0.5], size=4))


@pytest.mark.parametrize("size, shape", [(0, (0,)), (7, (7,)), ((2, 3), (2, 3)), ((), ())])
def test_sizes_give_arrays_of_that_shape(size, shape):
    assert qvalea.Stream("XOR128", seed=3).normal(size=size).shape == shape


def test_large_fills_from_threads_stay_whole_blocks():
    """Fills run without the GIL; two threads sharing a stream still get whole, distinct blocks."""
    import threading
    blocks, size, rounds = [], 50_000, 8
    stream = qvalea.Stream("FRY4X64", seed=9)
    reference = qvalea.Stream("FRY4X64", seed=9)
    expected = {reference.normal(size=size).tobytes() for _ in range(2 * rounds)}

    def work():
        for _ in range(rounds):
            blocks.append(stream.normal(size=size).tobytes())

    threads = [threading.Thread(target=work) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert set(blocks) == expected and len(blocks) == 2 * rounds
