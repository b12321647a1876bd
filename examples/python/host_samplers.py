"""The module's own samplers from Python: the numbers a host job (or qvrand draw) gets.

    build/python-venv/bin/python examples/python/host_samplers.py
"""
import qvalea

stream = qvalea.Stream("FRY4X64", seed=2026)
# The same numbers as: qvrand draw --method FRY4X64 --seed 2026 -n 3 normal
print("normal:", stream.normal(size=3))

# numpy's names and parameters are mapped onto the module's samplers: numpy's hypergeometric(ngood,
# nbad, nsample) is the host's hypergeometric(N=ngood + nbad, K=ngood, n=nsample).
a, b = qvalea.Stream("FRY4X64", seed=1), qvalea.Stream("FRY4X64", seed=1)
counts = a.hypergeometric(20, 30, 10, size=5)
host = b.host_hypergeometric(50, 20, 10, size=5)
print("hypergeometric:", counts, "host form:", host)
assert counts.tolist() == host.astype(int).tolist()

# Parameters outside a distribution's domain are refused, as qvrand draw refuses them.
try:
    stream.host_bernoulli(1.5)
except ValueError as error:
    print("host_bernoulli(1.5):", error)
print("table:", stream.host_table([0.2, 0.5, 0.3], size=6))

# Every distribution of the module's table, with its qvrand name and its Stream method.
for name, method, standard, scaled in qvalea.distributions():
    print(f"  {name:<15} Stream.{method}({', '.join(parameter for parameter, _ in standard)})")
