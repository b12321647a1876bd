"""RANDPERM's and RANDPERK's permutations from Python, exchange for exchange.

    build/python-venv/bin/python examples/python/randperm.py
"""
import numpy as np

import qvalea

# A host job shuffling these values with RANDPERM under qvbug.RNGSEED=5 (method MTHYBRID, key offset
# 0) gets this order; so does qvrand randperm --seed 5 apple pear fig plum kiwi.
fruit = np.array(["apple", "pear", "fig", "plum", "kiwi"])
qvalea.Stream(seed=5).randperm(fruit)
print("randperm:", fruit)
assert fruit.tolist() == ["apple", "pear", "kiwi", "fig", "plum"]

# A stream continues from call to call as a call site does.
call_site = qvalea.Stream(seed=5)
numbers = np.arange(10.0)
for call in range(2):
    call_site.randperm(numbers)
    print(f"call {call + 1}:", numbers)

# RANDPERK: a random 3-permutation of the values in their first three places; lists work too.
letters = list("abcdefg")
qvalea.Stream("FRY4X64", seed=11).randperk(letters, 3)
print("randperk 3:", letters[:3], "rest:", letters[3:])
