"""Saved states from outside: forged indices and relabelled engines are refused with ValueError, through
the state setter and through unpickling, and the stream they were offered to carries on unchanged."""
import pickle
import struct

import numpy as np
import pytest

import qvalea
from qvalea._bit_generator import _read_stream_text, _stream_text

XOR1024_BYTES = 136  # 16 words, the index and 4 bytes of padding


def reseal(saved):
    """The FNV-1a checksum that closes saved bytes, recomputed as anyone can."""
    body = bytearray(saved[:-8])
    h = 0xcbf29ce484222325
    for b in body:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return bytes(body) + struct.pack("<Q", h)


def forged_xor1024(saved, p):
    """XOR1024 keeps 16 words and then its index p; it cannot seek, so an empty origin, the digest of the
    first state and the checksum follow the state."""
    area = len(saved) - 8 - 8 - 4 - XOR1024_BYTES
    return reseal(saved[:area + 128] + struct.pack("<i", p) + saved[area + 132:])


def relabelled(saved, name):
    return reseal(saved[:16] + name.encode().ljust(16, b"\0") + saved[32:])


def forged_state(state, p):
    """numpy's state dict with XOR1024's index forged alike in its fields and in its saved stream (the
    library's bytes resealed, the children count's check made again)."""
    saved, children = _read_stream_text(state["stream"])
    return dict(state, state=dict(state["state"], p=p % 2**32), stream=_stream_text(forged_xor1024(saved, p), children))


@pytest.mark.parametrize("p", [2**31 - 1, 16, -1])
def test_a_forged_index_is_refused_and_the_stream_carries_on(p):
    stream = qvalea.Stream("XOR1024", seed=3)
    state = stream.state
    expected = qvalea.Stream("XOR1024", seed=3).random(4)
    with pytest.raises(ValueError, match="p is outside"):
        stream.state = forged_state(state, p)
    fields_only = {"bit_generator": "XOR1024", "state": dict(state["state"], p=p)}
    with pytest.raises(ValueError, match="p is outside|field 'p'"):
        stream.state = fields_only
    np.testing.assert_array_equal(stream.random(4), expected)


def test_forged_and_relabelled_pickles_are_refused():
    bit_generator = qvalea.BitGenerator("XOR1024", seed=3)
    state = bit_generator.state
    payload = pickle.dumps(bit_generator)
    forged = payload.replace(state["stream"].encode(), forged_state(state, 2**31 - 1)["stream"].encode())
    assert forged != payload
    with pytest.raises(ValueError):
        pickle.loads(forged)
    mt = qvalea.BitGenerator("MT64", seed=3).state
    for name in ["XOR1024", "FRY4X64"]:
        saved, children = _read_stream_text(mt["stream"])
        relabel = _stream_text(relabelled(saved, name), children)
        with pytest.raises(ValueError):
            qvalea.BitGenerator(name, seed=3).state = dict(mt, bit_generator=name, stream=relabel)
