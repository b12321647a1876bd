// The permuted congruential engines PCG64I and PCG32I: a linear congruential step on the state word,
// then pcg-cpp's RXS M XS output permutation (random xorshift, multiply, xorshift) of the new state.
// The key selects the generator's stream through the increment.
#include <cstdint>

#include "engines/conversions.h"
#include "engines/counter_rules.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "stream/auto_seed.h"

namespace qv {
namespace {

// The state word as a plain load into a register. AMD Zen cores hand a stored word to a later plain
// load of it without the store-forwarding delay, but not to a load folded into a multiply; as every
// draw stores the state that the next draw loads, the empty asm (which emits nothing) keeps the
// compiler from folding the load and roughly halves the time of a draw there.
template <class Word>
inline Word load_state(const Word& word) {
  Word value = word;
  asm("" : "+r"(value));
  return value;
}

// ---- PCG64I ----------------------------------------------------------------------------------------

struct Pcg64State {
  uint64_t state;
  uint64_t increment;  // 1 after seeding, 2k + 1 after key k
};
static_assert(sizeof(Pcg64State) == registration::kPcg64i.storage);
static_assert(sizeof(Pcg64State::state) == registration::kPcg64i.state_bytes);

constexpr uint64_t kPcg64Multiplier = 6364136223846793005ULL;         // 0x5851F42D4C957F2D
constexpr uint64_t kPcg64OutputMultiplier = 12605985483714917081ULL;  // 0xAEF17502108EF2D9

inline uint64_t pcg64_step(Pcg64State& g) {
  g.state = load_state(g.state) * kPcg64Multiplier + g.increment;
  return g.state;
}

inline uint64_t rxs_m_xs_64(uint64_t s) {
  const uint64_t w = ((s >> ((s >> 59) + 5)) ^ s) * kPcg64OutputMultiplier;
  return w ^ (w >> 43);
}

uint64_t pcg64i_next64(void* state) {
  return rxs_m_xs_64(pcg64_step(*static_cast<Pcg64State*>(state)));
}
uint32_t pcg64i_next32(void* state) {
  return static_cast<uint32_t>(pcg64i_next64(state) >> 32);
}

void pcg64i_seed_state(void* state, uint64_t seed) {
  *static_cast<Pcg64State*>(state) = Pcg64State{seed + 1, 1};
}

int32_t pcg64i_seed32(void* state, uint32_t value) {
  pcg64i_seed_state(state, value != 0 ? value : auto_seed64());
  return 1;
}

int32_t pcg64i_seed64(void* state, uint64_t value) {
  pcg64i_seed_state(state, value != 0 ? value : auto_seed64());
  return 2;
}

// Key k: increment 2k + 1, and 2k added to the state.
void pcg64i_apply_key(void* state, uint64_t key) {
  auto& g = *static_cast<Pcg64State*>(state);
  g.increment = 2 * key + 1;
  g.state += 2 * key;
}

int32_t pcg64i_key32(void* state, uint32_t key) {
  if (key == 0) return 0;
  pcg64i_apply_key(state, key);
  return 1;
}

int32_t pcg64i_key64(void* state, uint64_t key) {
  if (key == 0) return 0;
  pcg64i_apply_key(state, key);
  return 2;
}

int32_t pcg64i_key_double(void* state, double value) {
  uint64_t key;
  if (!key_from_double(value, 64, &key)) return 0;
  if (key != 0) pcg64i_apply_key(state, key);
  return 1;
}

// ---- PCG32I ----------------------------------------------------------------------------------------

struct Pcg32State {
  uint32_t state;
  uint32_t increment;  // 1 after seeding, 2k + 1 after key k
};
static_assert(sizeof(Pcg32State) == registration::kPcg32i.storage);
static_assert(sizeof(Pcg32State::state) == registration::kPcg32i.state_bytes);

constexpr uint32_t kPcg32Multiplier = 747796405U;        // 0x2C9277B5
constexpr uint32_t kPcg32OutputMultiplier = 277803737U;  // 0x108EF2D9

inline uint32_t pcg32_step(Pcg32State& g) {
  g.state = load_state(g.state) * kPcg32Multiplier + g.increment;
  return g.state;
}

inline uint32_t rxs_m_xs_32(uint32_t s) {
  const uint32_t w = ((s >> ((s >> 28) + 4)) ^ s) * kPcg32OutputMultiplier;
  return w ^ (w >> 22);
}

uint32_t pcg32i_next32(void* state) {
  return rxs_m_xs_32(pcg32_step(*static_cast<Pcg32State*>(state)));
}

uint64_t pcg32i_next64(void* state) {
  const uint64_t high = pcg32i_next32(state);
  return high << 32 | pcg32i_next32(state);
}

void pcg32i_seed_state(void* state, uint64_t seed) {
  *static_cast<Pcg32State*>(state) = Pcg32State{static_cast<uint32_t>(seed) + 1, 1};
}

int32_t pcg32i_seed32(void* state, uint32_t value) {
  pcg32i_seed_state(state, value != 0 ? value : auto_seed32());
  return 2;
}

// A 64-bit seed folds its halves together.
int32_t pcg32i_seed64(void* state, uint64_t value) {
  const uint32_t folded = static_cast<uint32_t>(value) ^ static_cast<uint32_t>(value >> 32);
  pcg32i_seed_state(state, value != 0 ? folded : auto_seed32());
  return 1;
}

void pcg32i_apply_key(void* state, uint32_t key) {
  auto& g = *static_cast<Pcg32State*>(state);
  g.increment = 2 * key + 1;
  g.state += 2 * key;
}

int32_t pcg32i_key32(void* state, uint32_t key) {
  if (key == 0) return 0;
  pcg32i_apply_key(state, key);
  return 2;
}

// Only the low 32 bits count; the high bits are dropped.
int32_t pcg32i_key64(void* state, uint64_t key) {
  if (key == 0) return 0;
  const auto low = static_cast<uint32_t>(key);
  if (low != 0) pcg32i_apply_key(state, low);
  return 1;
}

int32_t pcg32i_key_double(void* state, double value) {
  uint64_t key;
  if (!key_from_double(value, 32, &key)) return 0;
  if (key != 0) pcg32i_apply_key(state, static_cast<uint32_t>(key));
  return 1;
}

}  // namespace

// ---- Registration -----------------------------------------------------------------------------------

// Neither engine takes a key offset: its slots keep the no-op defaults of begin_registration.
void register_pcg64i(RngMethod* method, uint64_t) {
  begin_registration(method, registration::kPcg64i);
  install_describe_and_dumps<registration::kPcg64i>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(registration::kPcg64i.state_bytes)>;
  method->seed32 = pcg64i_seed32;
  method->seed64 = pcg64i_seed64;
  method->seed_double = seed_double<registration::kPcg64i, pcg64i_seed_state>;
  method->key32 = pcg64i_key32;
  method->key64 = pcg64i_key64;
  method->key_double = pcg64i_key_double;
  method->next32 = pcg64i_next32;
  method->next64 = pcg64i_next64;
  install_conversions64<pcg64i_next64>(method);
}

void register_pcg32i(RngMethod* method, uint64_t) {
  begin_registration(method, registration::kPcg32i);
  install_describe_and_dumps<registration::kPcg32i>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(registration::kPcg32i.state_bytes)>;
  method->seed32 = pcg32i_seed32;
  method->seed64 = pcg32i_seed64;
  method->seed_double = seed_double<registration::kPcg32i, pcg32i_seed_state>;
  method->key32 = pcg32i_key32;
  method->key64 = pcg32i_key64;
  method->key_double = pcg32i_key_double;
  method->next32 = pcg32i_next32;
  method->next64 = pcg32i_next64;
  install_conversions32<pcg32i_next32>(method);
}

}  // namespace qv
