"""Bad input from Python raises ValueError or TypeError with a clear message and leaves nothing behind."""
import copy

import numpy as np
import pytest

import qvalea


@pytest.mark.parametrize("cls", [qvalea.Stream, qvalea.BitGenerator])
@pytest.mark.parametrize("arguments, error, text", [
    (("BOGUS",), ValueError, "^unknown method 'BOGUS'$"),
    (("PCG64",), ValueError, "^unknown method 'PCG64'; did you mean PCG64I"),
    (("FRY4X64", -1), ValueError, "^The seed -1 is not a whole number from 0 to 18446744073709551615 as method FRY4X64 needs.$"),
    (("FRY4X64", -2**64), ValueError, "^seed must be from 0 to 2\\*\\*64 - 1"),
    (("MT32", 0.5), TypeError, "^seed must be an int, not a float"),
    (("MT32", 5.0), TypeError, "never truncated"),
    (("MT32", np.array([3.7])), TypeError, "seed sequence must hold ints"),
    (("MT32", np.float64(3)), TypeError, "float"),
    (("FRY4X64", 2**64), ValueError, "^seed must be from 0 to 2\\*\\*64 - 1"),
    (("FRY4X64", 1, -3), ValueError, "^The key -3 is not valid: it must be a whole number from 0 to"),
    (("FRY4X64", True), TypeError, "seed"),
    (("FRY4X64", "7"), TypeError, "seed"),
    (("MTHYBRID", 2**32), ValueError, "^The seed 4294967296 is not a whole number from 0 to 4294967295 as method MTHYBRID needs"),
    (("MTHYBRID", 1, 2.0), TypeError, "^key must be an int, not a float"),
    (("XOR64", 1, 5), ValueError, "^The key 5 is ignored: method XOR64 takes no key.$"),
    (("PCG64I", 1, 2**21), ValueError, "^The key 2097152 exceeds the limit 1048575 of method PCG64I.$"),
    (("RDRAND", 5), ValueError, "^The seed 5 is refused: method RDRAND takes no seed.$"),
    (("MT32", 1, None, -1), ValueError, "^key_offset must be from 0 to 2\\*\\*64 - 1, not -1$"),
    (("FRY4X64", 1, None, 2**64), ValueError, "^key_offset must be from 0 to 2"),
    (("MT32", 1, None, 2**32), ValueError, "^The key offset 4294967296 exceeds the limit 4294967295 of method MT32.$"),
    (("MT32", 1, None, 1.0), TypeError, "^key_offset must be an int, not float$"),
])
def test_bad_methods_seeds_and_keys_raise(cls, arguments, error, text):
    with pytest.raises(error, match=text):
        cls(*arguments)


