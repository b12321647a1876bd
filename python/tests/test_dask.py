"""qvalea.dask: every array is the same whatever its chunking (zero-size chunks included), the
scheduler or the number of workers; seeking kinds equal one stream, the others its children."""
import numpy as np
import pytest

import qvalea
import qvalea.dask as qd
from qvalea._numpy_names import NUMPY_DISTRIBUTIONS

B = qd.BLOCK_LENGTH

# Parameters for numpy's distributions, and for every distribution of the library's table in its own
# form (Stream.host_<name>) with the location and scale forms.
NUMPY_PARAMETERS = {
    "beta": (2.0, 3.0), "binomial": (10, 0.4), "chisquare": (3.0,), "exponential": (2.0,), "f": (3.0, 5.0),
    "gamma": (2.5, 2.0), "geometric": (0.3,), "hypergeometric": (20, 30, 10), "lognormal": (0.1, 0.2),
    "negative_binomial": (3, 0.4), "normal": (3.0, 0.5), "poisson": (4.0,), "standard_cauchy": (),
    "standard_exponential": (), "standard_gamma": (2.5,), "standard_normal": (), "standard_t": (4.0,),
    "triangular": (-1.0, 0.5, 2.0), "uniform": (-1.0, 4.0), "weibull": (2.0,), "gumbel": (1.0, 2.0),
    "laplace": (0.5, 2.0), "logistic": (1.0, 0.5), "pareto": (3.0,), "power": (2.5,), "rayleigh": (2.0,),
    "wald": (1.0, 2.0), "vonmises": (0.5, 2.0), "zipf": (2.0,), "logseries": (0.6,),
}
HOST_PARAMETERS = {
    "bernoulli": (0.3,), "beta": (2.0, 3.0), "binomial": (10, 0.4), "cauchy": (), "chisquare": (3.0,),
    "erlang": (3,), "exponential": (), "f": (3.0, 5.0), "gamma": (2.5,), "geometric": (0.3,),
    "hypergeometric": (50, 20, 10), "lognormal": (), "negbinomial": (0.4, 3.0), "normal": (),
    "poisson": (4.0,), "table": ([0.2, 0.5, 0.3],), "t": (4.0,), "triangular": (0.3,), "uniform": (),
    "weibull": (2.0, 1.5),
}
HOST_SCALED = [("normal", (3.0, 0.5)), ("gamma", (2.5, 2.0)), ("uniform", (-1.0, 4.0)), ("lognormal", (0.1, 0.2)),
               ("exponential", (2.0,))]
DRAWS = ([(name, parameters, {}) for name, parameters in sorted(NUMPY_PARAMETERS.items())]
         + [("standard_normal", (), {"dtype": np.float32}), ("standard_gamma", (0.5,), {"dtype": np.float32})]
         + [("host_" + name, parameters, {}) for name, parameters in sorted(HOST_PARAMETERS.items()) + HOST_SCALED])

