// The permuted congruential engines PCG64I and PCG32I as one type per word width: a linear congruential
// step on the state word, then pcg-cpp's RXS M XS output permutation (random xorshift, multiply,
// xorshift) of the new state. The key selects the generator's stream through the increment. The module's
// engines and the typed engines of qvalea/engines.hpp are both made from it. Standard library only.
#pragma once

#include <cstdint>

#include "qvalea/engines/layout.hpp"

namespace qvalea::engines {

template <class Word>
struct pcg_constants;

template <>
struct pcg_constants<uint64_t> {
  static constexpr uint64_t multiplier = 6364136223846793005ULL;
  static constexpr uint64_t output_multiplier = 12605985483714917081ULL;
  static constexpr int select_shift = 59;  // the top bits that select the random shift
  static constexpr int shift_base = 5;
  static constexpr int final_shift = 43;
};

template <>
struct pcg_constants<uint32_t> {
  static constexpr uint32_t multiplier = 747796405U;
  static constexpr uint32_t output_multiplier = 277803737U;
  static constexpr int select_shift = 28;
  static constexpr int shift_base = 4;
  static constexpr int final_shift = 22;
};

template <class Word>
struct pcg {
  using word = Word;
  using constants = pcg_constants<Word>;
  static constexpr int native_bits = 8 * sizeof(Word);
  static constexpr const char* name = native_bits == 64 ? "PCG64I" : "PCG32I";
  static constexpr uint64_t max_seed = static_cast<Word>(~Word{0});

  struct state_type {
    Word state;
    Word increment;  // 1 after seeding, 2k + 1 after key k
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {QVALEA_STATE_FIELD(state_type, state),
                                           QVALEA_STATE_FIELD(state_type, increment)};

  // The state word as a plain load into a register. AMD Zen cores hand a stored word to a later plain
  // load of it without the store-forwarding delay, but not to a load folded into a multiply; as every
  // draw stores the state that the next draw loads, the empty asm (which emits nothing) keeps the
  // compiler from folding the load and roughly halves the time of a draw there.
  static Word load(const Word& word) {
    Word value = word;
#if defined(__GNUC__)
    asm("" : "+r"(value));
#endif
    return value;
  }

  static void seed(state_type& s, uint64_t value) {
    s = state_type{static_cast<Word>(static_cast<Word>(value) + 1), 1};
  }

  // Key k: increment 2k + 1, and 2k added to the state.
  static void key(state_type& s, Word k) {
    s.increment = static_cast<Word>(2 * k + 1);
    s.state = static_cast<Word>(s.state + 2 * k);
  }

  static Word step(state_type& s) {
    s.state = static_cast<Word>(load(s.state) * constants::multiplier + s.increment);
    return s.state;
  }

  static Word output(Word x) {
    using C = constants;
    const Word w =
        static_cast<Word>(((x >> ((x >> C::select_shift) + C::shift_base)) ^ x) * C::output_multiplier);
    return static_cast<Word>(w ^ (w >> C::final_shift));
  }

  // The native draw: the permutation of the stepped state.
  static Word next(state_type& s) {
    return output(step(s));
  }

  // n steps of state = state * multiplier + increment at once, in O(log n): the composed step
  // (multiplier^n, increment * (multiplier^n - 1) / (multiplier - 1)) built from squarings of the step.
  // The period is 2^bits, so n counts modulo it: n = 2^bits - 1 steps back by one.
  static Word advanced(Word x, Word increment, uint64_t steps) {
    Word multiplier = constants::multiplier;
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
    return static_cast<Word>(total_multiplier * x + total_increment);
  }

  static void advance(state_type& s, uint64_t words) {
    s.state = advanced(s.state, s.increment, words);
  }
  static void backstep(state_type& s, uint64_t words) {
    s.state = advanced(s.state, s.increment, static_cast<uint64_t>(Word{0} - static_cast<Word>(words)));
  }

  // The number of steps from `from` to `to` under one increment (pcg-cpp's distance, bit by bit from
  // the lowest: each bit of the distance is the one step of 2^k that makes that bit of the states agree).
  static Word distance(Word from, Word to, Word increment) {
    Word multiplier = constants::multiplier;
    Word bit = 1;
    Word steps = 0;
    while (from != to) {
      if ((from & bit) != (to & bit)) {
        from = static_cast<Word>(from * multiplier + increment);
        steps = static_cast<Word>(steps | bit);
      }
      bit = static_cast<Word>(bit << 1);
      increment = static_cast<Word>((multiplier + 1) * increment);
      multiplier = static_cast<Word>(multiplier * multiplier);
    }
    return steps;
  }

  // Seeding sets the increment to 1 and a key to 2k + 1: it is always odd. Any state word is reachable.
  static const char* check(const state_type& s) {
    return (s.increment & 1) == 0 ? "increment is even; it is always odd" : nullptr;
  }
};

using pcg64i = pcg<uint64_t>;
using pcg32i = pcg<uint32_t>;

}  // namespace qvalea::engines
