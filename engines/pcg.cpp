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

// ---- The step and the output permutation, for both word widths ----------------------------------------

// The constants of each width: the congruential multiplier, the output multiplier and the shifts of
// RXS M XS (the top bits that select the random shift, its base, and the final xorshift).
template <class Word>
struct PcgConstants;

template <>
struct PcgConstants<uint64_t> {
  static constexpr uint64_t kMultiplier = 6364136223846793005ULL;         // 0x5851F42D4C957F2D
  static constexpr uint64_t kOutputMultiplier = 12605985483714917081ULL;  // 0xAEF17502108EF2D9
  static constexpr int kSelectShift = 59;
  static constexpr int kShiftBase = 5;
  static constexpr int kFinalShift = 43;
};

template <>
struct PcgConstants<uint32_t> {
  static constexpr uint32_t kMultiplier = 747796405U;        // 0x2C9277B5
  static constexpr uint32_t kOutputMultiplier = 277803737U;  // 0x108EF2D9
  static constexpr int kSelectShift = 28;
  static constexpr int kShiftBase = 4;
  static constexpr int kFinalShift = 22;
};

using Pcg64State = PcgState<uint64_t>;
using Pcg32State = PcgState<uint32_t>;
static_assert(sizeof(Pcg64State) == registration::kPcg64i.storage);
static_assert(sizeof(Pcg64State::state) == registration::kPcg64i.state_bytes);
static_assert(sizeof(Pcg32State) == registration::kPcg32i.storage);
static_assert(sizeof(Pcg32State::state) == registration::kPcg32i.state_bytes);

template <class Word>
inline Word pcg_step(PcgState<Word>& g) {
  g.state = load_state(g.state) * PcgConstants<Word>::kMultiplier + g.increment;
  return g.state;
}

template <class Word>
inline Word rxs_m_xs(Word s) {
  using C = PcgConstants<Word>;
  const Word w = ((s >> ((s >> C::kSelectShift) + C::kShiftBase)) ^ s) * C::kOutputMultiplier;
  return w ^ (w >> C::kFinalShift);
}

// The native draw: next64 of PCG64I, next32 of PCG32I.
template <class Word>
Word pcg_next(void* state) {
  return rxs_m_xs(pcg_step(*static_cast<PcgState<Word>*>(state)));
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
  if (method.next64 == pcg_next<uint64_t>) {
    auto& g = *static_cast<Pcg64State*>(state);
    g.state = advance_lcg(g.state, PcgConstants<uint64_t>::kMultiplier, g.increment, words);
  } else if (method.next32 == pcg_next<uint32_t>) {
    auto& g = *static_cast<Pcg32State*>(state);
    g.state = advance_lcg(g.state, PcgConstants<uint32_t>::kMultiplier, g.increment, words);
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

namespace {

// Both engines' records: the native width's key slots, draws and conversions. Neither takes a key
// offset: its slots keep the no-op defaults of begin_registration.
template <class Word, const EngineRegistration& Values>
void register_pcg(RngMethod* method) {
  begin_registration(method, Values);
  install_describe_and_dumps<Values>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(Values.state_bytes)>;
  if constexpr (sizeof(Word) == 8) {
    method->key32 = native64::key32<apply_key<Word>>;
    method->key64 = native64::key64<apply_key<Word>>;
    method->key_double = native64::key_double<apply_key<Word>>;
    method->next32 = next32_high_half<pcg_next<Word>>;
    method->next64 = pcg_next<Word>;
    install_conversions64<pcg_next<Word>>(method);
  } else {
    method->key32 = native32::key32<apply_key<Word>>;
    method->key64 = native32::key64<apply_key<Word>>;
    method->key_double = native32::key_double<apply_key<Word>>;
    method->next32 = pcg_next<Word>;
    method->next64 = next64_two_draws<pcg_next<Word>>;
    install_conversions32<pcg_next<Word>>(method);
  }
}

}  // namespace

void register_pcg64i(RngMethod* method, uint64_t) {
  register_pcg<uint64_t, registration::kPcg64i>(method);
}

void register_pcg32i(RngMethod* method, uint64_t) {
  register_pcg<uint32_t, registration::kPcg32i>(method);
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

template <class Word, UniformFn Uniform>
void pcg_fill_uniform(void* state, double* out, size_t count) {
  auto& g = *static_cast<PcgState<Word>*>(state);
  constexpr Word kM = PcgConstants<Word>::kMultiplier;
  const Word increment = g.increment;
  const Word double_multiplier = kM * kM;
  const Word double_increment = kM * increment + increment;
  Word last = g.state;                 // the state after the last word taken
  Word first = last * kM + increment;  // the next two states
  Word second = first * kM + increment;
  size_t done = 0;
  for (; done + 2 <= count; done += 2) {
    const Word x = rxs_m_xs(first);
    const Word y = rxs_m_xs(second);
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

const BulkMethod kBulkPcg64i = pcg_bulk<Pcg64State, next32_high_half<pcg_next<uint64_t>>, pcg_next<uint64_t>,
                                        u64_redraw<pcg_next<uint64_t>>, uint64_t>();
const BulkMethod kBulkPcg32i = pcg_bulk<Pcg32State, pcg_next<uint32_t>, next64_two_draws<pcg_next<uint32_t>>,
                                        u32_redraw<pcg_next<uint32_t>>, uint32_t>();

}  // namespace qv
