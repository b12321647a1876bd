"""numpy's distributions on qvalea streams, in one table.

Every distribution ``Stream`` offers under a numpy name takes numpy's parameters (names, order,
defaults and meaning) and is computed by one of the module's samplers, with numpy's parameters mapped
onto the sampler's: ``hypergeometric(ngood, nbad, nsample)`` is the module's
``hypergeometric(N=ngood + nbad, K=ngood, n=nsample)``, ``negative_binomial(n, p)`` its
``negbinomial(p=p, r=n)``, and so on. So a numpy-named draw equals ``qvrand draw`` of the module's form
with the mapped parameters. The module's own forms keep names of their own: ``Stream.host_<name>`` with
qvrand's names and parameters (``host_hypergeometric(N, K, n)``, ``host_table(probabilities)``), which
return floats and give NaN (the missing value) for parameters outside their domain, as the host does.

    NUMPY_DISTRIBUTIONS["hypergeometric"]
    # {'name': 'hypergeometric', 'host': 'hypergeometric',
    #  'host_form': 'hypergeometric(N=ngood + nbad, K=ngood, n=nsample)',
    #  'parameters': [('ngood', None), ('nbad', None), ('nsample', None)], 'dtype': 'int64', ...}
"""
from . import _core

# numpy name -> {'name', 'host' (qvrand's name of the sampler), 'host_form' (the sampler's parameters
# in numpy's terms), 'parameters' ([(name, default or None for required)]), 'dtype' ('int64' for
# counts, else 'float64'), 'typed' (takes dtype= and out=), 'rejection' (numpy's own rejection method
# over the module's uniform and normal samplers rather than one sampler), 'summary'}. Stream composes
# numpy's multivariate distributions (dirichlet, multinomial, multivariate_normal,
# multivariate_hypergeometric) and the noncentral ones from these in Python.
NUMPY_DISTRIBUTIONS = {row["name"]: row for row in _core._numpy_names()}

# The module's distributions by qvrand's name -> the Stream method of their own form.
HOST_METHODS = {name: "host_" + name for name, _, _, _ in _core._distributions()}


def host_form(name):
    """The module's sampler behind numpy's distribution `name`, with the parameters mapped."""
    return NUMPY_DISTRIBUTIONS[name]["host_form"]


def parameters(name):
    """numpy's parameters of distribution `name` as (name, default) pairs, None for required ones."""
    return list(NUMPY_DISTRIBUTIONS[name]["parameters"])
