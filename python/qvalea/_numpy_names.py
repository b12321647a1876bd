"""numpy's distributions on qvalea streams, in one table.

Every distribution ``Stream`` offers under a numpy name takes numpy's parameters (names, order,
defaults and meaning) and is a row of the library's distribution table (``qvalea/distributions.hpp``),
the row qvrand draws and the C++ library calls: so a numpy-named draw equals ``qvrand draw`` of that
row. The module's own forms keep names of their own: ``Stream.host_<name>`` with
qvrand's names and parameters (``host_hypergeometric(N, K, n)``, ``host_table(probabilities)``), which
return floats and raise ValueError for parameters outside their domain, as qvrand refuses them.

    NUMPY_DISTRIBUTIONS["hypergeometric"]
    # {'name': 'hypergeometric', 'host': 'numpy_hypergeometric', 'row': 25,
    #  'parameters': [('ngood', None), ('nbad', None), ('nsample', None)], 'dtype': 'int64', ...}
"""
from . import _core

# numpy name -> {'name', 'host' (qvrand's name of the table row), 'row' (its index in the library's
# distribution table), 'parameters' ([(name, default or None for required)]), 'dtype' ('int64' for counts,
# else 'float64'), 'typed' (takes dtype= and out=), 'summary'}: every numpy method the table has a row
# for, but the vector ones (dirichlet and multinomial), which Stream composes over their rows.
NUMPY_DISTRIBUTIONS = {row["name"]: dict(row, host_form=row["host"]) for row in _core._numpy_names()}

# The library's distribution table by qvrand's name -> the Stream method of its own form.
HOST_METHODS = {name: "host_" + name for _, name, _, _ in _core._host_table()}


def host_form(name):
    """qvrand's name of the table row behind numpy's distribution `name`."""
    return NUMPY_DISTRIBUTIONS[name]["host"]


def parameters(name):
    """numpy's parameters of distribution `name` as (name, default) pairs, None for required ones."""
    return list(NUMPY_DISTRIBUTIONS[name]["parameters"])