@pytest.mark.parametrize("call, error, text", [
    (lambda s: s.normal(size=-1), ValueError, "size"),
    (lambda s: s.normal(size=(2, -3)), ValueError, "size"),
    (lambda s: s.seek(5), AttributeError, "MT64 has no seek"),
    (lambda s: qvalea.Stream("FRY4X64", 1).seek("x"), TypeError, "position must be an int"),
    (lambda s: s.spawn(-1), ValueError, "spawn"),
    (lambda s: s.normal(0, 1, 3, 4), TypeError, "normal\\(\\) takes at most 3 arguments"),
    (lambda s: s.normal(sd=1.0), TypeError, "unexpected keyword argument 'sd'"),
    (lambda s: s.gamma(), TypeError, "missing required argument 'shape'"),
    (lambda s: s.normal(0.0, scale=1.0, loc=2.0), TypeError, "multiple values"),
    (lambda s: s.gamma("x"), ValueError, ""),
    (lambda s: s.normal(0.0, -1.0), ValueError, "normal: scale must be finite and at least 0, not -1"),
    (lambda s: s.normal(0.0, [1.0, -1.0]), ValueError, "normal: scale"),
    (lambda s: s.normal([0.0, 1.0], 1.0, size=3), ValueError, "broadcast"),
    (lambda s: s.uniform(2.0, 1.0), ValueError, "uniform: high"),
    (lambda s: s.binomial(2.5, 0.5), ValueError, "binomial: n must be a whole number"),
    (lambda s: s.binomial(2**40, 0.5), ValueError, "binomial: n must be a whole number from 0 to 2147483647"),
    (lambda s: s.binomial(10, float("nan")), ValueError, "binomial: p"),
    (lambda s: s.poisson(10**400), OverflowError, ""),
    (lambda s: s.hypergeometric(3, 2, 6), ValueError, "hypergeometric: nsample"),
    (lambda s: s.negative_binomial(0, 0.5), ValueError, "negative_binomial: n"),
    (lambda s: s.poisson(-1), ValueError, "poisson: lam"),
    (lambda s: s.geometric(0), ValueError, "geometric: p"),
    (lambda s: s.standard_t(0.05), ValueError, "standard_t: df must be at least 0.1"),
    (lambda s: s.triangular(0, 2, 1), ValueError, "triangular: right"),
    (lambda s: s.weibull(-1), ValueError, "weibull: a"),
    (lambda s: s.standard_normal(dtype="int32"), TypeError, "unsupported dtype"),
    (lambda s: s.standard_normal(out=np.zeros(3, np.float32)), TypeError, "out has dtype float32"),
    (lambda s: s.standard_normal(size=4, out=np.zeros(3)), ValueError, "size must match out.shape"),
    (lambda s: s.random(out=np.zeros((3, 2))[:, 0]), ValueError, "contiguous"),
    (lambda s: s.integers(5, 5), ValueError, "low must be below high"),
    (lambda s: s.integers(0, 300, dtype=np.uint8), ValueError, "high is out of bounds for uint8"),
    (lambda s: s.integers(-1, 3, dtype=np.uint16), ValueError, "low is out of bounds for uint16"),
    (lambda s: s.integers(0.5, 3), TypeError, "low must hold integers"),
    (lambda s: s.integers(0, 3, dtype=np.float64), TypeError, "unsupported dtype"),
    (lambda s: s.choice(0, 3), ValueError, "empty"),
    (lambda s: s.choice(3, 4, replace=False), ValueError, "larger sample"),
    (lambda s: s.choice(3, p=[0.5, 0.6, 0.1]), ValueError, "sum to 1"),
    (lambda s: s.choice(3, p=[0.5, 0.5]), ValueError, "same size"),
    (lambda s: s.choice(3, p=[[0.5, 0.5, 0.0]]), ValueError, "1-dimensional"),
    (lambda s: s.choice(3, p=[np.nan, 0.5, 0.5]), ValueError, "NaN"),
    (lambda s: s.choice(3, p=[-0.5, 1.0, 0.5]), ValueError, "non-negative"),
    (lambda s: s.choice(5, size=-1, replace=False), ValueError, "negative dimensions"),
    (lambda s: s.normal(0.0, -0.0), ValueError, "normal: scale"),
    (lambda s: s.choice(3, 2, replace=False, p=[1.0, 0.0, 0.0]), ValueError, "non-zero"),
    (lambda s: s.shuffle(np.zeros((2, 2)), axis=2), np.AxisError, ""),
    (lambda s: s.bytes(-1), ValueError, "length"),
    (lambda s: s.bytes("x"), TypeError, "length must be an int"),
    (lambda s: s.normal(size="x"), TypeError, "size must be an int or a tuple"),
    (lambda s: s.normal(size=(2, "x")), TypeError, "size must be an int"),
    (lambda s: s.advance(5), AttributeError, "MT64 has no advance"),
    (lambda s: qvalea.Stream("PCG64I", 1).advance(-1), ValueError, "delta must be from 0"),
    (lambda s: s.randperk([1, 2, 3], "x"), TypeError, "randperk: k must be a number"),
    (lambda s: qvalea.Stream("MT64", 1, key_offset="x"), TypeError, "key_offset must be an int"),
    (lambda s: s.host_table([]), ValueError, "table: probabilities must be"),
    (lambda s: s.host_normal(1.0, 2.0, 3.0), TypeError, "normal\\(\\) takes another number of parameters, not 3"),
])
def test_bad_sizes_parameters_and_requests_raise(call, error, text):
    stream = qvalea.Stream("MT64", seed=1)
    with pytest.raises(error, match=text):
        call(stream)


def _forged(method="MT64", stream=None, fields=None, **entries):
    """The state of a fresh stream of the method with its saved stream, its fields or its entries
    altered."""
    state = qvalea.Stream(method, seed=1).state
    if stream is not None:
        state["stream"] = stream(state["stream"])
    if fields is not None:
        state["state"] = fields(state["state"])
        state.pop("stream")
    state.update(entries)
    return state


def _flip_byte(hex_text, at=80):
    return hex_text[:at] + ("11" if hex_text[at:at + 2] == "00" else "00") + hex_text[at + 2:]


@pytest.mark.parametrize("state", [
    None,
    {"bit_generator": "MT64"},
    {"bit_generator": "MT64", "state": "text"},
    _forged("FRY4X64"),
    _forged(bit_generator="FRY4X64"),
    _forged(stream=lambda text: "00ff"),
    _forged(stream=lambda text: text + "zz"),
    _forged(stream=lambda text: text[:-6]),
    _forged(stream=_flip_byte),
    _forged(stream=lambda text: qvalea.Stream("MT64", seed=2).state["stream"]),
    _forged(fields=lambda fields: {**fields, "index": 10**6}),
    _forged(fields=lambda fields: {**fields, "mt": fields["mt"][:-1]}),
    _forged(fields=lambda fields: {**fields, "mt": [2**64] + fields["mt"][1:]}),
    _forged(fields=lambda fields: {"mt": fields["mt"]}),
    _forged(fields=lambda fields: {**fields, "extra": 1}),
    _forged(children=-1),
    _forged(key_offset=2**64),
])
def test_bad_states_are_refused_and_change_nothing(state):
    stream = qvalea.Stream("MT64", seed=3)
    before = stream.state
    with pytest.raises(TypeError if state is None else ValueError):  # not a dict: TypeError, as numpy's
        stream.state = state
    assert stream.state == before


@pytest.mark.parametrize("use", [
    lambda s: s.normal(),
    lambda s: s.random_raw(3),
    lambda s: s.integers(5),
    lambda s: s.state,
    lambda s: s.randperm([1, 2, 3]),
    lambda s: copy.copy(s),
])
def test_a_stream_whose_init_never_ran_is_refused(use):
    stream = qvalea.Stream.__new__(qvalea.Stream)
    with pytest.raises((TypeError, AttributeError)):
        use(stream)
