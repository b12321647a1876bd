// Seed rules shared by every caller outside the module: default methods per use, seeds from seed
// sequences, child keys, the keys of Dask calls' blocks and the forced seed's check.
#include "stream/seed_rules.h"

#include <bit>
#include <memory>

#include "engines/engine_table.h"
#include "engines/key_hash.h"
#include "stream/auto_seed.h"

namespace qv {
namespace {

// The 64-bit golden-ratio word: mixed into a parent key before hashing, so that the parent key 0
// (a stream without key) does not start its children at fmix64(0) = 0.
constexpr uint64_t kGoldenRatioWord = 0x9E3779B97F4A7C15ULL;

bool takes_seed(const RngMethod& method) {
  return (method.flags & (RNGF_SEED32 | RNGF_SEED64)) != 0;
}
bool takes_key(const RngMethod& method) {
  return (method.flags & (RNGF_KEY32 | RNGF_KEY64)) != 0;
}

uint64_t reduced(uint64_t word, uint64_t limit) {
  return limit == UINT64_MAX ? word : word % (limit + 1);
}

// (a + b) mod m for a, b < m, without overflow.
uint64_t add_modulo(uint64_t a, uint64_t b, uint64_t m) {
  return b >= m - a ? b - (m - a) : a + b;
}

bool parent_among_children(uint64_t parent_key, uint64_t max_key) {
  return parent_key >= 1 && parent_key <= max_key;
}

// What a strict stream refuses of the seed, with this key: kSeedZero for the seed 0 and kSeedStuck for
// a seed whose first draw leaves the engine in a state it never leaves; kNone when it takes it.
Refusal stuck_seed_refusal(const RngMethod& method, uint64_t seed, bool has_key, uint64_t key) {
  auto probe = std::make_unique<RngStream>();
  StreamRequest request;
  request.method = method.name;
  request.seed.kind = RequestValue::kInteger;
  request.seed.bits = seed;
  if (has_key) {
    request.key.kind = RequestValue::kInteger;
    request.key.bits = key;
  }
  const Refusal refusal = stream_open(probe.get(), request).refusal;
  return refusal == Refusal::kSeedZero || refusal == Refusal::kSeedStuck ? refusal : Refusal::kNone;
}

}  // namespace

int32_t default_engine(MethodUse use) {
  return use == MethodUse::kDask ? kDaskDefaultEngine : kDefaultEngine;
}

SequenceSeed sequence_seed(const RngMethod& method, const uint32_t (&words)[4]) {
  SequenceSeed result;
  if (takes_key(method)) {
    result.has_key = true;
    result.key = reduced(words[2] | uint64_t{words[3]} << 32, usable_key_limit(&method));
  }
  if (takes_seed(method)) {
    result.has_seed = true;
    result.seed = reduced(words[0] | uint64_t{words[1]} << 32, method.max_seed);
    // A seed the stream refuses as stuck moves: 0 to max_seed, another one up by one (RANUNI's 2^31 - 1
    // and 2^32 - 2, multiples of its modulus, to 2^31 and 2^32 - 1).
    const Refusal refusal = stuck_seed_refusal(method, result.seed, result.has_key, result.key);
    if (refusal == Refusal::kSeedZero) result.seed = method.max_seed;
    if (refusal == Refusal::kSeedStuck) result.seed += 1;
  }
  return result;
}

uint64_t child_capacity(uint64_t parent_key, uint64_t max_key) {
  return max_key - (parent_among_children(parent_key, max_key) ? 1 : 0);
}

bool child_key(uint64_t parent_key, uint64_t index, uint64_t max_key, uint64_t* key) {
  if (max_key == 0 || index >= child_capacity(parent_key, max_key)) return false;
  const uint64_t start = fmix64(parent_key ^ kGoldenRatioWord) % max_key;
  if (parent_among_children(parent_key, max_key)) {
    // The step from start that lands on the parent's own key is left out.
    const uint64_t parent_step = add_modulo(parent_key - 1, max_key - start, max_key);
    if (index >= parent_step) ++index;
  }
  *key = 1 + add_modulo(start, index, max_key);
  return true;
}

uint64_t blocks_per_call(uint64_t max_key) {
  return max_key == 0 ? 0 : uint64_t{1} << (std::bit_width(max_key) / 2);
}

bool call_block_key(uint64_t parent_key, uint64_t call, uint64_t block, uint64_t max_key, uint64_t* key) {
  const uint64_t per_call = blocks_per_call(max_key);
  if (block >= per_call || call > (UINT64_MAX - block) / per_call) return false;
  return child_key(parent_key, call * per_call + block, max_key, key);
}

ForcedSeedFault forced_seed_fault(const RngMethod& method, const RequestValue& seed) {
  if (!takes_seed(method)) return ForcedSeedFault::kMethodTakesNoSeed;
  double value = seed.real;
  if (seed.kind == RequestValue::kInteger) {
    const uint64_t magnitude = seed.negative ? ~seed.bits + 1 : seed.bits;
    value = static_cast<double>(magnitude);
    const bool held =
        value < 0x1p64 && (value >= 0x1p63 ? static_cast<uint64_t>(value - 0x1p63) + (uint64_t{1} << 63)
                                           : static_cast<uint64_t>(value)) == magnitude;
    if (!held) return ForcedSeedFault::kNotADouble;
    if (seed.negative) value = -value;
  }
  return forced_seed_taken_as_given(value, method.seed_bits) ? ForcedSeedFault::kNone
                                                             : ForcedSeedFault::kOutOfRange;
}

}  // namespace qv
