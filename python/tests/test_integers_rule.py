"""Stream.integers draws by qvalea::Stream::integers's rule, whatever path a call takes (one number,
one range for an array, a range per element): a next64 word w gives low + w mod width, words below
2**64 mod width are drawn again, and the stream ends where those draws leave it."""
import numpy as np
import pytest

import qvalea


def by_the_rule(stream, low, width, count):
    values = []
    for _ in range(count):
        word = int(stream.next64())
        if width:
            while word < (2**64 - width) % width:
                word = int(stream.next64())
        values.append(low + (word % width if width else word))
    return values


@pytest.mark.parametrize("method", ["PCG64I", "MT32", "FRY2X32"])
@pytest.mark.parametrize("low, high, dtype", [(0, 0, np.int64), (0, 1, np.int64), (-5, 7, np.int8),
                                              (0, 999, np.uint16), (0, 2**63 + 12345, np.uint64),
                                              (-2**63, 2**63 - 1, np.int64), (0, 2**64 - 1, np.uint64),
                                              (3, 2**40 + 17, np.int64), (0, 2**32 - 1, np.uint32),
                                              (0, 274176, np.int64), (0, 2**63, np.uint64)])
def test_every_path_gives_the_rules_values(method, low, high, dtype):
    width = (high - low + 1) % 2**64
    expected = by_the_rule(qvalea.Stream(method, seed=9), low, width, 1500)
    stream = qvalea.Stream(method, seed=9)
    array = stream.integers(low, high, size=1000, dtype=dtype, endpoint=True)
    per_element = stream.integers(np.full(499, low, dtype=object), high, dtype=dtype, endpoint=True)
    single = stream.integers(low, high, dtype=dtype, endpoint=True)
    assert [*array.tolist(), *per_element.tolist(), int(single)] == expected
    reference = qvalea.Stream(method, seed=9)
    by_the_rule(reference, low, width, 1500)
    assert stream.next64() == reference.next64()


# Widths whose remainders are hardest for a reciprocal (2**64 mod 274177 is 274176) and a width that
# rejects nearly half the words (2**63 + 1), over arrays of several bulk pieces: the accepted words
# fill the array in order and the stream ends after the last one taken.
@pytest.mark.parametrize("width", [274177, 2**63 + 1, 2**64 - 1])
def test_arrays_of_many_pieces_keep_the_rule(width):
    count = 7000
    expected = by_the_rule(qvalea.Stream("PCG64I", seed=21), 0, width, count + 1)
    stream = qvalea.Stream("PCG64I", seed=21)
    array = stream.integers(0, width - 1, size=count, dtype=np.uint64, endpoint=True)
    assert [*array.tolist(), int(stream.integers(0, width - 1, dtype=np.uint64, endpoint=True))] == expected
