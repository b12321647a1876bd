// The permuted congruential engines PCG64I and PCG32I: a linear congruential step on the state word,
// then pcg-cpp's RXS M XS output permutation (random xorshift, multiply, xorshift) of the new state.
// The key selects the generator's stream through the increment.
#include <cstdint>

#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/counter_rules.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/seed_key_slots.h"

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

// ---- State, seeding and key of both engines ------------------------------------------------------

template <class Word>
struct PcgState {
  Word state;
  Word increment;  // 1 after seeding, 2k + 1 after key k
};

template <class Word>
void seed_state(void* state, uint64_t seed) {
  *static_cast<PcgState<Word>*>(state) = PcgState<Word>{static_cast<Word>(seed) + 1, 1};
}

// Key k: increment 2k + 1, and 2k added to the state.
template <class Word>
void apply_key(void* state, Word key) {
  auto& g = *static_cast<PcgState<Word>*>(state);
  g.increment = 2 * key + 1;
  g.state += 2 * key;
}

// ---- PCG64I ----------------------------------------------------------------------------------------

using Pcg64State = PcgState<uint64_t>;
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

// ---- PCG32I ----------------------------------------------------------------------------------------

using Pcg32State = PcgState<uint32_t>;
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

}  // namespace

// ---- Registration -----------------------------------------------------------------------------------

// Neither engine takes a key offset: its slots keep the no-op defaults of begin_registration.
void register_pcg64i(RngMethod* method, uint64_t) {
  begin_registration(method, registration::kPcg64i);
  install_describe_and_dumps<registration::kPcg64i>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(registration::kPcg64i.state_bytes)>;
  method->seed32 = native64::seed32<seed_state<uint64_t>>;
  method->seed64 = native64::seed64<seed_state<uint64_t>>;
  method->seed_double = seed_double<registration::kPcg64i, seed_state<uint64_t>>;
  method->key32 = native64::key32<apply_key<uint64_t>>;
  method->key64 = native64::key64<apply_key<uint64_t>>;
  method->key_double = native64::key_double<apply_key<uint64_t>>;
  method->next32 = next32_high_half<pcg64i_next64>;
  method->next64 = pcg64i_next64;
  install_conversions64<pcg64i_next64>(method);
}

void register_pcg32i(RngMethod* method, uint64_t) {
  begin_registration(method, registration::kPcg32i);
  install_describe_and_dumps<registration::kPcg32i>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(registration::kPcg32i.state_bytes)>;
  method->seed32 = native32::seed32<seed_state<uint32_t>>;
  method->seed64 = native32::seed64<seed_state<uint32_t>>;
  method->seed_double = seed_double<registration::kPcg32i, seed_state<uint32_t>>;
  method->key32 = native32::key32<apply_key<uint32_t>>;
  method->key64 = native32::key64<apply_key<uint32_t>>;
  method->key_double = native32::key_double<apply_key<uint32_t>>;
  method->next32 = pcg32i_next32;
  method->next64 = next64_two_draws<pcg32i_next32>;
  install_conversions32<pcg32i_next32>(method);
}

// ---- Bulk draws ------------------------------------------------------------------------------------

const BulkMethod kBulkPcg64i =
    bulk_method<Pcg64State, next32_high_half<pcg64i_next64>, pcg64i_next64, u64_redraw<pcg64i_next64>>();
const BulkMethod kBulkPcg32i =
    bulk_method<Pcg32State, pcg32i_next32, next64_two_draws<pcg32i_next32>, u32_redraw<pcg32i_next32>>();

}  // namespace qv
