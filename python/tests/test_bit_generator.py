"""qvalea.BitGenerator under numpy.random.Generator: every Generator method on every engine, numpy's
words taken from the engine as they are, and the attributes numpy expects of a bit generator."""
import numpy as np
import pytest

import qvalea
from conftest import ENGINES, REPRODUCIBLE, key_for, qvrand_words

SEED = 7

# One call of every public Generator method (bit_generator is an attribute).
GENERATOR_CALLS = {
    "beta": lambda g: g.beta(0.5, 2.0, 50),
    "binomial": lambda g: g.binomial(30, 0.3, 50),
    "bytes": lambda g: np.frombuffer(g.bytes(64), dtype=np.uint8),
    "chisquare": lambda g: g.chisquare(3.0, 50),
    "choice": lambda g: g.choice(100, 20, replace=False),
    "dirichlet": lambda g: g.dirichlet([1.0, 2.0, 3.0], 10),
    "exponential": lambda g: g.exponential(2.0, 50),
    "f": lambda g: g.f(3.0, 7.0, 50),
    "gamma": lambda g: g.gamma(0.7, 1.5, 50),
    "geometric": lambda g: g.geometric(0.2, 50),
    "gumbel": lambda g: g.gumbel(0.0, 1.0, 50),
    "hypergeometric": lambda g: g.hypergeometric(20, 30, 10, 50),
    "integers": lambda g: g.integers(-5, 1000, 50),
    "laplace": lambda g: g.laplace(0.0, 1.0, 50),
    "logistic": lambda g: g.logistic(0.0, 1.0, 50),
    "lognormal": lambda g: g.lognormal(0.0, 0.5, 50),
    "logseries": lambda g: g.logseries(0.6, 50),
    "multinomial": lambda g: g.multinomial(20, [0.2, 0.3, 0.5], 10),
    "multivariate_hypergeometric": lambda g: g.multivariate_hypergeometric([5, 10, 15], 8, 10),
    "multivariate_normal": lambda g: g.multivariate_normal([0.0, 1.0], [[1.0, 0.3], [0.3, 2.0]], 10),
    "negative_binomial": lambda g: g.negative_binomial(3, 0.4, 50),
    "noncentral_chisquare": lambda g: g.noncentral_chisquare(3.0, 1.5, 50),
    "noncentral_f": lambda g: g.noncentral_f(3.0, 7.0, 1.5, 50),
    "normal": lambda g: g.normal(1.0, 2.0, 50),
    "pareto": lambda g: g.pareto(3.0, 50),
    "permutation": lambda g: g.permutation(50),
    "permuted": lambda g: g.permuted(np.arange(50)),
    "poisson": lambda g: g.poisson(4.0, 50),
    "power": lambda g: g.power(2.0, 50),
    "random": lambda g: g.random(50),
    "rayleigh": lambda g: g.rayleigh(1.0, 50),
    "shuffle": lambda g: shuffled(g),
    "standard_cauchy": lambda g: g.standard_cauchy(50),
    "standard_exponential": lambda g: g.standard_exponential(50),
    "standard_gamma": lambda g: g.standard_gamma(2.5, 50),
    "standard_normal": lambda g: g.standard_normal(50),
    "standard_t": lambda g: g.standard_t(5.0, 50),
    "triangular": lambda g: g.triangular(0.0, 0.3, 1.0, 50),
    "uniform": lambda g: g.uniform(-1.0, 1.0, 50),
    "vonmises": lambda g: g.vonmises(0.0, 4.0, 50),
    "wald": lambda g: g.wald(1.0, 2.0, 50),
    "weibull": lambda g: g.weibull(1.5, 50),
    "zipf": lambda g: g.zipf(2.0, 50),
}


def shuffled(generator):
    values = np.arange(50)
    generator.shuffle(values)
    return values


def test_the_calls_cover_every_generator_method():
    public = {name for name in dir(np.random.Generator) if not name.startswith("_")}
    assert set(GENERATOR_CALLS) == public - {"bit_generator"}


# SUBKEY32's words with a key step by a constant: their low bits repeat, and numpy's masked rejection
# for small ranges (the shuffles) never ends on them.
NEVER_ENDING = {"SUBKEY32": {"permutation", "permuted", "shuffle"}}


