"""State round trips, copies, pickling, seek and advance, children by spawn, and exact seeds."""
import copy
import json
import pickle

import numpy as np
import pytest

import qvalea
from conftest import REPRODUCIBLE, key_for, offset_for, qvrand_words

SEEKABLE = [info["name"] for info in qvalea.methods() if info["seekable"] and info["name"] == info["engine"]]


def make(engine, cls=qvalea.Stream, **options):
    return cls(engine, seed=11, key=key_for(engine), **options)


def test_seekable_methods_are_the_threefry_engines():
    assert sorted(SEEKABLE) == ["FRY2X32", "FRY2X64", "FRY4X64"]


@pytest.mark.parametrize("engine", REPRODUCIBLE)
def test_state_copy_and_pickle_continue_where_the_stream_was(engine):
    stream = make(engine, key_offset=offset_for(engine, 5))
    stream.normal(size=3)
    stream.normal()  # leaves the spare normal of a pair in the sampler cache
    stream.gamma(2.5)
    state = stream.state
    assert state["bit_generator"] == engine and state["key_offset"] == offset_for(engine, 5)
    assert json.loads(json.dumps(state)) == state
    copied, pickled = copy.copy(stream), pickle.loads(pickle.dumps(stream))
    restored = make(engine)
    restored.state = json.loads(json.dumps(state))
    assert restored == stream and copied == stream and pickled == stream
    expected = np.concatenate([stream.normal(size=5), [stream.gamma(2.5)], stream.random_raw(5)])
    for other in (copied, pickled, restored):
        assert repr(other) == repr(stream)
        np.testing.assert_array_equal(
            np.concatenate([other.normal(size=5), [other.gamma(2.5)], other.random_raw(5)]), expected)
    assert copied != qvalea.Stream(engine, seed=12) and copied.state == stream.state


@pytest.mark.parametrize("engine", ["MTHYBRID", "FRY4X64", "PCG64I"])
def test_bit_generator_state_under_a_generator(engine):
    bit_generator = make(engine, cls=qvalea.BitGenerator)
    generator = np.random.Generator(bit_generator)
    generator.random(7)
    state = bit_generator.state
    first = generator.standard_normal(10)
    bit_generator.state = state  # the Generator keeps drawing from the same bit generator
    np.testing.assert_array_equal(generator.standard_normal(10), first)
    again = pickle.loads(pickle.dumps(bit_generator))
    again.state = state
    np.testing.assert_array_equal(np.random.Generator(again).standard_normal(10), first)
    bit_generator.state = state
    unpickled = pickle.loads(pickle.dumps(generator))
    assert unpickled.bit_generator == bit_generator
    np.testing.assert_array_equal(unpickled.standard_normal(10), first)


def test_the_seed_zero_survives_state_and_pickle():
    generator = qvalea.default_rng(0)
    generator.random(3)
    state = json.loads(json.dumps(generator.bit_generator.state))
    unpickled = pickle.loads(pickle.dumps(generator))
    restored = qvalea.default_rng(1)
    restored.bit_generator.state = state
    expected = generator.random(5)
    np.testing.assert_array_equal(unpickled.random(5), expected)
    np.testing.assert_array_equal(restored.random(5), expected)


@pytest.mark.parametrize("engine", SEEKABLE)
@pytest.mark.parametrize("position", [0, 1, 3, 4, 5, 17, 1000])
def test_seek_makes_the_next_native_word_the_one_at_that_position(engine, position):
    words = make(engine).random_raw(1010)
    stream = make(engine)
    stream.random_raw(3)
    stream.seek(position)
    np.testing.assert_array_equal(stream.random_raw(10), words[position:position + 10])


@pytest.mark.parametrize("engine", REPRODUCIBLE)
def test_advance_skips_native_words_as_drawing_does_where_it_is_cheap(engine):
    info = next(row for row in qvalea.methods() if row["name"] == engine)
    if not (info["seekable"] or info["engine"].startswith("PCG")):
        # As on numpy's MT19937: no advance at all where it would step word by word.
        assert not hasattr(make(engine), "advance") and not hasattr(make(engine, qvalea.BitGenerator), "advance")
        return
    words = make(engine).random_raw(300)
    for skip in (0, 1, 7, 250):
        stream = make(engine)
        assert stream.advance(skip) is stream
        np.testing.assert_array_equal(stream.random_raw(50), words[skip:skip + 50])
    huge = make(engine, qvalea.BitGenerator)
    huge.advance(2**64 - 1)  # O(log n): at once
    assert huge.random_raw() >= 0


