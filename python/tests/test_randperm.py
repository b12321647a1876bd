"""Stream.randperm and Stream.randperk give the permutation RANDPERM and RANDPERK give (through the
loaded module, by qvrand) for the same method, seed, key offset and values; in place, for numeric and
character arrays and lists."""
import math

import numpy as np
import pytest

import qvalea
from conftest import REPRODUCIBLE, run_qvrand

WORDS = ["apple", "pear", "fig", "plum", "kiwi", "lime", "date", "yuzu", "sloe", "quince", "nut"]


def qvrand_permutation(command, method, seed, values, key_offset=0, calls=1, k=None):
    """The values after each call, as lists of texts."""
    arguments = [command, "--method", method, "--seed", seed, "--key-offset", key_offset, "--calls", calls]
    lines = run_qvrand(*arguments, *([k] if k is not None else []), *values)
    return [line.split(" ") for line in lines]


@pytest.mark.parametrize("engine", REPRODUCIBLE)
@pytest.mark.parametrize("seed, key_offset", [(20240601, 0), (5, 9), (3000000000, 1)])
def test_randperm_equals_the_routine(engine, seed, key_offset):
    numbers = [str(value) for value in range(1, 31)]
    expected = qvrand_permutation("randperm", engine, seed, numbers, key_offset, calls=2)

    # The routine ignores a key offset a method cannot take; a strict Python stream refuses it.
    takes_offset = qvalea._method_info(engine)["max_key"] > 0
    stream = qvalea.Stream(engine, seed=seed, key_offset=key_offset if takes_offset else 0)
    values = np.arange(1, 31, dtype=np.float64)
    for line in expected:
        stream.randperm(values)
        assert [f"{value:g}" for value in values] == line


@pytest.mark.parametrize("engine", ["MTHYBRID", "FRY4X64", "PCG32I"])
@pytest.mark.parametrize("k", [1, 3, 11])
def test_randperk_equals_the_routine(engine, k):
    expected = qvrand_permutation("randperk", engine, 77, WORDS, k=k, calls=2)
    stream = qvalea.Stream(engine, seed=77)
    values = list(WORDS)
    for line in expected:
        stream.randperk(values, k)
        assert values == line


@pytest.mark.parametrize("make", [
    lambda: np.array(WORDS),                        # fixed-length unicode
    lambda: np.array([w.encode() for w in WORDS]),  # fixed-length bytes
    lambda: np.array(WORDS, dtype=object),
    lambda: list(WORDS),
], ids=["unicode", "bytes", "object", "list"])
def test_character_values_get_the_same_permutation(make):
    expected = qvrand_permutation("randperm", "MTHYBRID", 5, WORDS)[0]
    values = make()
    qvalea.Stream(seed=5).randperm(values)
    as_text = [value.decode() if isinstance(value, bytes) else str(value) for value in values]
    assert as_text == expected


def test_strided_and_integer_arrays_permute_their_elements():
    numbers = np.arange(40, dtype=np.int32)
    strided = np.arange(80, dtype=np.int64)[::2].copy() // 2
    view = np.arange(80, dtype=np.int64)
    qvalea.Stream("FRY4X64", seed=3).randperm(numbers)
    qvalea.Stream("FRY4X64", seed=3).randperm(view[::2])
    np.testing.assert_array_equal(view[::2] // 2, numbers)
    np.testing.assert_array_equal(view[1::2], np.arange(1, 80, 2))  # untouched
    assert sorted(strided) == list(range(40))


def test_large_arrays_match_small_arrays_permutation_rule():
    """Large arrays are shuffled without the GIL; the permutation is that of a list of the same size."""
    size = 100_000
    array = np.arange(size)
    values = list(range(size))
    qvalea.Stream("XOR128", seed=11).randperm(array)
    qvalea.Stream("XOR128", seed=11).randperm(values)
    np.testing.assert_array_equal(array, values)


@pytest.mark.parametrize("values, k, error", [
    (np.arange(5.0), 0, ValueError),
    (np.arange(5.0), 6, ValueError),
    (np.arange(5.0), float("nan"), ValueError),
    (np.zeros((2, 3)), None, ValueError),
    (np.arange(5.0)[::1].view(), None, None),
    ((1, 2, 3), None, TypeError),
    ("abc", None, TypeError),
])
def test_bad_values_and_k_raise(values, k, error):
    stream = qvalea.Stream("FRY4X64", seed=1)
    call = (lambda: stream.randperm(values)) if k is None else (lambda: stream.randperk(values, k))
    if error is None:
        call()
    else:
        with pytest.raises(error):
            call()


def test_read_only_arrays_are_refused_unchanged():
    values = np.arange(6.0)
    values.flags.writeable = False
    with pytest.raises(ValueError, match="writeable"):
        qvalea.Stream(seed=1).randperm(values)
    np.testing.assert_array_equal(values, np.arange(6.0))


def first_values_by_the_rule(stream, n, k):
    """RANDPERK's first k values of 0 .. n - 1 from the stream's uniforms, written out: exchange i swaps
    position i with i + trunc(u * (n - i)), kept below n."""
    held, first = {}, []
    for i in range(k):
        j = i + min(max(math.trunc(stream.host_uniform() * float(n - i)), 0), n - i - 1)
        first.append(held.get(j, j))
        held[j] = held.get(i, i)
    return first


@pytest.mark.parametrize("n, k", [(1, 1), (10, 3), (10, 10), (10**6, 1000), (5000, 4999), (2**40, 50),
                                  (2**62, 20)])
def test_choice_without_replacement_takes_randperks_first_values_in_o_of_k(n, k):
    stream = qvalea.Stream("PCG64I", seed=21)
    picks = stream.choice(n, size=k, replace=False)
    if n <= 10**6:
        values = np.arange(n)
        reference = qvalea.Stream("PCG64I", seed=21)
        reference.randperk(values, k)
        np.testing.assert_array_equal(picks, values[:k])
        assert stream.next64() == reference.next64()
    else:  # ranges past the routine's 32-bit counts keep the rule
        assert picks.tolist() == first_values_by_the_rule(qvalea.Stream("PCG64I", seed=21), n, k)
    assert len(set(picks.tolist())) == k and 0 <= picks.min() and picks.max() < n
