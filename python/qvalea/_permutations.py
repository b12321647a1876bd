"""numpy's shuffle, permutation, permuted and choice on qvalea.Stream, through RANDPERM's and
RANDPERK's exchanges."""
import numbers

import numpy as np


def _normalized_axis(axis, ndim):
    if isinstance(axis, bool) or not isinstance(axis, (numbers.Integral, np.integer)) or not -ndim <= axis < ndim:
        raise np.AxisError(axis, ndim)
    return int(axis) % ndim


def shape_of(size):
    """size= as a shape tuple; ValueError for a negative extent, as numpy refuses one."""
    if size is None:
        return ()
    shape = tuple(int(extent) for extent in size) if np.iterable(size) else (int(size),)
    if any(extent < 0 for extent in shape):
        raise ValueError("negative dimensions are not allowed")
    return shape


def _permutation_order(stream, n):
    """The order RANDPERM's exchanges give 0 .. n - 1."""
    order = np.arange(n, dtype=np.int64)
    stream.randperm(order)
    return order


def shuffle(self, x, axis=0):
    """Shuffles x in place along the axis by RANDPERM's exchanges (a list, or any numpy array; a
    masked array's mask moves with its values), as numpy's Generator.shuffle.

    Parameters
    ----------
    x : ndarray or list
        Shuffled in place.
    axis : int, optional

    Returns
    -------
    None
    """
    if isinstance(x, list):
        if axis not in (0, -1):
            raise np.AxisError(axis, 1)
        self.randperm(x)
        return
    if not isinstance(x, np.ndarray):
        raise TypeError(f"shuffle takes a numpy array or a list, not {type(x).__name__}")
    if x.ndim == 0:
        raise TypeError("shuffle needs an array of at least one dimension")
    axis = _normalized_axis(axis, x.ndim)
    if x.ndim == 1:
        self.randperm(x)
        return
    x[...] = np.take(x, _permutation_order(self, x.shape[axis]), axis=axis)


def permutation(self, x, axis=0):
    """A shuffled copy of x along the axis, or of arange(x) for an int, as numpy's permutation.

    Parameters
    ----------
    x : int or array_like
    axis : int, optional

    Returns
    -------
    out : ndarray
    """
    if isinstance(x, (numbers.Integral, np.integer)) and not isinstance(x, bool):
        return _permutation_order(self, int(x))
    array = np.array(x, copy=True, subok=True)
    if array.ndim == 0:
        raise np.AxisError("x must be an integer or at least 1-dimensional")
    self.shuffle(array, axis=axis)
    return array


def permuted(self, x, axis=None, out=None):
    """Each slice along the axis shuffled independently (the flattened array for axis=None), in C
    order of the slices, into a copy or into out; as numpy's permuted. A masked array's mask moves
    with its values.

    Parameters
    ----------
    x : array_like
    axis : int, optional
    out : ndarray, optional

    Returns
    -------
    out : ndarray
    """
    if np.ma.isMaskedArray(x):
        return _permuted_masked(self, x, axis, out)
    array = np.asarray(x)
    if out is None:
        out = array.copy(order="K")
    else:
        if not isinstance(out, np.ndarray) or out.shape != array.shape:
            raise ValueError("out must be a numpy array of the shape of x")
        np.copyto(out, array, casting="safe")
    if axis is None:
        flat = out.reshape(-1) if out.flags.c_contiguous else out.ravel()
        self.randperm(flat)
        if not np.shares_memory(flat, out):
            out[...] = flat.reshape(out.shape)
        return out
    axis = _normalized_axis(axis, out.ndim)
    moved = np.moveaxis(out, axis, -1)
    for index in np.ndindex(moved.shape[:-1]):
        self.randperm(moved[index])
    return out


