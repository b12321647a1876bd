"""qvalea.dask: every call draws new values from streams of its own, and every array is the same
whatever its chunking (zero-size chunks included), its parameters' chunking, the scheduler or the
number of workers. Call c's block b is the stream keyed call_block_key(key, c, b)."""
import numpy as np
import pytest

import dask.array as da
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
    "noncentral_chisquare": (3.0, 2.0), "noncentral_f": (3.0, 5.0, 1.5),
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


def block_stream(rng, call, block):
    """The stream the blocks scheme promises for block `block` of call `call` of rng."""
    key = qvalea._core._call_block_key(rng.key, call, block, qvalea._method_info(rng.method)["max_key"])
    return qvalea.Stream(rng.method, seed=rng.seed, key=key, key_offset=rng.key_offset)


def blocks_values(rng, call, count, draw, samples=None):
    """Call `call`'s values: block b draws draw(stream of block b, its count, its slice of samples)."""
    pieces = [draw(block_stream(rng, call, b), min(B, count - b * B), slice(b * B, min(count, (b + 1) * B)))
              for b in range(max(1, -(-count // B)))]
    return np.concatenate(pieces)[:count]


def sized(name, parameters, options):
    return lambda stream, n, _: getattr(stream, name)(*parameters, size=n, **options)


def test_every_distribution_gives_its_blocks_values_for_every_chunking():
    assert set(NUMPY_PARAMETERS) == set(NUMPY_DISTRIBUTIONS)
    assert {name for name, _, _, _ in qvalea.distributions()} == set(HOST_PARAMETERS)
    for name, parameters, options in DRAWS:
        expected = blocks_values(qd.Generator(2026, key=11), 0, COUNT, sized(name, parameters, options))
        first = None
        for size, chunks in CHUNKINGS:
            array = getattr(qd.Generator(2026, key=11), name)(*parameters, size=size, chunks=chunks,
                                                                **options).compute()
            assert array.shape == (size if isinstance(size, tuple) else (size,))
            assert array.dtype == expected.dtype
            first = array.ravel() if first is None else first
            np.testing.assert_array_equal(array.ravel(), first, err_msg=f"{name}{parameters} in {chunks}")
        np.testing.assert_array_equal(first, expected, err_msg=f"{name}{parameters}")


def test_each_call_draws_new_values_and_the_calls_replay_under_any_chunking():
    def calls(rng, chunks):
        return [rng.normal(size=10_000, chunks=chunks), rng.normal(0.0, 1.0, size=10_000, chunks=chunks),
                rng.standard_normal(10_000, chunks=chunks), rng.random(10_000, chunks=chunks),
                rng.random(10_000, chunks=chunks), rng.integers(0, 100, 10_000, chunks=chunks),
                rng.gamma(2.0, size=10_000, chunks=chunks)]

    first = [array.compute() for array in calls(qd.default_rng(7), 10_000)]
    for a, b in [(0, 1), (1, 2), (3, 4)]:
        assert abs(np.corrcoef(first[a], first[b])[0, 1]) < 0.1
    for chunks in [777, (0, 5000, 0, 5000)]:
        again = [array.compute() for array in calls(qd.default_rng(7), chunks)]
        for expected, array in zip(first, again):
            np.testing.assert_array_equal(array, expected)
    # A call's values do not depend on the sizes of the calls before it.
    rng = qd.default_rng(7)
    rng.normal(size=3)
    np.testing.assert_array_equal(rng.normal(size=10_000).compute(), first[1])


def test_numpy_defaults_and_keywords_are_numpy_s():
    rng = qd.Generator(4)
    np.testing.assert_array_equal(rng.normal(size=10, chunks=3).compute(),
                                  qd.Generator(4).normal(0.0, 1.0, 10, 3).compute())
    np.testing.assert_array_equal(rng.gamma(shape=2.0, size=(2, 5)).compute().ravel(),
                                  block_stream(rng, 1, 0).gamma(2.0, 1.0, size=10))
    assert rng.poisson(3.0, size=4).dtype == np.int64
    assert rng.standard_normal(size=4, dtype=np.float32).dtype == np.float32
    assert rng.calls == 4


def test_the_key_offset_reaches_every_chunk():
    rng = qd.Generator(3, method="PCG64I", key_offset=5)
    assert block_stream(rng, 0, 0).random(1) != qvalea.Stream("PCG64I", seed=3, key=block_stream(rng, 0, 0).key)\
        .random(1)
    np.testing.assert_array_equal(rng.random(500, chunks=70).compute(), block_stream(rng, 0, 0).random(500))
    np.testing.assert_array_equal(rng.standard_normal(B + 10, chunks=B // 3).compute()[B:],
                                  block_stream(rng, 1, 1).standard_normal(10))


def stream_values(stream, kind, count):
    if kind == "float32":
        return np.random.Generator(qvalea.BitGenerator(stream.method, seed=stream.seed, key=stream.key)).random(
            count, dtype=np.float32)
    if kind == "random":
        return stream.random(count)
    if kind == "raw":
        return stream.random_raw(count)
    return np.array([-50 + int(w) % 1050 for w in stream.next64(count)], dtype=np.int64) if count else \
        np.empty(0, np.int64)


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
def test_seeking_kinds_equal_the_call_s_one_stream_whatever_the_chunking(method, kind):
    rng = qd.Generator(2026, method=method)
    for call, (size, chunks) in enumerate(SMALL_CHUNKINGS + [((300, 700), (33, 250))]):
        array = build(rng, kind, size, chunks).compute(scheduler="threads")
        shape = () if size is None else (size,) if isinstance(size, int) else size
        assert array.shape == shape
        expected = stream_values(block_stream(rng, call, 0), kind, int(np.prod(shape)))
        assert array.dtype == expected.dtype
        np.testing.assert_array_equal(array.ravel(), expected, err_msg=f"{size} in {chunks}")


@pytest.mark.parametrize("kind", ["random", "raw", "integers"])
def test_engines_that_cannot_seek_draw_the_seeking_kinds_in_blocks(kind):
    expected = blocks_values(qd.Generator(5, method="MT64"), 0, COUNT, lambda s, n, _: stream_values(s, kind, n))
    for size, chunks in CHUNKINGS:
        np.testing.assert_array_equal(build(qd.Generator(5, method="MT64"), kind, size, chunks).compute().ravel(),
                                      expected)


@pytest.mark.parametrize("dtype, low, high, endpoint", [
    (np.uint8, 0, 255, True), (np.int8, -128, 127, True), (np.int16, -5, 9, False), (np.uint8, 0, 256, False),
    (np.uint32, 7, None, False), (np.uint64, 0, 2**64 - 1, True), (np.int64, -2**63, 2**63 - 1, True),
])
def test_integers_take_numpy_s_bounds_and_dtypes(dtype, low, high, endpoint):
    rng = qd.Generator(3)
    array = rng.integers(low, high, 5000, dtype=dtype, endpoint=endpoint, chunks=700).compute()
    assert array.dtype == dtype
    low, high = (0, low) if high is None else (low, high + endpoint)
    assert array.tolist() == [low + int(w) % (high - low) for w in block_stream(rng, 0, 0).next64(5000)]


def test_an_automatic_seed_is_taken_once_per_generator():
    rng = qd.default_rng()
    array = rng.normal(size=40, chunks=8)
    np.testing.assert_array_equal(array.compute(), array.compute())
    np.testing.assert_array_equal(rng.random(40, chunks=8).compute(), block_stream(rng, 1, 0).random(40))
    assert len({qd.default_rng().seed for _ in range(3)}) == 3


# Every seed numpy's default_rng takes, through numpy's SeedSequence and the stream layer's rule.
@pytest.mark.parametrize("seed", [7, 2**100, [1, 2, 3], np.arange(4), np.uint64(2**64 - 1)])
def test_default_rng_takes_numpy_s_seeds_through_the_seed_sequence(seed):
    words = np.random.SeedSequence(seed).generate_state(4, np.uint32).astype(np.uint64)
    rng = qd.default_rng(seed)
    assert (rng.seed, rng.key) == (int(words[0] | words[1] << np.uint64(32)), int(words[2] | words[3] << np.uint64(32)))
    for same in [np.random.SeedSequence(seed), np.random.PCG64(np.random.SeedSequence(seed)),
                 np.random.default_rng(np.random.SeedSequence(seed))]:
        assert (qd.default_rng(same).seed, qd.default_rng(same).key) == (rng.seed, rng.key)
    np.testing.assert_array_equal(rng.normal(size=100).compute(), qd.default_rng(seed).normal(size=100).compute())
    small = qd.default_rng(seed, method="PCG32I")  # reduced into the method's seeds and keys
    assert small.seed == int(words[0] | words[1] << np.uint64(32)) % 2**32 and small.key <= 1023


def test_default_rng_takes_qvalea_streams_and_generators_as_they_are():
    stream = qvalea.Stream("PCG64I", seed=9, key=4, key_offset=2)
    rng = qd.default_rng(stream)
    assert (rng.method, rng.seed, rng.key, rng.key_offset) == ("PCG64I", 9, 4, 2)
    assert qd.default_rng(rng) is rng
    bits = qd.default_rng(qvalea.BitGenerator("FRY2X64", seed=5))
    assert (bits.method, bits.seed) == ("FRY2X64", 5)


@pytest.mark.parametrize("seed, error", [(-1, ValueError), (1.5, TypeError), ([1, -2], ValueError)])
def test_default_rng_refuses_what_numpy_refuses(seed, error):
    with pytest.raises(error):
        qd.default_rng(seed)


def test_spawned_generators_are_independent_and_reproducible():
    parent = qd.default_rng(12)
    children = parent.spawn(3)
    assert parent.calls == 3 and len({child.key for child in children}) == 3
    values = [child.normal(size=10_000).compute() for child in children]
    assert max(abs(np.corrcoef(values[i], values[j])[0, 1]) for i, j in [(0, 1), (0, 2), (1, 2)]) < 0.1
    again = qd.default_rng(12).spawn(3)
    np.testing.assert_array_equal(again[2].normal(size=10_000, chunks=999).compute(), values[2])
    assert children[0].key == block_stream(parent, 0, 0).key
    # A pickled Generator (a task's argument) continues with the calls of the original.
    import pickle
    copy = pickle.loads(pickle.dumps(parent))
    np.testing.assert_array_equal(copy.random(5).compute(), parent.random(5).compute())
    assert copy.calls == parent.calls == 4


# The methods composed over the module's samplers, as Stream draws them block by block: shapes of
# samples, the chunks asked for (zero-size ones among them) reaching no block.
COMPOSED = [
    ("multinomial", (20, [0.2, 0.3, 0.5]), {}, 3),
    ("dirichlet", ([0.5, 2.0, 3.0],), {}, 3),
    ("multivariate_normal", ([0.0, 2.0], [[2.0, 0.5], [0.5, 1.0]]), {}, 2),
    ("multivariate_hypergeometric", ([5, 10, 15], 12), {}, 3),
    ("noncentral_chisquare", (3.0, 1.5), {}, None),
    ("noncentral_f", (3.0, 5.0, 1.5), {}, None),
    ("choice", (7,), {}, None),
    ("choice", (4,), {"p": [0.1, 0.2, 0.3, 0.4]}, None),
]


@pytest.mark.parametrize("name, parameters, options, sample", COMPOSED)
def test_composed_methods_give_their_blocks_values_for_every_chunking(name, parameters, options, sample):
    size = (B // 1000 + 1, 1000)  # a block and a piece
    count = size[0] * size[1]
    expected = blocks_values(qd.Generator(31), 0, count, sized(name, parameters, options))
    shape = size + ((sample,) if sample else ())
    for chunks in ["auto", (7, 333), ((0, size[0], 0), (1000,)), (size[0], (0, 1, 999))]:
        array = getattr(qd.Generator(31), name)(*parameters, size=size, chunks=chunks, **options)
        assert array.shape == shape
        np.testing.assert_array_equal(array.compute(), expected.reshape(shape), err_msg=f"{chunks}")


def test_choice_picks_values_of_arrays_and_without_replacement_from_the_call_s_stream():
    fruit = np.array(["apple", "pear", "fig", "plum"])
    rng = qd.Generator(8)
    picked = rng.choice(fruit, size=(30, 20), p=[0.1, 0.2, 0.3, 0.4], chunks=(7, 5)).compute()
    indices = block_stream(rng, 0, 0).choice(4, size=600, p=[0.1, 0.2, 0.3, 0.4])
    np.testing.assert_array_equal(picked.ravel(), fruit[indices])
    for chunks in [3, (0, 5, 2, 0)]:
        rng = qd.Generator(8)
        without = rng.choice(da.arange(100, chunks=30) * 2, size=7, replace=False, chunks=chunks).compute()
        np.testing.assert_array_equal(without, 2 * block_stream(rng, 0, 0).choice(100, size=7, replace=False))
        assert len(set(without)) == 7
    with pytest.raises(ValueError):
        qd.Generator(8).choice(5, size=6, replace=False)


def test_permutation_shuffles_the_first_axis_in_the_call_s_order():
    rng = qd.Generator(6)
    x = np.arange(40).reshape(10, 4)
    order = block_stream(rng, 0, 0).permutation(10)
    np.testing.assert_array_equal(rng.permutation(da.from_array(x, chunks=(3, 2))).compute(), x[order])
    np.testing.assert_array_equal(rng.permutation(10).compute(), block_stream(rng, 1, 0).permutation(10))
    assert rng.bytes(10) == block_stream(rng, 2, 0).bytes(10)


@pytest.mark.parametrize("make", [np.asarray, lambda x: da.from_array(x, chunks=(1, 33_333)),
                                  lambda x: da.from_array(x, chunks=((0, 3), (0, 70_000, 0, 30_000)))])
def test_array_parameters_broadcast_with_size_and_their_chunks_reach_no_block(make):
    loc = np.linspace(-1.0, 1.0, 3 * 100_000).reshape(3, 100_000)
    scale = np.array([1.0, 2.0, 3.0])[:, None]
    size = (2, 3, 100_000)
    flat_loc, flat_scale = np.broadcast_to(loc, size).ravel(), np.broadcast_to(scale, size).ravel()
    expected = blocks_values(qd.Generator(21), 0, int(np.prod(size)),
                             lambda s, n, cut: s.normal(flat_loc[cut], flat_scale[cut], size=n))
    for chunks in ["auto", (1, 2, 25_000), (2, (0, 3), (0, 99_999, 1))]:
        array = qd.Generator(21).normal(make(loc), make(np.broadcast_to(scale, (3, 100_000))), size=size,
                                        chunks=chunks)
        np.testing.assert_array_equal(array.compute(), expected.reshape(size))
    # Without size the parameters' broadcast shape; bounds of integers as arrays, exactly uniform.
    assert qd.Generator(1).normal(make(loc), 1.0).shape == loc.shape
    low = np.arange(5)
    drawn = qd.Generator(2).integers(da.from_array(np.broadcast_to(low, (3, 5)), chunks=2), 10).compute()
    assert drawn.shape == (3, 5) and (drawn >= low).all() and (drawn < 10).all()


def test_random_state_names_are_dask_s():
    state = qd.RandomState(5)
    np.testing.assert_array_equal(state.randint(10, size=50).compute(),
                                  qd.Generator(5).integers(10, size=50).compute())
    assert state.random_sample(4).shape == (4,)
    drawn = state.random_integers(3, size=2000).compute()
    assert drawn.min() == 1 and drawn.max() == 3
    assert state.tomaxint(3).dtype == np.int64
    first = qd.RandomState(9).normal(size=20).compute()
    state.seed(9)
    assert state.calls == 0 and state.seed_value == 9
    np.testing.assert_array_equal(state.normal(size=20).compute(), first)
    assert (qd.Generator(3).bit_generator.random_raw(2) == qvalea.BitGenerator("FRY4X64", seed=3).random_raw(2)).all()


@pytest.mark.parametrize("call, error, text", [
    (lambda: qd.Generator(1, method="XOR64").random(10), ValueError, "XOR64 takes no key"),
    (lambda: qd.Generator(1, method="MH3").normal(size=10), ValueError, "MH3 takes no key"),
    (lambda: qd.Generator(1, method="PCG32I").normal(size=32 * B + 1), ValueError, "33 blocks"),
    (lambda: qd.Generator(1, method="RDRAND"), ValueError, "takes no seed"),
    (lambda: qd.Generator(1, method="BOGUS"), ValueError, "unknown method"),
    (lambda: qd.Generator(1).integers(5, 5, 10), ValueError, "low < high"),
    (lambda: qd.Generator(1).integers(0, 257, 10, dtype=np.uint8), ValueError, "within uint8"),
    (lambda: qd.Generator(1).integers(0, 10, 10, dtype=np.float64), TypeError, "integer type"),
    (lambda: qd.Generator(1).random(10, dtype=np.int32), TypeError, "float64 or float32"),
    (lambda: qd.Generator(1).random(-1), ValueError, "negative"),
    (lambda: qd.Generator(1).normal(0.0, -1.0, size=10), ValueError, "scale must be"),
    (lambda: qd.Generator(1).host_normal(0.0, -1.0, size=10), ValueError, "scale"),
    (lambda: qd.Generator(1).host_normal([0.0, 1.0], 1.0, size=10), TypeError, "one number per parameter"),
    (lambda: qd.Generator(1).normal(np.zeros(3), size=10), ValueError, "does not broadcast"),
    (lambda: qd.Generator(1).standard_normal(10, dtype=np.int32), TypeError, "float64 or float32"),
    (lambda: qd.Generator(1).normal(0.0, 1.0, 10, sd=3), TypeError, "sd"),
    (lambda: qd.Generator(1).binomial(2.5, 0.5, size=10), ValueError, "whole number"),
    (lambda: qd.Generator(1).multinomial(5, [0.8, 0.7, 0.1]), ValueError, "pvals"),
])
def test_bad_requests_raise_before_any_chunk_runs(call, error, text):
    with pytest.raises(error, match=text):
        call()


def test_the_key_space_bounds_calls_times_blocks_and_a_refused_call_does_not_count():
    rng = qd.Generator(1, method="PCG32I")  # 1023 keys: 32 blocks per call
    for _ in range(31):
        rng.random(1)
    with pytest.raises(ValueError, match="key space"):
        rng.normal(size=32 * B)
    assert rng.calls == 31
    rng.normal(size=B)  # call 31 still has room for its block 0


def composed_calls(rng):
    """A mix of calls, each with its chunks."""
    size, chunks = CHUNKINGS[2]
    return [rng.random((60, 50), chunks=(7, 11)), rng.normal(size=size, chunks=chunks),
            rng.host_gamma(2.5, size=size, chunks=chunks), rng.multinomial(10, [0.5, 0.5], size=(300, 300), chunks=77),
            rng.normal(da.from_array(np.arange(300.0), chunks=50), 1.0, size=(400, 300), chunks=(50, 70)),
            rng.choice(50, size=2000, chunks=300), rng.choice(5000, size=(40, 50), replace=False, chunks=(7, 50)),
            rng.dirichlet([1.0, 2.0], size=(100, 700), chunks=(30, 700)),
            rng.permutation(da.arange(3000, chunks=700)), rng.integers(0, 7, size=(50, 80), chunks=((0, 50), 13))]


def test_processes_give_the_arrays_threads_give():
    expected = [array.compute(scheduler="threads") for array in composed_calls(qd.Generator(77))]
    for array, wanted in zip(composed_calls(qd.Generator(77)), expected):
        np.testing.assert_array_equal(array.compute(scheduler="processes", num_workers=3), wanted)


def test_a_local_cluster_of_worker_processes_gives_the_same_arrays():
    import os

    import distributed
    expected = [array.compute(scheduler="sync") for array in composed_calls(qd.Generator(77))]
    # Every server on loopback: the scheduler, the workers and their HTTP servers.
    with distributed.LocalCluster(n_workers=3, threads_per_worker=2, processes=True, host="127.0.0.1",
                                  dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0",
                                  silence_logs=40) as cluster, \
            distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 3
        arrays = client.gather(client.compute(composed_calls(qd.Generator(77))))
        for array, wanted in zip(arrays, expected):
            np.testing.assert_array_equal(array, wanted)
        worker_processes = set(client.run(os.getpid).values())
        assert len(worker_processes) == 3 and os.getpid() not in worker_processes


def test_a_chunk_outside_its_array_is_refused_before_anything_is_written():
    out = np.zeros((3, 4))
    for shape, start in [((3, 3), (0, 0)), ((3, 4), (1, 0)), ((3, 4), (-1, 0))]:
        with pytest.raises(ValueError, match="outside the array"):
            qvalea._core._fill_chunk(out, "FRY4X64", 1, 0, 2**64 - 1, 0, 0, "random", (), shape, start, B)
    assert not out.any()


def test_the_type_stub_declares_every_public_method_of_the_generators():
    import ast
    import pathlib

    stub = ast.parse(pathlib.Path(qd.__file__).with_suffix(".pyi").read_text())
    for cls in (qd.Generator, qd.RandomState):
        (node,) = [node for node in stub.body if isinstance(node, ast.ClassDef) and node.name == cls.__name__]
        declared = {item.name for item in node.body if isinstance(item, ast.FunctionDef)}
        public = {name for name in vars(cls) if not name.startswith("_")}
        assert public == declared - {"__init__"}, cls
