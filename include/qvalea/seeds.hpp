// The seed rules every face of the library shares (the C++ library, qvrand, Python and Dask ask for
// them here and never decide again): the default method of each use, seeds and keys from a seed
// sequence's words, the keys of a stream's children and of the blocks of a Dask Generator's calls.
//
//   qvalea::child_key(parent_key, 0, max_key);        // the key of a stream's first child
//   qvalea::default_method(qvalea::MethodUse::dask);  // "FRY4X64"
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qvalea/stream.hpp"

namespace qvalea {

// Where a stream is asked for: a stream of the C++ library, qvrand or Python (the host's default,
// MTHYBRID), or a qvalea.dask Generator (FRY4X64: its calls and blocks need 64-bit keys and seeking).
enum class MethodUse { stream, dask };
// The method a stream of that use gets when neither the program nor the configuration names one.
std::string default_method(MethodUse use);

// Seed and key from a seed sequence's first four 32-bit words w0..w3: the seed w0 + 2^32 w1 and the key
// w2 + 2^32 w3, each reduced modulo one more than the largest value the method takes as given (0 ..
// max_seed, 0 .. the key limit). On the engines the seed 0 would leave stuck (SUBKEY, RANUNI) a reduced
// seed of 0 becomes max_seed. A method without seed or key gets none. Throws Error for an unknown method.
struct SequenceSeed {
  std::optional<uint64_t> seed;
  std::optional<uint64_t> key;
};
SequenceSeed sequence_seed(std::string_view method, const std::array<uint32_t, 4>& words);

// How many children a stream with this key can have when its method's keys go up to max_key: max_key,
// or one fewer when the parent's own key is one of 1 .. max_key.
uint64_t child_capacity(uint64_t parent_key, uint64_t max_key);
// The key of child `index` (from 0): the children of one parent walk the keys 1 .. max_key from a start
// that MurmurHash3's fmix64 takes from the parent's key, leaving out the parent's own key, so no two
// children of one parent share a key and none shares the parent's. Throws Error (status::key_invalid)
// when max_key is 0 (no keys, no children) or index >= child_capacity.
uint64_t child_key(uint64_t parent_key, uint64_t index, uint64_t max_key);

// A Dask Generator's call c draws block b from the stream keyed child_key(parent_key,
// c * blocks_per_call(max_key) + b, max_key): blocks_per_call is 2^(floor(bit width of max_key / 2)),
// 2^32 for 64-bit keys, so calls and blocks share the parent's children without collisions.
uint64_t blocks_per_call(uint64_t max_key);
// Throws Error (status::key_invalid) when block >= blocks_per_call or the child is beyond the capacity.
uint64_t call_block_key(uint64_t parent_key, uint64_t call, uint64_t block, uint64_t max_key);

}  // namespace qvalea