def seed_for(engine):
    return None if engine == "RDRAND" else SEED


@pytest.mark.parametrize("engine", ENGINES)
def test_every_generator_method_runs_on_every_engine(engine):
    if not next(info for info in qvalea.methods() if info["name"] == engine)["available"]:
        pytest.skip(f"this processor has no {engine}")
    results = {}
    for name, call in GENERATOR_CALLS.items():
        if name in NEVER_ENDING.get(engine, ()):
            continue
        generator = np.random.Generator(qvalea.BitGenerator(engine, seed=seed_for(engine), key=key_for(engine)))
        results[name] = call(generator)
        assert np.all(np.isfinite(results[name])), name
    assert np.all((results["random"] >= 0) & (results["random"] < 1))
    if "permutation" in results:
        assert sorted(results["permutation"]) == list(range(50))
    if engine in REPRODUCIBLE:
        for name, call in GENERATOR_CALLS.items():
            if name not in results:
                continue
            again = call(np.random.Generator(qvalea.BitGenerator(engine, seed=SEED, key=key_for(engine))))
            np.testing.assert_array_equal(again, results[name], err_msg=name)


@pytest.mark.parametrize("engine", REPRODUCIBLE)
def test_numpy_draws_the_engine_words(engine):
    key = key_for(engine)
    key_options = ["--key", key] if key else []
    words = qvrand_words("draw", "--method", engine, "--seed", SEED, *key_options, "-n", 20, "next64")
    generator = np.random.Generator(qvalea.BitGenerator(engine, seed=SEED, key=key))
    np.testing.assert_array_equal(generator.random(20), (words >> np.uint64(11)) * 2.0**-53)
    generator = np.random.Generator(qvalea.BitGenerator(engine, seed=SEED, key=key))
    np.testing.assert_array_equal(generator.integers(0, 2**64, 20, dtype=np.uint64, endpoint=False), words)

    bits = qvalea.Stream(engine).native_bits
    native = qvrand_words("draw", "--method", engine, "--seed", SEED, *key_options, "-n", 20, f"next{bits}")
    raw = qvalea.BitGenerator(engine, seed=SEED, key=key).random_raw(20)
    assert raw.dtype == np.uint64
    np.testing.assert_array_equal(raw, native)


def test_attributes_and_repr():
    bit_generator = qvalea.BitGenerator("TF", seed=7, key=3, key_offset=2)
    assert repr(bit_generator) == "qvalea.BitGenerator(method='FRY4X64', seed=7, key=3, key_offset=2)"
    assert hasattr(bit_generator.lock, "acquire")
    generator = np.random.Generator(bit_generator)
    assert generator.bit_generator is bit_generator
    assert bit_generator.random_raw() == qvalea.Stream("FRY4X64", seed=7, key=3, key_offset=2).random_raw()
    assert bit_generator.random_raw(5, output=False) is None


def test_seeds_as_numpy_takes_them():
    assert qvalea.BitGenerator(7) == qvalea.BitGenerator(qvalea.DEFAULT_METHOD, seed=7)
    assert qvalea.Stream(7) == qvalea.Stream(qvalea.DEFAULT_METHOD, seed=7)
    with pytest.raises(TypeError, match="give the seed once"):
        qvalea.BitGenerator(7, seed=8)
    # A SeedSequence gives the seed (its first two 32-bit words) and, for a method with keys, the key (the
    # next two), each reduced into what the method takes (FRY2X32: 32-bit seeds and keys).
    sequence = np.random.SeedSequence(2026)
    words = [int(word) for word in sequence.generate_state(4, np.uint32)]
    stream = qvalea.Stream("FRY2X32", seed=sequence)
    assert (stream.seed, stream.key) == ((words[0] + 2**32 * words[1]) % 2**32, (words[2] + 2**32 * words[3]) % 2**32)
    assert qvalea.Stream("FRY2X32", seed=[2026, 7]) == qvalea.Stream("FRY2X32", seed=np.random.SeedSequence([2026, 7]))
    # numpy seeds x and [x] alike, and so do we: a sequence of one int is that int, kept exactly.
    for one in ([2026], (2026,), np.array([2026], dtype=np.uint64), np.array([[2026]])):
        assert qvalea.Stream("FRY2X32", seed=one) == qvalea.Stream("FRY2X32", seed=2026)
    assert qvalea.BitGenerator("MT64", seed=[2**64 - 1]) == qvalea.BitGenerator("MT64", seed=2**64 - 1)
    assert qvalea.Stream("FRY2X32", seed=sequence, key=5).key == 5
    assert qvalea.Stream("XOR64", seed=sequence).key == 0
    children = [qvalea.Stream("FRY4X64", seed=child) for child in sequence.spawn(2)]
    assert children[0] != children[1]


