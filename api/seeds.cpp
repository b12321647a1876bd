// The public seed rules: each forwards to the stream layer's rule (stream/seed_rules.h).
#include "qvalea/seeds.hpp"

#include <string>

#include "api/stream_internal.h"
#include "engines/engine_table.h"
#include "host/reference_host.h"
#include "stream/seed_rules.h"

namespace qvalea {
namespace {

// Every use but dask falls back to the stream rule.
qv::MethodUse stream_use(MethodUse use) {
  return use == MethodUse::dask ? qv::MethodUse::kDask : qv::MethodUse::kStream;
}

// Shared by child_key and call_block_key. A limit of 0 means that the method has no keys at all,
// so it gets its own message instead of a capacity.
[[noreturn]] void no_child(uint64_t parent_key, uint64_t max_key) {
  if (max_key == 0)
    throw Error(status::key_invalid, "the method takes no key: its streams cannot have children");
  throw Error(status::key_invalid, "a stream of this method has at most " +
                                       std::to_string(qv::child_capacity(parent_key, max_key)) +
                                       " children (keys up to " + std::to_string(max_key) + ")");
}

}  // namespace

// The rule yields a row of the engine table, and the row's first name is the one reported.
std::string default_method(MethodUse use) {
  return qvhost::utf8(qv::kEngineTable[qv::default_engine(stream_use(use))].names[0]);
}

SequenceSeed sequence_seed(std::string_view method, const std::array<uint32_t, 4>& words) {
  const qv::RngMethod resolved = resolved_method(method);
  const uint32_t word_array[4] = {words[0], words[1], words[2], words[3]};
  ensure_host();
  HeldMessages quiet;  // the probe of the seed 0 is no stream of the caller's
  const qv::SequenceSeed rule = qv::sequence_seed(resolved, word_array);
  SequenceSeed result;
  // Seed and key stay unset unless the rule supplies them, so a caller can tell a missing value
  // from a genuine 0.
  if (rule.has_seed) result.seed = rule.seed;
  if (rule.has_key) result.key = rule.key;
  return result;
}

uint64_t child_capacity(uint64_t parent_key, uint64_t max_key) {
  return qv::child_capacity(parent_key, max_key);
}

uint64_t child_key(uint64_t parent_key, uint64_t index, uint64_t max_key) {
  uint64_t key = 0;
  // no_child always throws, so the return below is reached only with a key that the rule has
  // written.
  if (!qv::child_key(parent_key, index, max_key, &key)) no_child(parent_key, max_key);
  return key;
}

uint64_t blocks_per_call(uint64_t max_key) {
  return qv::blocks_per_call(max_key);
}

// Maps a block of a numbered call to its key under the parent, or throws key_invalid when the pair
// does not fit.
uint64_t call_block_key(uint64_t parent_key, uint64_t call, uint64_t block, uint64_t max_key) {
  uint64_t key = 0;
  if (qv::call_block_key(parent_key, call, block, max_key, &key)) return key;
  // Must come before the general message, whose limits on blocks and streams make sense only for a
  // method that takes keys.
  if (max_key == 0) no_child(parent_key, max_key);
  // Names both limits, since either can be the one exceeded: the blocks within one call, or calls
  // times blocks against the parent's capacity.
  throw Error(status::key_invalid, "call " + std::to_string(call) + ", block " + std::to_string(block) +
                                       " is beyond the key space: a call has at most " +
                                       std::to_string(qv::blocks_per_call(max_key)) +
                                       " blocks, and calls x "
                                       "blocks at most " +
                                       std::to_string(qv::child_capacity(parent_key, max_key)) + " streams");
}

}  // namespace qvalea
