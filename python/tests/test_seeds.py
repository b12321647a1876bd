"""Seeds mean what they say, as in numpy: None is an automatic seed, 0 is the seed 0."""
import pytest

import qvalea


@pytest.mark.parametrize("cls", [qvalea.Stream, qvalea.BitGenerator])
def test_seed_zero_is_the_seed_zero(cls):
    first = cls("MT64", seed=0).random_raw(3)
    assert list(first[:1]) == [2947667278772165694]  # std::mt19937_64(0)()
    assert list(cls("MT64", seed=0).random_raw(3)) == list(first)
    assert list(cls("MT32", seed=0).random_raw(1)) == [2357136044]  # std::mt19937(0)()
    assert list(cls("MT64").random_raw(3)) != list(cls("MT64").random_raw(3))


def test_seed_zero_that_an_engine_cannot_leave_is_refused_naming_it():
    with pytest.raises(ValueError, match="^The seed 0 would leave method SUBKEY64 in a state it never leaves"):
        qvalea.Stream("SUBKEY64", seed=0)


def test_default_method_comes_from_the_library():
    assert qvalea.DEFAULT_METHOD == qvalea.Stream(seed=1).method
