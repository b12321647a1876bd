"""numpy's multivariate and noncentral distributions on qvalea.Stream, composed as numpy composes
them over the module's samplers."""
import numbers
import warnings

import numpy as np

from ._permutations import shape_of


def dirichlet(self, alpha, size=None):
    """Dirichlet variates as numpy's Generator.dirichlet: one standard_gamma(alpha_i) per component (in C
    order of the result) by the module's gamma sampler, each row divided by its sum."""
    alpha = np.asarray(alpha, dtype=np.float64)
    if alpha.ndim != 1 or alpha.size == 0:
        raise ValueError("alpha must be a one-dimensional sequence of at least one value")
    if not np.all(alpha > 0) or not np.all(np.isfinite(alpha)):
        raise ValueError("alpha must be finite and above 0")
    gammas = self.standard_gamma(np.broadcast_to(alpha, shape_of(size) + alpha.shape))
    sums = gammas.sum(axis=-1, keepdims=True)
    if np.any(sums == 0):
        raise ValueError("the gamma variates of a row were all 0 (alpha too small for this method)")
    return gammas / sums


def multinomial(self, n, pvals, size=None):
    """Multinomial counts as numpy's Generator.multinomial: for each sample (C order) the count of
    category j is binomial(what is left, pvals[j] / the probability left) by the module's binomial
    sampler, the last category taking the rest. pvals may hold one row per sample (its last axis is
    the categories), broadcast against n and size."""
    pvals = np.asarray(pvals, dtype=np.float64)
    if pvals.ndim == 0 or pvals.shape[-1] == 0:
        raise ValueError("pvals must have at least 1 dimension and a last axis of at least one value")
    if not np.all((pvals >= 0) & (pvals <= 1)):
        raise ValueError("pvals must be from 0 to 1")
    if np.any(pvals[..., :-1].sum(axis=-1) > 1.0 + 1e-12):
        raise ValueError("sum(pvals[:-1]) > 1.0")
    counts = np.asarray(n)
    if counts.dtype.kind not in "iu" or np.any(counts < 0):
        raise ValueError("n must be whole numbers of at least 0")
    shape = shape_of(size) if size is not None else np.broadcast_shapes(counts.shape, pvals.shape[:-1])
    counts = np.broadcast_to(counts, shape)
    rows = np.broadcast_to(pvals, shape + pvals.shape[-1:])
    return self._multinomial_rows(np.ascontiguousarray(counts, dtype=np.int64),
                                  np.ascontiguousarray(rows, dtype=np.float64))


def noncentral_chisquare(self, df, nonc, size=None):
    """Noncentral chi-square variates by numpy's rule over the module's samplers: chisquare(df) for
    nonc 0; chisquare(df - 1) + normal(sqrt(nonc), 1)**2 for df above 1; else chisquare(df + 2 *
    poisson(nonc / 2)). The three groups are drawn one after another, each in C order."""
    df, nonc = (np.asarray(value, dtype=np.float64) for value in (df, nonc))
    if not np.all(df > 0) or not np.all(np.isfinite(df)):
        raise ValueError("noncentral_chisquare: df must be finite and above 0")
    if not np.all(nonc >= 0) or not np.all(np.isfinite(nonc)):
        raise ValueError("noncentral_chisquare: nonc must be finite and at least 0")
    shape = shape_of(size) if size is not None else np.broadcast_shapes(df.shape, nonc.shape)
    df, nonc = (np.broadcast_to(value, shape) for value in (df, nonc))
    out = np.empty(shape)
    central = nonc == 0
    shifted = ~central & (df > 1)
    mixed = ~central & ~shifted
    if central.any():
        out[central] = self.chisquare(df[central])
    if shifted.any():
        out[shifted] = self.chisquare(df[shifted] - 1) + self.normal(np.sqrt(nonc[shifted])) ** 2
    if mixed.any():
        out[mixed] = self.chisquare(df[mixed] + 2 * self.poisson(nonc[mixed] / 2))
    return out if out.ndim else float(out)


def noncentral_f(self, dfnum, dfden, nonc, size=None):
    """Noncentral F variates by numpy's rule: noncentral_chisquare(dfnum, nonc) * dfden over
    chisquare(dfden) * dfnum, every parameter broadcast against the others and size."""
    dfnum, dfden, nonc = (np.asarray(value, dtype=np.float64) for value in (dfnum, dfden, nonc))
    if not np.all(dfden > 0) or not np.all(np.isfinite(dfden)):
        raise ValueError("noncentral_f: dfden must be finite and above 0")
    shape = shape_of(size) if size is not None else np.broadcast_shapes(dfnum.shape, dfden.shape, nonc.shape)
    dfnum, dfden, nonc = (np.broadcast_to(value, shape) for value in (dfnum, dfden, nonc))
    numerator = np.asarray(self.noncentral_chisquare(dfnum, nonc, size=shape if shape else None))
    denominator = np.asarray(self.chisquare(dfden, size=shape if shape else None))
    value = numerator * dfden / (denominator * dfnum)
    return value if value.ndim else float(value)


def multivariate_normal(self, mean, cov, size=None, check_valid="warn", tol=1e-8, *, method="svd"):
    """Multivariate normal variates as numpy's: mean + z @ factor for standard normals z of the module's
    normal sampler (C order), the factor of cov by method 'svd', 'eigh' or 'cholesky'; a cov that is
    not positive semidefinite warns, raises or passes by check_valid."""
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
    draws."""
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

