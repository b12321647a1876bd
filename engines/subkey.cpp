// SUBKEY32 and SUBKEY64: every step subtracts the key k from the value s (wrapping), so the outputs
// are s - k, s - 2k, ... The seed sets s, the key sets k; neither touches the other.
//
// With k = 0 the value never changes, so a redraw cannot help. The stream's uniform is therefore
// bounded on both engines and never leaves (0,1):
// - SUBKEY32 (u32_redraw): after 99 zero outputs it returns 2^-32. With k != 0 two zeros never follow
//   each other, so only k = 0 with s = 0 reaches that bound.
// - SUBKEY64 (u64_redraw): after 1026 unusable outputs (0, or from 2^64 - 1024 up, which rounds to
//   1.0) it returns 2^-64 for 0 and the largest double below 1 otherwise. Those 1025 values lie
//   together, so a non-zero key (at worst 1 or -1) leaves them after at most 1025 steps and only
//   k = 0 reaches the bound.
#include <cmath>
#include <cstring>

#include "engines/byte_fill.h"
#include "engines/conversions.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "stream/auto_seed.h"

namespace qv {
namespace {

struct Subkey32State {
  uint32_t s;
  uint32_t k;
};

struct Subkey64State {
  uint64_t s;
  uint64_t k;
};

static_assert(sizeof(Subkey32State) == registration::kSubkey32.storage);
static_assert(sizeof(Subkey64State) == registration::kSubkey64.storage);

// One more than the longest run of unusable 64-bit outputs under a non-zero key.
constexpr int kSubkey64RedrawLimit = 1026;

constexpr double kTwoPow32 = 4294967296.0;
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

bool is_missing(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 48) == 0xffff;
}

// Truncation toward zero to a 64-bit pattern: from 2^63 up as unsigned, negative values in two's
// complement, NaN and values below -2^63 as 0x8000000000000000.
uint64_t truncate_to_word(double value) {
  if (std::isnan(value) || value < -kTwoPow63 || value >= kTwoPow64) return 0x8000000000000000ULL;
  if (value >= kTwoPow63) return static_cast<uint64_t>(value);
  return static_cast<uint64_t>(static_cast<int64_t>(value));
}

// ---- SUBKEY32 ----------------------------------------------------------------------------------------

uint32_t subkey32_next32(void* state) {
  auto* st = static_cast<Subkey32State*>(state);
  st->s -= st->k;
  return st->s;
}

uint64_t subkey32_next64(void* state) {
  const uint64_t high = subkey32_next32(state);
  return (high << 32) | subkey32_next32(state);
}

void subkey32_seed_state(void* state, uint64_t seed) {
  static_cast<Subkey32State*>(state)->s = static_cast<uint32_t>(seed);
}

int32_t subkey32_seed32(void* state, uint32_t seed) {
  subkey32_seed_state(state, seed != 0 ? seed : auto_seed32());
  return 2;
}

int32_t subkey32_seed64(void* state, uint64_t seed) {
  subkey32_seed_state(state, seed != 0 ? static_cast<uint32_t>(seed ^ (seed >> 32)) : auto_seed32());
  return 1;
}

int32_t subkey32_seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode) {
  return fill_state_bytes(&static_cast<Subkey32State*>(state)->s, 4, bytes, length, mode);
}

int32_t subkey32_key32(void* state, uint32_t key) {
  if (key == 0) return 0;
  static_cast<Subkey32State*>(state)->k = key;
  return 2;
}

int32_t subkey32_key64(void* state, uint64_t key) {
  if (key == 0) return 0;
  static_cast<Subkey32State*>(state)->k = static_cast<uint32_t>(key);
  return 1;
}

int32_t subkey32_key_double(void* state, double key) {
  if (key == 0 || is_missing(key)) return 0;
  static_cast<Subkey32State*>(state)->k = static_cast<uint32_t>(truncate_to_word(std::fmod(key, kTwoPow32)));
  return 1;
}

// ---- SUBKEY64 ----------------------------------------------------------------------------------------

uint64_t subkey64_next64(void* state) {
  auto* st = static_cast<Subkey64State*>(state);
  st->s -= st->k;
  return st->s;
}

uint32_t subkey64_next32(void* state) {
  return static_cast<uint32_t>(subkey64_next64(state) >> 32);
}

void subkey64_seed_state(void* state, uint64_t seed) {
  static_cast<Subkey64State*>(state)->s = seed;
}

int32_t subkey64_seed32(void* state, uint32_t seed) {
  subkey64_seed_state(state, seed != 0 ? seed : auto_seed64());
  return 1;
}

int32_t subkey64_seed64(void* state, uint64_t seed) {
  subkey64_seed_state(state, seed != 0 ? seed : auto_seed64());
  return 2;
}

int32_t subkey64_seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode) {
  return fill_state_bytes(&static_cast<Subkey64State*>(state)->s, 8, bytes, length, mode);
}

int32_t subkey64_key32(void* state, uint32_t key) {
  if (key == 0) return 0;
  static_cast<Subkey64State*>(state)->k = key;
  return 1;
}

int32_t subkey64_key64(void* state, uint64_t key) {
  if (key == 0) return 0;
  static_cast<Subkey64State*>(state)->k = key;
  return 2;
}

int32_t subkey64_key_double(void* state, double key) {
  if (key == 0 || is_missing(key)) return 0;
  static_cast<Subkey64State*>(state)->k = truncate_to_word(std::fmod(key, kTwoPow64));
  return 1;
}

}  // namespace

void register_subkey32(RngMethod* method, uint64_t) {
  using registration::kSubkey32;
  begin_registration(method, kSubkey32);
  install_describe_and_dumps<kSubkey32>(method);
  method->seed_bytes = subkey32_seed_bytes;
  method->seed32 = subkey32_seed32;
  method->seed64 = subkey32_seed64;
  method->seed_double = seed_double<kSubkey32, subkey32_seed_state>;
  method->key32 = subkey32_key32;
  method->key64 = subkey32_key64;
  method->key_double = subkey32_key_double;
  method->next32 = subkey32_next32;
  method->next64 = subkey32_next64;
  install_conversions32<subkey32_next32>(method);
  method->u32_redraw = u32_redraw_open<subkey32_next32>;
  method->uniform = method->u32_redraw;
}

void register_subkey64(RngMethod* method, uint64_t) {
  using registration::kSubkey64;
  begin_registration(method, kSubkey64);
  install_describe_and_dumps<kSubkey64>(method);
  method->seed_bytes = subkey64_seed_bytes;
  method->seed32 = subkey64_seed32;
  method->seed64 = subkey64_seed64;
  method->seed_double = seed_double<kSubkey64, subkey64_seed_state>;
  method->key32 = subkey64_key32;
  method->key64 = subkey64_key64;
  method->key_double = subkey64_key_double;
  method->next32 = subkey64_next32;
  method->next64 = subkey64_next64;
  install_conversions64<subkey64_next64>(method);
  method->u64_redraw = u64_redraw_bounded<subkey64_next64, kSubkey64RedrawLimit>;
  method->uniform = method->u64_redraw;
}

}  // namespace qv
