"""The Dask quick start of docs/README.md, run by CI."""
# --- quick start
import qvalea.dask

rng = qvalea.dask.default_rng(7)                  # FRY4X64: a stream of its own for every block
x = rng.normal(0, 1, size=10**6, chunks=10**5)    # a lazy dask array
y = rng.normal(0, 1, size=10**6, chunks=10**5)    # a second call: new numbers, as in numpy
print(float(x.mean().compute()), float((x * y).mean().compute()))
again = qvalea.dask.default_rng(7).normal(0, 1, size=10**6, chunks=2 * 10**5)
assert (again.compute() == x.compute()).all()     # the same call, other chunks: the same values
# --- end
