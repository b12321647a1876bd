"""Dask arrays on a local cluster: every call draws new values, and no value depends on the chunking
or the workers.

    build/python-venv/bin/python examples/python/dask_cluster.py

The cluster's scheduler, workers and their HTTP servers listen on loopback only.
"""
import distributed
import numpy as np

import qvalea.dask


def main():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True, host="127.0.0.1",
                                  dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0",
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        # Two calls, two independent noise terms.
        rng = qvalea.dask.default_rng(2026)  # FRY4X64, seeded through numpy's SeedSequence(2026)
        a = rng.normal(size=(2_000, 500), chunks=(300, 200))
        b = rng.normal(size=(2_000, 500), chunks=(500, 500))
        print("correlation of two calls", client.compute(da_corr(a, b)).result())

        # The same calls from the same seed, in other chunks: the same arrays.
        again = qvalea.dask.default_rng(2026)
        first = again.normal(size=(2_000, 500), chunks=(1, 500))
        assert (client.compute(first).result() == client.compute(a).result()).all()

        gammas = client.compute(rng.gamma(2.5, 2.0, size=300_000, chunks=(1, 0, 123_456, 176_543))).result()
        print("gamma(2.5, 2.0): mean", gammas.mean(), "(expected 5.0)")
        shifted = rng.normal(np.linspace(0.0, 10.0, 400), 1.0, size=(400, 400), chunks=(100, 400))
        print("normal(loc per column): mean of the last column", client.compute(shifted[:, -1].mean()).result(),
              "(expected 10.0)")
        print("workers:", len(client.scheduler_info()["workers"]))
    np.testing.assert_allclose(gammas.mean(), 5.0, rtol=0.02)


def da_corr(a, b):
    a, b = a.ravel(), b.ravel()
    return ((a - a.mean()) * (b - b.mean())).mean() / (a.std() * b.std())


if __name__ == "__main__":
    main()
