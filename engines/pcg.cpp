// The permuted congruential engines PCG64I and PCG32I: a linear congruential step on the state word,
// then pcg-cpp's RXS M XS output permutation (random xorshift, multiply, xorshift) of the new state.
// The key selects the generator's stream through the increment.
#include <cstdint>

#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/counter_rules.h"
#include "engines/engine_table.h"
#include "engines/jump_ahead.h"
#include "engines/key_slots.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"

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

// ---- Jump-ahead ------------------------------------------------------------------------------------

// n steps of state = state * multiplier + increment at once, in O(log n): the composed step
// (multiplier^n, increment * (multiplier^n - 1) / (multiplier - 1)) built from squarings of the step.
template <class Word>
Word advance_lcg(Word state, Word multiplier, Word increment, uint64_t steps) {
  Word total_multiplier = 1;
  Word total_increment = 0;
  while (steps > 0) {
    if ((steps & 1) != 0) {
      total_multiplier = static_cast<Word>(total_multiplier * multiplier);
      total_increment = static_cast<Word>(total_increment * multiplier + increment);
    }
    increment = static_cast<Word>((multiplier + 1) * increment);
    multiplier = static_cast<Word>(multiplier * multiplier);
    steps >>= 1;
  }
  return static_cast<Word>(total_multiplier * state + total_increment);
}

}  // namespace

bool pcg_skip(const RngMethod& method, void* state, uint64_t words) {
  if (method.next64 == pcg64i_next64) {
    auto& g = *static_cast<Pcg64State*>(state);
    g.state = advance_lcg(g.state, kPcg64Multiplier, g.increment, words);
  } else if (method.next32 == pcg32i_next32) {
    auto& g = *static_cast<Pcg32State*>(state);
    g.state = advance_lcg(g.state, kPcg32Multiplier, g.increment, words);
  } else {
    return false;
  }
  return true;
}

// ---- State fields and checks -----------------------------------------------------------------------

namespace {

// Seeding sets the increment to 1 and a key to 2k + 1: it is always odd. Any state word is reachable.
template <class Word>
const char* check_pcg(const void* state) {
  return (read_state<PcgState<Word>>(state).increment & 1) == 0 ? "increment is even; it is always odd"
                                                                : nullptr;
}

template <class Word>
constexpr StateLayout pcg_layout() {
  return StateLayout{{QV_STATE_FIELD(PcgState<Word>, state), QV_STATE_FIELD(PcgState<Word>, increment)},
                     check_pcg<Word>};
}

}  // namespace

const StateLayout kStatePcg64i = pcg_layout<uint64_t>();
const StateLayout kStatePcg32i = pcg_layout<uint32_t>();

// ---- Registration -----------------------------------------------------------------------------------

// Neither engine takes a key offset: its slots keep the no-op defaults of begin_registration.
void register_pcg64i(RngMethod* method, uint64_t) {
  begin_registration(method, registration::kPcg64i);
  install_describe_and_dumps<registration::kPcg64i>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(registration::kPcg64i.state_bytes)>;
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
  method->key32 = native32::key32<apply_key<uint32_t>>;
  method->key64 = native32::key64<apply_key<uint32_t>>;
  method->key_double = native32::key_double<apply_key<uint32_t>>;
  method->next32 = pcg32i_next32;
  method->next64 = next64_two_draws<pcg32i_next32>;
  install_conversions32<pcg32i_next32>(method);
}

// Seeding from an integer, without a zero test; stream set-up installs the seed slots over it.
void seed_state_pcg64i(void* state, uint64_t seed) {
  seed_state<uint64_t>(state, seed);
}

void seed_state_pcg32i(void* state, uint64_t seed) {
  seed_state<uint32_t>(state, seed);
}

// ---- Bulk draws ------------------------------------------------------------------------------------

// The bulk uniform of both engines splits the congruential recurrence, whose multiply-add is a chain
// of dependent steps, into two interleaved chains two steps apart (s' = M^2 s + (M + 1) c, exact modulo
// the word size), so that two outputs take one step's latency. Pairs are converted as the uniform
// slot converts them while both words are usable as they are; a pair with a word the slot would draw
// again, and the values after the last pair, go through the slot's own loop from the state after the
// last word taken.
namespace {

template <class Word>
constexpr Word pcg_multiplier() {
  if constexpr (sizeof(Word) == 8) {
    return kPcg64Multiplier;
  } else {
    return kPcg32Multiplier;
  }
}

inline bool usable_as_is(uint64_t x) {
  return x - 1 < kRoundsToTwoPow64 - 1;  // neither 0 nor rounding to 2^64
}
inline double uniform_of(uint64_t x) {
  return u64_to_double(x) * kTwoPowMinus64;
}
inline bool usable_as_is(uint32_t u) {
  return u != 0;
}
inline double uniform_of(uint32_t u) {
  return u * kTwoPowMinus32;
}

inline uint64_t permute_output(uint64_t s) {
  return rxs_m_xs_64(s);
}
inline uint32_t permute_output(uint32_t s) {
  return rxs_m_xs_32(s);
}

template <class Word, UniformFn Uniform>
void pcg_fill_uniform(void* state, double* out, size_t count) {
  auto& g = *static_cast<PcgState<Word>*>(state);
  constexpr Word kM = pcg_multiplier<Word>();
  const Word increment = g.increment;
  const Word double_multiplier = kM * kM;
  const Word double_increment = kM * increment + increment;
  Word last = g.state;                 // the state after the last word taken
  Word first = last * kM + increment;  // the next two states
  Word second = first * kM + increment;
  size_t done = 0;
  for (; done + 2 <= count; done += 2) {
    const Word x = permute_output(first);
    const Word y = permute_output(second);
    if (!usable_as_is(x) || !usable_as_is(y)) break;
    out[done] = uniform_of(x);
    out[done + 1] = uniform_of(y);
    last = second;
    first = first * double_multiplier + double_increment;
    second = second * double_multiplier + double_increment;
  }
  g.state = last;
  fill_with<PcgState<Word>, Uniform, double>(state, out + done, count - done);
}

template <class State, Next32Fn Next32, Next64Fn Next64, UniformFn Uniform, class Word>
constexpr BulkMethod pcg_bulk() {
  BulkMethod bulk = bulk_method<State, Next32, Next64, Uniform>();
  bulk.fill_uniform = pcg_fill_uniform<Word, Uniform>;
  return bulk;
}

}  // namespace

const BulkMethod kBulkPcg64i = pcg_bulk<Pcg64State, next32_high_half<pcg64i_next64>, pcg64i_next64,
                                        u64_redraw<pcg64i_next64>, uint64_t>();
const BulkMethod kBulkPcg32i = pcg_bulk<Pcg32State, pcg32i_next32, next64_two_draws<pcg32i_next32>,
                                        u32_redraw<pcg32i_next32>, uint32_t>();

}  // namespace qv
