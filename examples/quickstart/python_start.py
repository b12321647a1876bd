"""The Python quick start of docs/README.md, run by CI."""
# --- quick start
import numpy as np
import qvalea

stream = qvalea.Stream("PCG64I", seed=42)        # a numpy Generator over the module's samplers
print(stream.normal(100, 15, size=3), stream.integers(1, 7, size=10))
assert isinstance(stream, np.random.Generator)    # scipy, pandas and sklearn take it as numpy's
rng = qvalea.default_rng(1234)                    # numpy's seeding (SeedSequence), the default method
gen = np.random.Generator(qvalea.BitGenerator("FRY4X64", seed=42))   # numpy's own samplers, our words
workers = stream.spawn(4)                         # independent children for parallel work
saved = stream.bit_generator.state                # numpy's state dict, checked when set back
print(rng.random(), gen.standard_normal(), [w.random() for w in workers])
# --- end
