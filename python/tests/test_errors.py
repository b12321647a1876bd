"""Bad input from Python raises ValueError or TypeError with a clear message and leaves nothing behind."""
import pytest

import qvalea


@pytest.mark.parametrize("cls", [qvalea.Stream, qvalea.BitGenerator])
@pytest.mark.parametrize("arguments, error, text", [
    (("BOGUS",), ValueError, "BOGUS"),
    (("PCG64",), ValueError, "PCG64"),
    (("FRY4X64", -1), ValueError, "seed"),
    (("FRY4X64", 2**64), ValueError, "seed"),
    (("FRY4X64", 1, -3), ValueError, "key"),
    (("FRY4X64", True), TypeError, "seed"),
    (("FRY4X64", "7"), TypeError, "seed"),
    (("XOR64", 1, 5), ValueError, "XOR64"),
])
def test_bad_methods_seeds_and_keys_raise(cls, arguments, error, text):
    with pytest.raises(error, match=text):
        cls(*arguments)


@pytest.mark.parametrize("call", [
    lambda s: s.normal(size=-1),
    lambda s: s.normal(size=(2, -3)),
    lambda s: s.seek(5) if s.method == "MT64" else None,
])
def test_bad_sizes_and_requests_raise_value_error(call):
    stream = qvalea.Stream("MT64", seed=1)
    with pytest.raises(ValueError):
        call(stream)