# (size, chunks) pairs of 2.5 blocks of values: one chunk, chunks across block edges with zero-size
# ones among them, and two dimensions whose chunks split rows (short runs inside blocks).
COUNT = 2 * B + B // 2
CHUNKINGS = [
    (COUNT, COUNT),
    (COUNT, ((0, 1000, B - 1000, 0, 3, COUNT - B - 3, 0),)),
    ((320, COUNT // 320), (37, 119)),
    ((320, COUNT // 320), ((0, 320, 0), (1, 0, COUNT // 320 - 1))),
]


def children_values(draw, method, seed, count, key=None):
    """What the blocks scheme promises: block b is child b of the stream, BLOCK_LENGTH values each."""
    children = qvalea.Stream(method, seed=seed, key=key).spawn(-(-count // B))
    return np.concatenate([draw(child, B) for child in children])[:count]


def drawn_by_children(name, parameters, options, seed, key=None):
    return children_values(lambda s, n: getattr(s, name)(*parameters, size=n, **options), "FRY4X64", seed, COUNT,
                           key=key)


def test_every_distribution_gives_the_children_s_values_for_every_chunking():
    assert set(NUMPY_PARAMETERS) == set(NUMPY_DISTRIBUTIONS)
    assert {name for name, _, _, _ in qvalea.distributions()} == set(HOST_PARAMETERS)
    rng = qd.default_rng(2026, key=11)
    for name, parameters, options in DRAWS:
        expected = drawn_by_children(name, parameters, options, 2026, key=11)
        for size, chunks in CHUNKINGS:
            array = getattr(rng, name)(*parameters, size=size, chunks=chunks, **options).compute()
            assert array.shape == (size if isinstance(size, tuple) else (size,))
            assert array.dtype == expected.dtype
            np.testing.assert_array_equal(array.ravel(), expected, err_msg=f"{name}{parameters} in {chunks}")


def test_numpy_defaults_and_keywords_are_numpy_s():
    rng = qd.default_rng(4)
    np.testing.assert_array_equal(rng.normal(size=10, chunks=3).compute(),
                                  rng.normal(0.0, 1.0, 10, 3).compute())
    np.testing.assert_array_equal(rng.gamma(shape=2.0, size=(2, 5)).compute().ravel(),
                                  qvalea.Stream("FRY4X64", seed=4).spawn(1)[0].gamma(2.0, 1.0, size=10))
    assert rng.poisson(3.0, size=4).dtype == np.int64
    assert rng.standard_normal(size=4, dtype=np.float32).dtype == np.float32


def test_the_key_offset_reaches_every_chunk():
    rng = qd.default_rng(3, method="PCG64I", key_offset=5)
    offset = qvalea.Stream("PCG64I", seed=3, key_offset=5)
    assert offset.random(1) != qvalea.Stream("PCG64I", seed=3).random(1)
    np.testing.assert_array_equal(rng.random(500, chunks=70).compute(),
                                  qvalea.Stream("PCG64I", seed=3, key_offset=5).random(500))
    np.testing.assert_array_equal(rng.standard_normal(B + 10, chunks=B // 3).compute()[B:],
                                  offset.spawn(2)[1].standard_normal(10))


def stream_values(stream, kind, count):
    if kind == "random":
        return stream.random(count)
    if kind == "raw":
        return stream.random_raw(count)
    return stream._integers_by_word(-50, 1000, count)


def one_stream(kind, method, seed, count):
    if kind == "float32":
        return np.random.Generator(qvalea.BitGenerator(method, seed=seed)).random(count, dtype=np.float32)
    return stream_values(qvalea.Stream(method, seed=seed), kind, count)


def build(rng, kind, size, chunks):
    if kind == "float32":
        return rng.random(size, dtype=np.float32, chunks=chunks)
    if kind == "raw":
        return rng.random_raw(size, chunks=chunks)
    if kind == "integers":
        return rng.integers(-50, 1000, size, chunks=chunks)
    return rng.random(size, chunks=chunks)


SMALL_CHUNKINGS = [(97, 10), ((12, 10), (5, 3)), ((12, 10), (4, 10)), ((3, 4, 5), (2, 3, 2)),
                   ((3, 4, 5), ((1, 0, 2), (4,), (0, 5))), ((0, 4), 2), (None, ())]


@pytest.mark.parametrize("method", ["FRY4X64", "FRY2X64", "FRY2X32", "PCG64I", "PCG32I"])
@pytest.mark.parametrize("kind", ["random", "float32", "raw", "integers"])
def test_seeking_kinds_equal_one_stream_whatever_the_chunking(method, kind):
    rng = qd.default_rng(2026, method=method)
    for size, chunks in SMALL_CHUNKINGS + [((300, 700), (33, 250))]:
        array = build(rng, kind, size, chunks).compute(scheduler="threads")
        shape = () if size is None else (size,) if isinstance(size, int) else size
        assert array.shape == shape
        expected = one_stream(kind, method, 2026, int(np.prod(shape)))
        assert array.dtype == expected.dtype
        np.testing.assert_array_equal(array.ravel(), expected, err_msg=f"{size} in {chunks}")


@pytest.mark.parametrize("kind", ["random", "raw", "integers"])
def test_engines_that_cannot_seek_draw_the_seeking_kinds_in_blocks(kind):
    rng = qd.default_rng(5, method="MT64")
    expected = children_values(lambda s, n: stream_values(s, kind, n), "MT64", 5, COUNT)
    for size, chunks in CHUNKINGS:
        np.testing.assert_array_equal(build(rng, kind, size, chunks).compute().ravel(), expected)


@pytest.mark.parametrize("dtype, low, high, endpoint", [
    (np.uint8, 0, 255, True), (np.int8, -128, 127, True), (np.int16, -5, 9, False), (np.uint8, 0, 256, False), (np.uint32, 7, None, False),
    (np.uint64, 0, 2**64 - 1, True), (np.int64, -2**63, 2**63 - 1, True),
])
def test_integers_take_numpy_s_bounds_and_dtypes(dtype, low, high, endpoint):
    array = qd.default_rng(3).integers(low, high, 5000, dtype=dtype, endpoint=endpoint, chunks=700).compute()
    assert array.dtype == dtype
    low, high = (0, low) if high is None else (low, high + endpoint)
    words = qvalea.Stream("FRY4X64", seed=3).next64(5000)
    expected = [low + int(w) % (high - low) for w in words]
    assert array.tolist() == expected


def test_integers_equal_stream_integers_when_no_word_falls_in_the_remainder():
    np.testing.assert_array_equal(qd.default_rng(5).integers(0, 6, 1000, chunks=64).compute(),
                                  qvalea.Stream("FRY4X64", seed=5).integers(0, 6, size=1000))


def test_an_automatic_seed_is_taken_once_per_generator():
    rng = qd.default_rng()
    array = rng.normal(size=40, chunks=8)
    np.testing.assert_array_equal(array.compute(), array.compute())
    np.testing.assert_array_equal(rng.random(40, chunks=8).compute(),
                                  qvalea.Stream("FRY4X64", seed=rng.seed).random(40))
    assert len({qd.default_rng().seed for _ in range(3)}) == 3


@pytest.mark.parametrize("call, error, text", [
    (lambda: qd.default_rng(1, method="XOR64").random(10), ValueError, "XOR64 takes no key"),
    (lambda: qd.default_rng(1, method="MH3").normal(size=10), ValueError, "MH3 takes no key"),
    (lambda: qd.default_rng(1, method="PCG32I").normal(size=1023 * B + 1), ValueError, "1024 blocks"),
    (lambda: qd.default_rng(1, method="RDRAND"), ValueError, "takes no seed"),
    (lambda: qd.default_rng(1, method="BOGUS"), ValueError, "unknown method"),
    (lambda: qd.default_rng(1).integers(5, 5, 10), ValueError, "low < high"),
    (lambda: qd.default_rng(1).integers(0, 257, 10, dtype=np.uint8), ValueError, "within uint8"),
    (lambda: qd.default_rng(1).integers(0, 10, 10, dtype=np.float64), TypeError, "integer type"),
    (lambda: qd.default_rng(1).random(10, dtype=np.int32), TypeError, "float64 or float32"),
    (lambda: qd.default_rng(1).random(-1), ValueError, "negative"),
    (lambda: qd.default_rng(1).normal(0.0, -1.0, size=10), ValueError, "scale must be"),
    (lambda: qd.default_rng(1).host_normal(0.0, -1.0, size=10), ValueError, "sd"),
    (lambda: qd.default_rng(1).normal([0.0, 1.0], size=10), TypeError, "one number per parameter"),
    (lambda: qd.default_rng(1).standard_normal(10, dtype=np.int32), TypeError, "float64 or float32"),
    (lambda: qd.default_rng(1).normal(0.0, 1.0, 10, sd=3), TypeError, "sd"),
    (lambda: qd.default_rng(1).binomial(2.5, 0.5, size=10), ValueError, "whole number"),
])
def test_bad_requests_raise_before_any_chunk_runs(call, error, text):
    with pytest.raises(error, match=text):
        call()


def test_a_local_cluster_of_worker_processes_gives_the_same_arrays():
    import os

    import distributed
    rng = qd.default_rng(77)
    # Every server on loopback: the scheduler, the workers and their HTTP servers.
    with distributed.LocalCluster(n_workers=3, threads_per_worker=2, processes=True, host="127.0.0.1",
                                  dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0",
                                  silence_logs=40) as cluster, \
            distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 3
        expected = qvalea.Stream("FRY4X64", seed=77).random(60 * 50)
        for chunks in [(60, 50), (7, 11), (1, 50), (60, 3)]:
            array = rng.random((60, 50), chunks=chunks)
            np.testing.assert_array_equal(client.compute(array).result().ravel(), expected)
        # Every distribution, in chunks that split the rows, as the children draw it.
        size, chunks = CHUNKINGS[2]
        arrays = [getattr(rng, name)(*parameters, size=size, chunks=chunks, **options)
                  for name, parameters, options in DRAWS]
        for (name, parameters, options), array in zip(DRAWS, client.gather(client.compute(arrays))):
            np.testing.assert_array_equal(array.ravel(), drawn_by_children(name, parameters, options, 77),
                                          err_msg=name)
        worker_processes = set(client.run(os.getpid).values())
        assert len(worker_processes) == 3 and os.getpid() not in worker_processes


def test_a_chunk_outside_its_array_is_refused_before_anything_is_written():
    out = np.zeros((3, 4))
    for shape, start in [((3, 3), (0, 0)), ((3, 4), (1, 0)), ((3, 4), (-1, 0))]:
        with pytest.raises(ValueError, match="outside the array"):
            qvalea._core._fill_chunk(out, "FRY4X64", 1, None, 0, "random", (), shape, start, None, 0, B)
    assert not out.any()


def test_the_type_stub_declares_every_public_method_of_the_generator():
    import ast
    import pathlib

    stub = ast.parse(pathlib.Path(qd.__file__).with_suffix(".pyi").read_text())
    (generator,) = [node for node in stub.body if isinstance(node, ast.ClassDef) and node.name == "Generator"]
    declared = {node.name for node in generator.body if isinstance(node, ast.FunctionDef)}
    public = {name for name in dir(qd.Generator) if not name.startswith("_")}
    assert public == declared - {"__init__"}
