"""Arrays of raw words (next64, next32, random_raw) are drawn in bulk: they hold the words one call
after another gives, in order, and leave the stream where those calls leave it, on 64-bit engines
(PCG64I's chains, MT64's regeneration) and 32-bit ones (random_raw widens next32)."""
import numpy as np
import pytest

import qvalea


@pytest.mark.parametrize("method", ["PCG64I", "MT64", "FRY4X64", "MT32", "PCG32I"])
@pytest.mark.parametrize("count", [1, 33, 5000])
def test_bulk_words_are_the_single_words(method, count):
    bulk, single = qvalea.Stream(method, seed=3), qvalea.Stream(method, seed=3)
    raw = qvalea.BitGenerator(method, seed=3)
    raw_single = qvalea.BitGenerator(method, seed=3)
    assert bulk.next64(count).tolist() == [int(single.next64()) for _ in range(count)]
    assert bulk.next32(count).tolist() == [int(single.next32()) for _ in range(count)]
    words = raw.random_raw(count)
    assert words.dtype == np.uint64
    assert words.tolist() == [int(raw_single.random_raw()) for _ in range(count)]
    assert bulk.next64() == single.next64() and raw.random_raw() == raw_single.random_raw()


@pytest.mark.parametrize("method", ["PCG64I", "MT32", "FRY2X32"])
@pytest.mark.parametrize("dtype", [np.float64, np.float32])
def test_arrays_of_random_are_the_single_values(method, dtype):
    bulk, single = qvalea.Stream(method, seed=4), qvalea.Stream(method, seed=4)
    values = bulk.random(3000, dtype=dtype)
    assert values.tolist() == [float(single.random(dtype=dtype)) for _ in range(3000)]
    assert bulk.next64() == single.next64()
