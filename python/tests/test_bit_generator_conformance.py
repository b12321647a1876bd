"""numpy's conventions for bit generators, held to every engine in the manner of numpy's own bit
generator tests: the type, raw words, the bitgen_t interfaces (capsule, ctypes), state get and set,
pickling, seeds and their refusals, spawn, jumped and advance, RandomState; and numpy's clients
(scipy, pandas) taking the bit generator and the Stream where they take numpy's own."""
import copy
import ctypes
import json
import pickle
import threading

import numpy as np
import pytest
from numpy.testing import assert_array_equal

import qvalea
from conftest import REPRODUCIBLE, key_for


def make(engine, seed=1234):
    return qvalea.BitGenerator(engine, seed=seed, key=key_for(engine))


@pytest.mark.parametrize("engine", REPRODUCIBLE)
class TestEveryEngine:
    def test_is_a_numpy_bit_generator_with_raw_words(self, engine):
        bit_generator = make(engine)
        assert isinstance(bit_generator, np.random.BitGenerator)
        words = make(engine).random_raw(10)
        assert words.dtype == np.uint64 and words.shape == (10,)
        assert bit_generator.random_raw() == words[0]
        assert bit_generator.random_raw(output=False) is None
        assert_array_equal(bit_generator.random_raw((3, 3)).ravel(), make(engine).random_raw(11)[2:])

    def test_ctypes_draws_the_same_words_as_numpy(self, engine):
        bit_generator = make(engine)  # held: the interface points into it
        interface = bit_generator.ctypes
        words = [interface.next_uint64(interface.state) for _ in range(5)]
        assert words == make(engine).__class__(engine, seed=1234, key=key_for(engine)).random_raw(5).tolist() \
            or make(engine).native_bits == 32
        reference = np.random.Generator(make(engine)).integers(0, 2**63 - 1, size=3, dtype=np.int64, endpoint=True)
        assert reference.shape == (3,)
        assert isinstance(interface.state_address, int) and interface.bit_generator is not None
        double = interface.next_double(interface.state)
        assert 0.0 <= double < 1.0

    def test_state_is_json_and_restores_the_position(self, engine):
        bit_generator = make(engine)
        bit_generator.random_raw(7)
        state = json.loads(json.dumps(bit_generator.state))
        expected = bit_generator.random_raw(20)
        bit_generator.state = state
        assert_array_equal(bit_generator.random_raw(20), expected)
        assert state["bit_generator"] == bit_generator.method

    def test_pickle_and_copies_continue_alike(self, engine):
        bit_generator = make(engine)
        bit_generator.random_raw(3)
        for other in (pickle.loads(pickle.dumps(bit_generator)), copy.copy(bit_generator),
                      copy.deepcopy(bit_generator)):
            assert other == bit_generator and other is not bit_generator
            assert_array_equal(other.random_raw(5), copy.copy(bit_generator).random_raw(5))
        generator = np.random.Generator(make(engine))
        generator.random(3)
        again = pickle.loads(pickle.dumps(generator))
        assert_array_equal(again.random(5), generator.random(5))

    def test_invalid_states_are_refused(self, engine):
        bit_generator = make(engine)
        for bad in (1, [1, 2], {"1"}):  # not a dict: TypeError, as numpy's
            with pytest.raises(TypeError):
                bit_generator.state = bad
        for bad in ({"bit_generator": "other", "state": {}}, {"state": {}},
                    dict(bit_generator.state, extra=1), dict(bit_generator.state, key_offset=1),
                    dict(bit_generator.state, children=3)):
            with pytest.raises(ValueError):
                bit_generator.state = bad

    def test_the_same_seed_gives_the_same_words_and_a_seed_sequence_works(self, engine):
        assert_array_equal(make(engine, 5).random_raw(8), make(engine, 5).random_raw(8))
        sequence = np.random.SeedSequence(5)
        from_sequence = qvalea.BitGenerator(engine, seed=sequence)
        assert from_sequence.seed_seq is sequence
        assert from_sequence == qvalea.BitGenerator(engine, seed=np.random.SeedSequence(5))


@pytest.mark.parametrize("seed, error", [(1.0, TypeError), (np.array([1.5]), TypeError), (True, TypeError),
                                         ("1", TypeError), (-2**70, ValueError), (2**64, ValueError),
                                         (np.array([1, -2]), ValueError)])
def test_seeds_numpy_refuses_are_refused(seed, error):
    with pytest.raises(error):
        qvalea.BitGenerator("FRY4X64", seed=seed)


