// The seed rules that every caller outside the module shares, decided here once: the default method
// of each use, seeds and keys made from a seed sequence's words, the keys of a stream's children and
// of the blocks of a Dask Generator's calls, and whether a forced seed is taken as given.
#pragma once

#include <cstdint>

#include "stream/rng_stream.h"
#include "stream/stream_request.h"

namespace qv {

// Where a stream is asked for. Every use but Dask takes the engine table's default (kDefaultEngine);
// Dask takes kDaskDefaultEngine (the engine table gives the reason).
enum class MethodUse : uint8_t { kStream, kDask };
int32_t default_engine(MethodUse use);  // the engine table's row

// A seed sequence's first four 32-bit words w0..w3 give the seed w0 + 2^32 w1 and the key
// w2 + 2^32 w3, each reduced modulo one more than the largest value the method takes as given (its
// max_seed, its usable key limit): seeds 0 .. max_seed, keys 0 .. the limit (0: the stream's own key).
// On an engine that the seed 0 leaves in a state it never leaves, a reduced seed of 0 becomes max_seed;
// a seed whose first draw leaves the engine stuck (RANUNI's multiples of 2^31 - 1) becomes the next one.
// A method without seed gets none, one without key gets none.
struct SequenceSeed {
  bool has_seed = false;
  uint64_t seed = 0;
  bool has_key = false;
  uint64_t key = 0;
};
// `method` is a resolved record (the stream's method); set-up of a probe stream decides the seed 0.
SequenceSeed sequence_seed(const RngMethod& method, const uint32_t (&words)[4]);

// Children of a stream whose keys go up to max_key: child `index` (from 0) gets the key
// 1 + (start + index') mod max_key, where start = fmix64(parent_key XOR the golden-ratio word) mod
// max_key and index' skips the one step that would give the parent's own key. No two children of one
// parent share a key and none shares the parent's. The number of children a parent can have:
uint64_t child_capacity(uint64_t parent_key, uint64_t max_key);
// False (and *key unchanged) when the method has no key or index >= child_capacity.
bool child_key(uint64_t parent_key, uint64_t index, uint64_t max_key, uint64_t* key);

// A Dask Generator's calls share their parent's children: block b of call c is child
// c * blocks_per_call + b, with blocks_per_call = 2^(floor(bits of max_key / 2)) (2^32 for 64-bit keys),
// so the calls and the blocks of each call split the key space between them and no two blocks of any
// calls share a key. False when b >= blocks_per_call or the child is beyond the parent's capacity.
uint64_t blocks_per_call(uint64_t max_key);
bool call_block_key(uint64_t parent_key, uint64_t call, uint64_t block, uint64_t max_key, uint64_t* key);

// What keeps a forced seed (qvbug.RNGSEED, a double that replaces every automatic seed) from being
// the seed of a stream of `method` as it is.
enum class ForcedSeedFault : uint8_t {
  kNone,
  kMethodTakesNoSeed,
  kNotADouble,  // an integer a double does not hold exactly
  kOutOfRange,  // not a whole number from 1 to forced_seed_limit(seed_bits)
};
ForcedSeedFault forced_seed_fault(const RngMethod& method, const RequestValue& seed);

}  // namespace qv