@pytest.mark.parametrize("engine, key", [("FRY4X64", None), ("FRY4X64", 5), ("MT64", 3), ("MTHYBRID", None),
                                         ("PCG32I", 7), ("FRY2X32", 2**32 - 1)])
def test_children_are_deterministic_distinct_and_share_no_words(engine, key):
    parent = qvalea.Stream(engine, seed=99, key=key)
    children = parent.spawn(4) + parent.spawn(4)
    again = qvalea.Stream(engine, seed=99, key=key).spawn(8)
    keys = [child.key for child in children]
    assert keys == [child.key for child in again]
    assert len(set(keys)) == 8 and parent.key not in keys
    assert all(child.seed == parent.seed and child.method == parent.method for child in children)
    grandchildren = children[0].spawn(2)
    assert grandchildren[0].key != children[0].key
    words = [parent.next64(5000)] + [child.next64(5000) for child in children]
    assert len(np.unique(np.concatenate(words))) == 9 * 5000


def test_child_keys_cover_a_small_key_range_without_repeats():
    max_key = 1023  # PCG32I
    keys = {qvalea.child_key(parent_key=10, index=i, max_key=max_key) for i in range(max_key - 1)}
    assert keys == set(range(1, max_key + 1)) - {10}
    with pytest.raises(ValueError, match="at most 1022 children"):
        qvalea.child_key(10, max_key - 1, max_key)


def test_bit_generator_children_and_methods_without_keys():
    children = qvalea.BitGenerator("FRY4X64", seed=3).spawn(2)
    assert all(isinstance(child, qvalea.BitGenerator) for child in children)
    assert children[0].random_raw() != children[1].random_raw()
    with pytest.raises(ValueError, match="takes no key"):
        qvalea.Stream("XOR128", seed=3).spawn(1)


@pytest.mark.parametrize("engine, seed", [("MT64", 9007199254740993), ("FRY4X64", 2**64 - 1),
                                          ("PCG64I", 2**63 + 12345), ("XOR1024", 2**53 + 1)])
def test_integral_seeds_are_exact(engine, seed):
    stream = qvalea.Stream(engine, seed=seed)
    assert stream.seed == seed
    np.testing.assert_array_equal(stream.next64(8),
                                  qvrand_words("draw", "--method", engine, "--seed", seed, "-n", 8, "next64"))
    assert qvalea.Stream(engine, seed=seed - 1).next64() != qvalea.Stream(engine, seed=seed).next64()


def test_a_float_seed_is_refused_and_an_integer_one_is_exact():
    with pytest.raises(TypeError, match="never truncated"):
        qvalea.Stream("MT64", seed=12345.0)
    assert qvalea.Stream("MT64", seed=np.int64(12345)) == qvalea.Stream("MT64", seed=np.array(12345)) == \
        qvalea.Stream("MT64", seed=12345)


@pytest.mark.parametrize("engine", REPRODUCIBLE)
def test_states_name_their_fields_and_forged_ones_are_refused(engine):
    stream = make(engine)
    stream.normal(size=3)
    state = json.loads(json.dumps(stream.state))
    # Fields alone make a stream at the same engine position (seed 1, empty sampler caches).
    fields_only = {key: value for key, value in state.items() if key != "stream"}
    rebuilt = qvalea.Stream(engine, seed=5)
    rebuilt.state = fields_only
    np.testing.assert_array_equal(rebuilt.random_raw(8), stream.__copy__().random_raw(8))
    other = "MT64" if engine != "MT64" else "FRY4X64"
    name, value = next(iter(state["state"].items()))
    forged = [
        {**state, "bit_generator": other},
        {**fields_only, "state": {**state["state"], name: [1] * (len(value) + 1) if isinstance(value, list) else [1, 2]}},
        {**fields_only, "state": {key: v for key, v in state["state"].items() if key != name}},
        {**state, "state": {**state["state"], name: (value[:-1] + [value[-1] ^ 1]) if isinstance(value, list)
                            else value ^ 1}},
        {**state, "stream": state["stream"][:-2]},
    ]
    target = make(engine)
    before = target.state
    for bad in forged:
        with pytest.raises(ValueError):
            target.state = bad
        assert target.state == before
    with pytest.raises(ValueError):
        make(other).state = state
