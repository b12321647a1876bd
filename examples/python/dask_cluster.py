"""Dask arrays on a local cluster whose values do not depend on the chunking or the workers.

    build/python-venv/bin/python examples/python/dask_cluster.py

The cluster's scheduler, workers and their HTTP servers listen on loopback only.
"""
import distributed
import numpy as np

import qvalea
import qvalea.dask


def main():
    rng = qvalea.dask.default_rng(2026)  # FRY4X64
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True, host="127.0.0.1",
                                  dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0",
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        # random: one stream's values, whatever the chunks.
        x = rng.random(size=(2_000, 500), chunks=(300, 200))
        single = qvalea.Stream("FRY4X64", seed=2026).random(2_000 * 500)
        assert (client.compute(x).result().ravel() == single).all()
        print("random: mean", client.compute(x.mean()).result())

        # Any distribution: the same array for two unrelated chunkings.
        gammas = [client.compute(rng.gamma(2.5, 2.0, size=300_000, chunks=chunks)).result()
                  for chunks in (50_000, (1, 0, 123_456, 176_543))]
        assert (gammas[0] == gammas[1]).all()
        print("gamma(2.5, 2.0): mean", gammas[0].mean(), "(expected 5.0)")

        counts = rng.poisson(4.0, size=(400, 400), chunks=(100, 400))
        print("poisson(4.0): variance", client.compute(counts.var()).result(), "(expected 4.0)")
        print("workers:", len(client.scheduler_info()["workers"]))
    np.testing.assert_allclose(gammas[0].mean(), 5.0, rtol=0.02)


if __name__ == "__main__":
    main()
