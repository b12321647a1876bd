"""qvalea.dask: positional arrays equal one stream's first N values whatever the chunking and the
number of workers; distributions per chunk on the children Stream.spawn gives."""
import numpy as np
import pytest

import qvalea
import qvalea.dask as qd

CHUNKINGS = [
    ((97,), 97),
    ((97,), 10),
    ((12, 10), (5, 3)),
    ((12, 10), (4, 10)),
    ((3, 4, 5), (2, 3, 2)),
    ((3, 4, 5), (1, 4, 5)),
    ((0, 4), 2),
    ((), ()),
]
SEEKABLE = ["FRY4X64", "FRY2X64", "FRY2X32"]


def single_stream(kind, method, seed, count):
    stream = qvalea.Stream(method, seed=seed)
    if kind == "random":
        return stream.random(count)
    if kind == "raw":
        return stream.random_raw(count)
    return stream._integers_by_word(-50, 1000, count)


def build(kind, shape, chunks, method, seed):
    if kind == "integers":
        return qd.integers(-50, 1000, shape, chunks, method=method, seed=seed)
    return getattr(qd, kind)(shape, chunks, method=method, seed=seed)


@pytest.mark.parametrize("method", SEEKABLE)
@pytest.mark.parametrize("kind", ["random", "raw", "integers"])
@pytest.mark.parametrize("shape, chunks", CHUNKINGS)
def test_positional_arrays_equal_one_stream_whatever_the_chunking(method, kind, shape, chunks):
    array = build(kind, shape, chunks, method, seed=2026).compute(scheduler="threads")
    assert array.shape == shape
    expected = single_stream(kind, method, 2026, int(np.prod(shape)))
    assert array.dtype == expected.dtype
    np.testing.assert_array_equal(array.ravel(), expected)


def test_integers_equal_stream_integers_when_no_word_falls_in_the_remainder():
    np.testing.assert_array_equal(qd.integers(0, 6, (1000,), 64, seed=5).compute(),
                                  qvalea.Stream("FRY4X64", seed=5).integers(0, 6, size=1000))


def test_distribution_chunks_come_from_the_spawned_children():
    array = qd.gamma(2.5, shape=(6, 8), chunks=(3, 4), seed=9, key=4).compute(scheduler="synchronous")
    children = qvalea.Stream("FRY4X64", seed=9, key=4).spawn(4)
    blocks = [[children[0].gamma(2.5, size=(3, 4)), children[1].gamma(2.5, size=(3, 4))],
              [children[2].gamma(2.5, size=(3, 4)), children[3].gamma(2.5, size=(3, 4))]]
    np.testing.assert_array_equal(array, np.block(blocks))
    scaled = qd.normal(3.0, 0.5, shape=(10,), chunks=5, method="MT64", seed=1).compute()
    first = qvalea.Stream("MT64", seed=1).spawn(1)[0]
    np.testing.assert_array_equal(scaled[:5], first.normal(3.0, 0.5, size=5))


def test_an_automatic_seed_is_taken_once_for_every_chunk():
    array = qd.random((40,), 8)
    np.testing.assert_array_equal(array.compute(), array.compute())
    seeds = {qd.random((4,), 2).compute()[0] for _ in range(3)}
    assert len(seeds) == 3


@pytest.mark.parametrize("call, text", [
    (lambda: qd.random((10,), 5, method="MT64", seed=1), "MT64 cannot seek"),
    (lambda: qd.integers(5, 5, (10,), 5, seed=1), "low < high"),
    (lambda: qd.gamma(2.5, shape=(10,), chunks=5, method="XOR64", seed=1), "takes no key"),
    (lambda: qd.sample("nonesuch", shape=(10,), chunks=5, seed=1), "unknown distribution"),
    (lambda: qd.normal(0.0, -1.0, shape=(10,), chunks=5, seed=1), "scale"),
    (lambda: qd.random((10,), 5, method="BOGUS", seed=1), "unknown method"),
])
def test_bad_requests_raise_before_any_chunk_runs(call, text):
    with pytest.raises(ValueError, match=text):
        call()


def test_a_local_cluster_of_worker_processes_gives_the_single_stream_result():
    import os

    import distributed
    normals = qd.normal(shape=(40, 40), chunks=(10, 20), seed=5)
    normals_here = normals.compute(scheduler="synchronous")
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, silence_logs=40) as cluster, \
            distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 3
        expected = qvalea.Stream("FRY4X64", seed=77).random(60 * 50)
        for chunks in [(60, 50), (7, 11), (1, 50), (60, 3)]:
            array = qd.random((60, 50), chunks, seed=77)
            np.testing.assert_array_equal(client.compute(array).result().ravel(), expected)
        words = qd.raw((1000,), 37, method="FRY2X32", seed=77)
        np.testing.assert_array_equal(client.compute(words).result(),
                                      qvalea.Stream("FRY2X32", seed=77).random_raw(1000))
        # Per-chunk distributions: the same on the cluster as on one thread, for the same chunking.
        np.testing.assert_array_equal(client.compute(normals).result(), normals_here)
        worker_processes = set(client.run(os.getpid).values())
        assert len(worker_processes) == 3 and os.getpid() not in worker_processes