@pytest.mark.parametrize("seed", [0, 11, 2**40, 2**100, [1234, 5678], np.arange(4), np.uint8(3)])
def test_default_rng_takes_what_numpys_takes_with_its_meaning(seed):
    generator = qvalea.default_rng(seed, method="FRY4X64")
    numpy_generator = np.random.default_rng(seed)  # numpy takes the same seed
    assert isinstance(generator, np.random.Generator) and isinstance(numpy_generator, np.random.Generator)
    expected = qvalea.BitGenerator("FRY4X64", seed=np.random.SeedSequence(seed))
    assert generator.bit_generator == expected
    np.testing.assert_array_equal(generator.random(4), np.random.Generator(expected.__copy__()).random(4))


@pytest.mark.parametrize("seed, error", [(-1, ValueError), (1.5, TypeError), (np.array([1.5]), TypeError),
                                         ([1, -2], ValueError)])
def test_default_rng_refuses_what_numpys_refuses(seed, error):
    with pytest.raises(error):
        np.random.default_rng(seed)
    with pytest.raises(error):
        qvalea.default_rng(seed)


def test_default_rng_passes_generators_on():
    generator = qvalea.default_rng(11, method="FRY4X64", key=3)
    assert generator.bit_generator.key == 3
    assert qvalea.default_rng(generator) is generator
    assert qvalea.default_rng(generator.bit_generator).bit_generator is generator.bit_generator
    assert qvalea.default_rng().bit_generator.method == qvalea.DEFAULT_METHOD


@pytest.mark.parametrize("engine, step", [("FRY4X64", 0x9E3779B97F4A7C15), ("FRY2X32", 0x9E3779B97F4A7C15),
                                          ("PCG64I", 0x9E3779B97F4A7C15), ("PCG32I", 0x9E3779B9)])
def test_jumped_moves_a_copy_far_ahead(engine, step):
    for cls in (qvalea.Stream, qvalea.BitGenerator):
        original = cls(engine, seed=SEED, key=5)
        original.random_raw(3)
        jumped = original.jumped(2)
        assert jumped is not original and original.random_raw() == cls(engine, seed=SEED, key=5).random_raw(4)[3]
        expected = cls(engine, seed=SEED, key=5).advance(3).advance(step).advance(step)
        np.testing.assert_array_equal(jumped.random_raw(5), expected.random_raw(5))
        assert original.jumped(0).random_raw() == original.__copy__().random_raw()


@pytest.mark.parametrize("engine", ["MT32", "MT64"])
def test_mersenne_twisters_jump_by_their_polynomial(engine):
    """That a jump equals drawing the words is the C++ tests' (over short distances); here numpy's
    jumps of 2**128 words: far from the start, and two jumps are one jump twice."""
    original = qvalea.BitGenerator(engine, seed=SEED)
    once, twice = original.jumped(), original.jumped(2)
    assert once != original and twice == once.jumped() and twice != once
    assert np.random.Generator(once).random() != np.random.Generator(original.__copy__()).random()


def test_engines_that_cannot_jump_have_no_jumped():
    assert not hasattr(qvalea.Stream("XOR64", seed=1), "jumped")
    with pytest.raises(AttributeError, match="XOR64 has no jumped"):
        qvalea.BitGenerator("XOR64", seed=1).jumped()
    with pytest.raises(ValueError, match="jumps must be"):
        qvalea.Stream("FRY4X64", seed=1).jumped(-1)


def test_the_version_is_the_package_metadata():
    from importlib import metadata
    assert qvalea.__version__ == metadata.version("qvalea") and qvalea.__version__[0].isdigit()