def _permuted_masked(self, x, axis, out):
    """permuted of a masked array: values and mask of each slice take the slice's one order, the
    exchanges RANDPERM makes on the slice."""
    if out is not None:
        raise TypeError("permuted of a masked array takes no out")
    data, mask = np.array(x.data, copy=True), np.ma.getmaskarray(x).copy()
    if axis is None:
        flat_data, flat_mask = data.reshape(1, -1), mask.reshape(1, -1)
    else:
        axis = _normalized_axis(axis, data.ndim)
        flat_data, flat_mask = np.moveaxis(data, axis, -1), np.moveaxis(mask, axis, -1)
    for index in np.ndindex(flat_data.shape[:-1]):
        order = _permutation_order(self, flat_data.shape[-1])
        flat_data[index], flat_mask[index] = flat_data[index][order], flat_mask[index][order]
    return np.ma.MaskedArray(data, mask=mask, fill_value=x.fill_value)


def _probabilities(p, n):
    """p as numpy's choice checks it: one dimension of n finite non-negative values summing to 1 within
    sqrt of the epsilon of p's own float type (float32 weights are held to float32's)."""
    given = np.asarray(p)
    tolerance = np.sqrt(np.finfo(np.float64).eps)
    if np.issubdtype(given.dtype, np.floating):
        tolerance = max(tolerance, np.sqrt(np.finfo(given.dtype).eps))
    weights = np.asarray(given, dtype=np.float64)
    if weights.ndim != 1:
        raise ValueError("p must be 1-dimensional")
    if weights.size != n:
        raise ValueError("a and p must have same size")
    total = weights.sum()
    if np.isnan(total):
        raise ValueError("probabilities contain NaN")
    if np.any(weights < 0):
        raise ValueError("probabilities are not non-negative")
    if abs(total - 1) > tolerance:
        raise ValueError("probabilities do not sum to 1")
    return weights


def choice(self, a, size=None, replace=True, p=None, axis=0, shuffle=True):
    """Values drawn from a (or from arange(a) for an int), as numpy's Generator.choice.

    With replacement by ``integers(0, n)`` or, with p, by the cumulative probabilities over
    ``random()``; without replacement the first values of RANDPERK's k-permutation of 0 .. n - 1 (the
    k exchanges touch at most 2k positions, so it takes O(k) time and memory), or, with p, one weighted
    draw after another.

    Parameters
    ----------
    a : int or array_like
    size : int or tuple of ints, optional
    replace : bool, optional
    p : array_like of floats, optional
    axis : int, optional
    shuffle : bool, optional
        Without replacement the values are in the order RANDPERK gives them either way.

    Returns
    -------
    samples : single item or ndarray

    Examples
    --------
    >>> import qvalea
    >>> qvalea.Stream("FRY4X64", seed=7).choice(10, size=3, replace=False).shape
    (3,)
    """
    if isinstance(a, (numbers.Integral, np.integer)) and not isinstance(a, (bool, np.bool_)):
        population, n = None, int(a)
        if n < 0:
            raise ValueError("a must be a positive integer unless no samples are taken")
    else:
        population = np.array(a, copy=False)
        if population.ndim == 0:
            raise ValueError("a must be a sequence or an integer, not a 0-d array")
        axis = _normalized_axis(axis, population.ndim)
        n = population.shape[axis]
    shape = shape_of(size)
    count = int(np.prod(shape, dtype=np.int64))
    if n == 0 and count > 0:
        raise ValueError("a cannot be empty unless no samples are taken")
    weights = None if p is None else _probabilities(p, n)
    if replace:
        if weights is None:
            picks = self.integers(0, max(n, 1), size=count)
        else:
            cdf = np.cumsum(weights)
            cdf /= cdf[-1]
            picks = np.minimum(np.searchsorted(cdf, self.random(count), side="right"), n - 1)
    else:
        if count > n:
            raise ValueError("Cannot take a larger sample than population when replace is False")
        if weights is None:
            picks = self._k_permutation(n, count)
        else:
            if np.count_nonzero(weights) < count:
                raise ValueError("Fewer non-zero entries in p than size")
            picks = np.empty(count, dtype=np.int64)
            left = weights.copy()
            for i in range(count):
                cdf = np.cumsum(left)
                picks[i] = min(int(np.searchsorted(cdf, self.random() * cdf[-1], side="right")), n - 1)
                left[picks[i]] = 0
    picks = picks.reshape(shape)
    if population is None:
        return int(picks[()]) if size is None else picks
    if size is None and population.ndim == 1:
        return population[picks[()]]
    return np.take(population, picks, axis=axis)
