"""Every redraw and rejection loop ends: on a stream that repeats itself (SUBKEY64 without a key gives
its seed for ever) with RuntimeError naming the stream, and for every parameter where numpy's own would
loop for ever."""
import numpy as np
import pytest

import qvalea


def stuck(seed=5):
    return qvalea.Stream("SUBKEY64", seed=seed)


@pytest.mark.parametrize("call, what", [
    (lambda: stuck().integers(0, 10), "integers"),
    (lambda: stuck().integers(0, 10, size=100), "integers"),
    (lambda: stuck().integers([0, 0], [10, 7]), "integers"),
    (lambda: stuck().choice(10), "integers"),
    (lambda: stuck().choice(10, size=5, p=None), "integers"),
    (lambda: stuck(2**64 - 1).vonmises(0, 1), "vonmises"),
    (lambda: stuck(2**64 - 1).vonmises(0, 1, size=3), "vonmises"),
])
def test_a_stream_that_repeats_itself_ends_the_loop(call, what):
    with pytest.raises(RuntimeError, match=f"{what}: .*repeats itself.*|{what}: .*SUBKEY64.*repeats itself"):
        call()


@pytest.mark.parametrize("a", [1025.0, 1e300, 1 + 1e-15, 1 + 1e-10])
def test_zipf_ends_for_every_exponent(a):
    values = qvalea.Stream("FRY4X64", seed=1).zipf(a, size=100)
    assert values.min() >= 1
    if a >= 1025:
        assert (values == 1).all()


def test_logseries_and_integers_on_a_working_stream_are_unaffected():
    stream = qvalea.Stream("SUBKEY64", seed=5, key=997)
    assert stream.logseries(0.99, size=50).min() >= 1
    assert stream.integers(0, 3, size=1000).max() == 2