def test_random_state_takes_the_bit_generator():
    legacy = np.random.RandomState(qvalea.BitGenerator("FRY4X64", seed=7))  # how sklearn is served
    assert legacy.random_sample() == np.random.Generator(qvalea.BitGenerator("FRY4X64", seed=7)).random()


def test_spawn_jumped_and_advance_follow_numpy():
    parent = qvalea.BitGenerator("PCG64I", seed=3)
    children = parent.spawn(3)
    assert all(isinstance(child, qvalea.BitGenerator) for child in children)
    assert len({child.key for child in children}) == 3
    assert parent.advance(10) is parent
    jumped = parent.jumped()
    assert jumped is not parent and jumped != parent
    assert not hasattr(qvalea.BitGenerator("MT32", seed=1), "advance")
    assert hasattr(qvalea.BitGenerator("MT32", seed=1), "jumped")


def test_state_and_pickles_taken_while_others_draw_are_whole():
    stream = qvalea.Stream("MT64", seed=9)
    stop = threading.Event()

    def draw():
        while not stop.is_set():
            stream.random(100)

    workers = [threading.Thread(target=draw) for _ in range(3)]
    for worker in workers:
        worker.start()
    try:
        for _ in range(200):
            state = stream.bit_generator.state
            fresh = qvalea.Stream("MT64", seed=1)
            fresh.state = state  # a torn state (fields and saved stream of two moments) is refused
            pickle.loads(pickle.dumps(stream))
    finally:
        stop.set()
        for worker in workers:
            worker.join()


scipy_stats = pytest.importorskip("scipy.stats")


def test_scipy_takes_the_stream_and_refuses_bare_bit_generators_as_it_refuses_numpys():
    for bare in (np.random.PCG64(11), qvalea.BitGenerator("PCG64I", seed=11)):
        with pytest.raises(ValueError, match="cannot be used to seed"):
            scipy_stats.norm.rvs(size=5, random_state=bare)
    assert_array_equal(scipy_stats.norm.rvs(size=5, random_state=np.random.RandomState(qvalea.BitGenerator(11))),
                       scipy_stats.norm.rvs(size=5, random_state=np.random.RandomState(qvalea.BitGenerator(11))))


def test_scipy_takes_the_stream():
    from scipy.stats import qmc

    def wrap():
        return qvalea.Stream("PCG64I", seed=11)

    assert_array_equal(scipy_stats.norm.rvs(size=5, random_state=wrap()),
                       scipy_stats.norm.rvs(size=5, random_state=wrap()))
    data = np.arange(20.0)
    first = scipy_stats.bootstrap((data,), np.mean, n_resamples=50, random_state=wrap())
    second = scipy_stats.bootstrap((data,), np.mean, n_resamples=50, random_state=wrap())
    assert first.confidence_interval == second.confidence_interval
    test = scipy_stats.permutation_test((data[:10], data[10:]), lambda x, y: np.mean(x) - np.mean(y),
                                        n_resamples=99, random_state=wrap())
    assert 0 <= test.pvalue <= 1
    assert_array_equal(qmc.Sobol(d=2, seed=wrap()).random(4), qmc.Sobol(d=2, seed=wrap()).random(4))


def test_pandas_samples_with_the_stream_and_the_bit_generator():
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame({"x": range(30)})
    for wrap in (lambda: qvalea.Stream("PCG64I", seed=11), lambda: qvalea.BitGenerator("PCG64I", seed=11)):
        assert frame.sample(5, random_state=wrap()).index.tolist() == frame.sample(5, random_state=wrap()).index.tolist()


def test_sklearn_reproduces_with_a_random_state_over_the_bit_generator():
    pytest.importorskip("sklearn")
    from sklearn.ensemble import RandomForestClassifier
    from sklearn.model_selection import KFold, train_test_split

    def fit(seed):
        state = lambda: np.random.RandomState(qvalea.BitGenerator("FRY4X64", seed=seed))
        x, y = np.arange(120.0).reshape(60, 2), np.arange(60) % 2
        split = train_test_split(x, y, test_size=0.25, random_state=state())
        folds = [test.tolist() for _, test in KFold(4, shuffle=True, random_state=state()).split(x)]
        forest = RandomForestClassifier(n_estimators=5, random_state=state()).fit(x, y).predict_proba(x)
        return split, folds, forest

    (split, folds, forest), (split_again, folds_again, forest_again) = fit(5), fit(5)
    assert all(np.array_equal(a, b) for a, b in zip(split, split_again))
    assert folds == folds_again and np.array_equal(forest, forest_again)
    assert folds != fit(6)[1] and folds != [list(range(i, i + 15)) for i in range(0, 60, 15)]
