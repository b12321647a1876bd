"""numpy's vector distributions on qvalea.Stream: dirichlet and multinomial over the library's vector
rows, multivariate_normal and multivariate_hypergeometric composed as numpy composes them."""
import numbers
import warnings

import numpy as np

from . import _core
from ._permutations import shape_of


_ROWS = {row_name: index for index, row_name, _, vector in _core._host_table() if vector}


def dirichlet(self, alpha, size=None):
    """Dirichlet variates as numpy's Generator.dirichlet, by the library's dirichlet row: one vector
    per element of size (C order), as qvrand draw dirichlet gives them.

    Parameters
    ----------
    alpha : sequence of floats
    size : int or tuple of ints, optional

    Returns
    -------
    samples : ndarray of shape size + (len(alpha),)
    """
    alpha = np.asarray(alpha, dtype=np.float64)
    if alpha.ndim != 1 or alpha.size == 0:
        raise ValueError("alpha must be a one-dimensional sequence of at least one value")
    shape = shape_of(size)
    count = int(np.prod(shape, dtype=np.int64))
    return self._fill_vectors(_ROWS["dirichlet"], [], alpha, count).reshape(shape + alpha.shape)


def multinomial(self, n, pvals, size=None):
    """Multinomial counts as numpy's Generator.multinomial, by the library's multinomial row: one vector
    of counts per sample (C order). pvals may hold one row per sample (its last axis is the categories),
    broadcast against n and size, as numpy's takes them.

    Parameters
    ----------
    n : int or array_like of ints
    pvals : sequence of floats, or an array of them (last axis: the categories)
    size : int or tuple of ints, optional

    Returns
    -------
    samples : ndarray of int64, of shape size (or the broadcast shape) + (len(pvals),)
    """
    pvals = np.asarray(pvals, dtype=np.float64)
    if pvals.ndim == 0 or pvals.shape[-1] == 0:
        raise ValueError("pvals must have at least 1 dimension and a last axis of at least one value")
    counts = np.asarray(n)
    if counts.dtype.kind not in "iu" or np.any(counts < 0):
        raise ValueError("n must be whole numbers of at least 0")
    shape = shape_of(size) if size is not None else np.broadcast_shapes(counts.shape, pvals.shape[:-1])
    row = _ROWS["multinomial"]
    if counts.ndim == 0 and pvals.ndim == 1:  # one parameter set: every vector in one fill
        count = int(np.prod(shape, dtype=np.int64))
        return self._fill_vectors(row, [float(counts)], pvals, count).astype(np.int64).reshape(shape + pvals.shape)
    counts = np.broadcast_to(counts, shape)
    rows = np.broadcast_to(pvals, shape + pvals.shape[-1:])
    out = np.empty(shape + pvals.shape[-1:], dtype=np.int64)
    for index in np.ndindex(shape):
        out[index] = self._fill_vectors(row, [float(counts[index])], rows[index], 1)[0]
    return out


def multivariate_normal(self, mean, cov, size=None, check_valid="warn", tol=1e-8, *, method="svd"):
    """Multivariate normal variates as numpy's: mean + z @ factor for standard normals z of the module's
    normal sampler (C order), the factor of cov by method 'svd', 'eigh' or 'cholesky'; a cov that is
    not positive semidefinite warns, raises or passes by check_valid.

    Parameters
    ----------
    mean : 1-D array_like
    cov : 2-D array_like
    size : int or tuple of ints, optional
    check_valid : {'warn', 'raise', 'ignore'}, optional
    tol : float, optional
    method : {'svd', 'eigh', 'cholesky'}, optional

    Returns
    -------
    out : ndarray of shape size + (len(mean),)
    """
    mean, cov = np.asarray(mean, dtype=np.float64), np.asarray(cov, dtype=np.float64)
    if mean.ndim != 1 or cov.shape != (mean.size, mean.size):
        raise ValueError("mean must be one-dimensional and cov square of its length")
    if check_valid not in ("warn", "raise", "ignore"):
        raise ValueError("check_valid must equal 'warn', 'raise', or 'ignore'")
    if method == "cholesky":
        factor = np.linalg.cholesky(cov).T
    elif method == "eigh":
        values, vectors = np.linalg.eigh(cov)
        if check_valid != "ignore" and np.any(values < -tol):
            _not_semidefinite(check_valid)
        factor = (vectors * np.sqrt(np.abs(values))).T
    elif method == "svd":
        _, values, vh = np.linalg.svd(cov)
        if check_valid != "ignore" and not np.allclose(np.dot(vh.T * values, vh), cov, rtol=tol, atol=tol):
            _not_semidefinite(check_valid)
        factor = np.sqrt(values)[:, None] * vh
    else:
        raise ValueError("method must be one of {'eigh', 'svd', 'cholesky'}")
    z = self.standard_normal(size=shape_of(size) + mean.shape)
    return mean + z @ factor


def _not_semidefinite(check_valid):
    if check_valid == "raise":
        raise ValueError("covariance is not symmetric positive-semidefinite.")
    warnings.warn("covariance is not symmetric positive-semidefinite.", RuntimeWarning, stacklevel=3)


def multivariate_hypergeometric(self, colors, nsample, size=None, method="marginals"):
    """Multivariate hypergeometric counts as numpy's 'marginals' method over the module's
    hypergeometric sampler: for each sample (C order), color j gets hypergeometric(colors[j], the
    items of the later colors, what is left to draw). method='count' gives the same law by the same
    draws.

    Parameters
    ----------
    colors : sequence of ints
    nsample : int
    size : int or tuple of ints, optional
    method : {'marginals', 'count'}, optional

    Returns
    -------
    out : ndarray of int64, of shape size + (len(colors),)
    """
    colors = np.asarray(colors)
    if colors.ndim != 1 or colors.dtype.kind not in "iu" or np.any(colors < 0):
        raise ValueError("colors must be a one-dimensional sequence of whole numbers of at least 0")
    if method not in ("marginals", "count"):
        raise ValueError("method must be 'marginals' or 'count'")
    total = int(colors.sum())
    if isinstance(nsample, bool) or not isinstance(nsample, (numbers.Integral, np.integer)) or not 0 <= nsample <= total:
        raise ValueError(f"nsample must be a whole number from 0 to sum(colors) ({total})")
    shape = shape_of(size)
    out = np.zeros(shape + colors.shape, dtype=np.int64)
    for index in np.ndindex(shape):
        left, later = int(nsample), total
        for j, good in enumerate(colors.tolist()):
            if left == 0:
                break
            later -= good
            drawn = self.hypergeometric(good, later, left)
            out[index + (j,)] = drawn
            left -= drawn
    return out

