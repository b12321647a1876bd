"""Bad input from Python raises ValueError or TypeError with a clear message and leaves nothing behind."""
import copy

import pytest

import qvalea


@pytest.mark.parametrize("cls", [qvalea.Stream, qvalea.BitGenerator])
@pytest.mark.parametrize("arguments, error, text", [
    (("BOGUS",), ValueError, "^unknown method 'BOGUS'$"),
    (("PCG64",), ValueError, "^unknown method 'PCG64'; did you mean PCG64I"),
    (("FRY4X64", -1), ValueError, "^The seed -1 is not a whole number from 0 to 18446744073709551615 as method FRY4X64 needs.$"),
    (("FRY4X64", -2**64), ValueError, "^seed must be from 0 to 2\\*\\*64 - 1"),
    (("MT32", 0.5), ValueError, "^The seed 0.5 is not a whole number from 0 to 4294967295 as method MT32 needs.$"),
    (("FRY4X64", 2**64), ValueError, "^seed must be from 0 to 2\\*\\*64 - 1"),
    (("FRY4X64", 1, -3), ValueError, "^The key -3 is not valid: it must be a whole number from 0 to"),
    (("FRY4X64", True), TypeError, "seed"),
    (("FRY4X64", "7"), TypeError, "seed"),
    (("MTHYBRID", 2**32), ValueError, "^The seed 4294967296 is not a whole number from 0 to 4294967295 as method MTHYBRID needs"),
    (("MTHYBRID", 1.5), ValueError, "^The seed 1.5 is not a whole number"),
    (("XOR64", 1, 5), ValueError, "^The key 5 is ignored: method XOR64 takes no key.$"),
    (("PCG64I", 1, 2**21), ValueError, "^The key 2097152 exceeds the limit 1048575 of method PCG64I.$"),
    (("RDRAND", 5), ValueError, "^The seed 5 is refused: method RDRAND takes no seed.$"),
])
def test_bad_methods_seeds_and_keys_raise(cls, arguments, error, text):
    with pytest.raises(error, match=text):
        cls(*arguments)


@pytest.mark.parametrize("call, error, text", [
    (lambda s: s.normal(size=-1), ValueError, "size"),
    (lambda s: s.normal(size=(2, -3)), ValueError, "size"),
    (lambda s: s.seek(5), ValueError, "MT64 cannot seek"),
    (lambda s: s.normal(1.0), TypeError, "normal\\(\\) takes 0 or 2 parameters, not 1"),
    (lambda s: s.normal(0.0, -1.0), ValueError, "normal: sd"),
    (lambda s: s.uniform(2.0, 1.0), ValueError, "uniform"),
    (lambda s: s.integers(5, 5), ValueError, "low < high"),
    (lambda s: s.binomial(2.5, 0.5), ValueError, "binomial: n must be a whole number"),
    (lambda s: s.binomial(2**40, 0.5), ValueError, "binomial: n must be a whole number within 32 bits"),
    (lambda s: s.table([]), ValueError, "table: probabilities"),
    (lambda s: s.gamma("x"), TypeError, ""),
    (lambda s: s.gamma(1.0, shape=2.0), TypeError, "gamma"),
])
def test_bad_sizes_parameters_and_requests_raise(call, error, text):
    stream = qvalea.Stream("MT64", seed=1)
    with pytest.raises(error, match=text):
        call(stream)


@pytest.mark.parametrize("state", [
    None,
    {"method": "FRY4X64"},
    {"method": "FRY4X64", "state": "text"},
    {"method": "FRY4X64", "state": b"short"},
    {"method": "MT64", "state": qvalea.Stream("FRY4X64", seed=1).state["state"]},
    {"method": "FRY4X64", "state": qvalea.Stream("FRY4X64", seed=1).state["state"][:-3]},
    {"method": "FRY4X64", "state": qvalea.Stream("FRY4X64", seed=1).state["state"][:40] + b"\xff"
     + qvalea.Stream("FRY4X64", seed=1).state["state"][41:]},
])
def test_bad_states_are_refused_and_change_nothing(state):
    stream = qvalea.Stream("MT64", seed=3)
    before = stream.state
    with pytest.raises(ValueError):
        stream.state = state
    assert stream.state == before


@pytest.mark.parametrize("use", [
    lambda s: s.normal(),
    lambda s: s.random_raw(3),
    lambda s: s.method,
    lambda s: s.capsule,
    lambda s: s.state,
    lambda s: s.randperm([1, 2, 3]),
    lambda s: copy.copy(s),
])
def test_a_stream_whose_init_never_ran_is_refused(use):
    stream = qvalea.Stream.__new__(qvalea.Stream)
    with pytest.raises(TypeError, match="__init__ was not called"):
        use(stream)
