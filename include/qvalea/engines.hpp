// Typed engines: one C++ type per engine, as pcg-cpp's and Random123's engines are, with the words a
// qvalea::Stream of that method gives, the engine's state and nothing else, and an inline operator().
//
//   qvalea::fry4x64 engine(42);                 // the words of Stream("FRY4X64", 42)
//   std::normal_distribution<double> normal;
//   double z = normal(engine);                  // a std::uniform_random_bit_generator
//   qvalea::Stream stream = engine.to_stream(); // a Stream that goes on from here, its samplers and all
//   qvalea::fry4x64 again(stream);              // and back
//
// Seeds mean what they mean for Stream(method, seed): a whole number the method holds goes in as it is,
// anything else throws qvalea::Error; no seed is Stream's default seed. The engines are made from the
// same engine types as the module's (qvalea/engines/*.hpp), so no word can differ. The dynamic Stream
// stays for methods chosen by name. Seed sequences and the conversions to and from Stream go through
// the library; everything else is in this header.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "qvalea/engines/mersenne.hpp"
#include "qvalea/engines/mh3.hpp"
#include "qvalea/engines/pcg.hpp"
#include "qvalea/engines/ranuni.hpp"
#include "qvalea/engines/subkey.hpp"
#include "qvalea/engines/threefry.hpp"
#include "qvalea/engines/xorshift.hpp"
#include "qvalea/stream.hpp"

namespace qvalea {

namespace detail {
// The engine state of a stream of `method`, copied into `out` (`bytes` long: the engine's whole
// state). Throws qvalea::Error (status::state_invalid) for a stream of another method.
void copy_engine_state(const Stream& stream, std::string_view method, void* out, size_t bytes);
// A stream of `method` whose engine state is `state`, checked as stream_from_state checks one; the
// rest is that of Stream(method, 1) (seed 1, no key, empty sampler caches).
Stream stream_at_engine_state(std::string_view method, const void* state, size_t bytes);

template <class Core>
concept advancing_core = requires(typename Core::state_type& s, uint64_t n) {
  Core::advance(s, n);
  Core::backstep(s, n);
};
template <class Core>
concept positioned_core = requires(const typename Core::state_type& s, uint64_t* words) {
  { Core::position(s, words) } -> std::same_as<bool>;
};
template <class Core>
concept mersenne_core = requires {
  typename Core::recurrence;
};
// In the library: a Mersenne Twister state (32 or 64 native bits) moved on by `words` (below 2^63)
// native words, as mersenne_advance moves a stream's.
void mersenne_advance_state(void* state, int native_bits, uint64_t words);
template <class Core>
concept seeking_core = requires(typename Core::state_type& s, uint64_t position) {
  Core::seek(s, position);
};
}  // namespace detail

// The engine made from the engine type Core (qvalea/engines/*.hpp).
template <class Core>
class engine {
 public:
  using core_type = Core;
  using state_type = typename Core::state_type;
  // As Stream's: the 64-bit word (next64); a 32-bit engine's is two of its words, the first one high.
  using result_type = uint64_t;
  static constexpr int native_bits = Core::native_bits;
  static constexpr uint64_t max_seed = Core::max_seed;
  static constexpr uint64_t default_seed = 5489;  // what engine() and seed() take, as Stream's

  // The method's name, as Stream::method_name() gives it.
  static constexpr std::string_view method() { return Core::name; }

  engine() : state_(seeded_state(default_seed)) {}
  explicit engine(Number seed_value) : state_(seeded_state(seed_value)) {}
  // Seed and key from a seed sequence, exactly as Stream(sequence, method) takes them; from the next four
  // words of [first, last) as from a seed sequence's (Boost.Random's iterator seeding: first moves past
  // them; fewer than four throw std::invalid_argument).
  template <seed_sequence SeedSequence>
  requires(!std::same_as<std::remove_cvref_t<SeedSequence>, engine>) explicit engine(SeedSequence& sequence)
      : engine(Stream(sequence, method())) {}
  template <seed_word_iterator It>
  engine(It& first, It last) : engine(from_words(first, last)) {}
  // The engine state of a stream of this method: the same words from here on (sampler caches aside).
  // Throws qvalea::Error (status::state_invalid) for a stream of another method.
  explicit engine(const Stream& stream) {
    detail::copy_engine_state(stream, method(), &state_, sizeof state_);
  }

  // seed(s) makes the engine equal to engine(s), seed() to engine(). Strict, as Stream(method, seed): a
  // seed the method does not hold (negative, fractional, above max_seed, or 0 where it would leave the
  // engine on a state it never leaves) throws qvalea::Error and leaves the engine as it was.
  void seed() { state_ = seeded_state(default_seed); }
  void seed(Number value) { state_ = seeded_state(value); }
  template <seed_sequence SeedSequence>
  requires(!std::same_as<std::remove_cvref_t<SeedSequence>, engine>) void seed(SeedSequence& sequence) {
    *this = engine(sequence);
  }
  template <seed_word_iterator It>
  void seed(It& first, It last) {
    *this = from_words(first, last);
  }

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return UINT64_MAX; }
  result_type operator()() { return next64(); }
  uint64_t next64() {
    if constexpr (native_bits == 64) {
      return Core::next(state_);
    } else {
      const uint64_t high = Core::next(state_);
      return high << 32 | Core::next(state_);
    }
  }
  uint32_t next32() {
    if constexpr (native_bits == 64) {
      return static_cast<uint32_t>(Core::next(state_) >> 32);
    } else {
      return Core::next(state_);
    }
  }
  // Fills [first, last) with next32() words, as Stream's generate and a seed sequence fill their ranges
  // (Boost.Random's generate), so an engine can seed another.
  template <std::output_iterator<uint32_t> It, std::sentinel_for<It> End>
  void generate(It first, End last) {
    for (; first != last; ++first)
      *first = next32();
  }

  // z results of operator(), skipped: the engine's jump where it has one, else z draws.
  void discard(unsigned long long z) {
    constexpr uint64_t words_per_result = 64 / native_bits;
    if constexpr (detail::advancing_core<Core>) {
      if (z <= UINT64_MAX / words_per_result) {
        Core::advance(state_, z * words_per_result);
        return;
      }
    }
    for (unsigned long long i = 0; i < z; ++i)
      next64();
  }

  // PCG and Threefry: moves the engine by n native words (next64 on 64-bit engines, next32 on 32-bit
  // ones), forward for n > 0 and back for n < 0, in O(log n) (PCG) or O(1) (Threefry): the state that n
  // draws leave, or that n draws from it lead to.
  void advance(int64_t n) requires detail::advancing_core<Core> {
    if (n >= 0) {
      Core::advance(state_, static_cast<uint64_t>(n));
    } else {
      Core::backstep(state_, uint64_t{0} - static_cast<uint64_t>(n));
    }
  }
  // The Mersenne Twisters: n native words forward by the jump polynomial, as Stream::advance (the count
  // is of the recurrence's words: a tempered 0, which the 32-bit engines skip, is counted). Throws
  // std::invalid_argument for n < 0: they do not go back.
  void advance(int64_t n) requires detail::mersenne_core<Core> {
    if (n < 0) throw std::invalid_argument("the Mersenne Twisters move forward only");
    detail::mersenne_advance_state(&state_, native_bits, static_cast<uint64_t>(n));
  }
  // Threefry: native words since seeding (as seek() takes them), when the counter tells it.
  std::optional<uint64_t> position() const requires detail::positioned_core<Core> {
    uint64_t words = 0;
    if (!Core::position(state_, &words)) return std::nullopt;
    return words;
  }
  // Threefry: the next native word becomes word `position` since seeding, under the engine's key.
  void seek(uint64_t position) requires detail::seeking_core<Core> { Core::seek(state_, position); }

  // The engine state as the module lays it out (the field names of state_layout(method())).
  const state_type& state() const { return state_; }

  // A stream of this method that goes on from this state, as stream_from_state makes one (seed 1, no key,
  // empty sampler caches).
  Stream to_stream() const { return detail::stream_at_engine_state(method(), &state_, sizeof state_); }

  bool operator==(const engine&) const = default;

  // The state's fields element by element in decimal, separated by spaces, as <random>'s engines write
  // theirs; >> reads them back, or sets failbit and leaves the engine as it was for values that are no
  // state the engine reaches.
  template <typename Char, typename Traits>
  friend std::basic_ostream<Char, Traits>& operator<<(std::basic_ostream<Char, Traits>& out,
                                                      const engine& e) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&e.state_);
    bool first = true;
    for (const engines::state_field& field : Core::fields) {
      for (size_t k = 0; k < field.count; ++k) {
        if (!first) out << out.widen(' ');
        first = false;
        out << element(bytes + field.offset + k * field.width, field.width);
      }
    }
    return out;
  }
  template <typename Char, typename Traits>
  friend std::basic_istream<Char, Traits>& operator>>(std::basic_istream<Char, Traits>& in, engine& e) {
    state_type read = e.state_;  // padding, if any, as it was
    auto* bytes = reinterpret_cast<unsigned char*>(&read);
    for (const engines::state_field& field : Core::fields) {
      for (size_t k = 0; k < field.count; ++k) {
        uint64_t value = 0;
        if (!(in >> value) || (field.width == 4 && value > UINT32_MAX)) {
          in.setstate(std::ios_base::failbit);
          return in;
        }
        store_element(bytes + field.offset + k * field.width, field.width, value);
      }
    }
    if constexpr (requires { Core::check(read); }) {
      if (Core::check(read) != nullptr) {
        in.setstate(std::ios_base::failbit);
        return in;
      }
    }
    e.state_ = read;
    return in;
  }

 private:
  // Four seed words taken from a range, handed over as a seed sequence's.
  struct taken_words {
    uint32_t words[4];
    template <class Out>
    void generate(Out first, Out last) {
      for (size_t i = 0; first != last; ++first, ++i)
        *first = i < 4 ? words[i] : 0;
    }
  };
  template <class It>
  static engine from_words(It& first, It last) {
    taken_words taken{};
    for (uint32_t& word : taken.words) {
      if (first == last)
        throw std::invalid_argument("qvalea::engine: a seed needs four words from the range");
      word = static_cast<uint32_t>(*first);
      ++first;
    }
    return engine(taken);
  }

  // The state seeding gives, from a state of zeros (the fields seeding leaves alone, SUBKEY's key, are 0 as
  // in a fresh stream).
  static state_type seeded_state(Number value) {
    const bool whole = value.integral() ? !value.negative() : is_whole(value.as_double());
    const uint64_t seed_word = value.integral() ? value.bits()
                               : whole          ? static_cast<uint64_t>(value.as_double())
                                                : 0;
    if (!whole || seed_word > max_seed) [[unlikely]]
      refuse_seed(value);
    state_type seeded;
    if constexpr (requires { Core::seeding_keeps_key; }) seeded = state_type{};
    Core::seed(seeded, seed_word);
    if (seed_word == 0 && never_changes(seeded)) [[unlikely]]
      refuse_zero_seed();
    return seeded;
  }

  // One element of a field, 4 or 8 bytes, as an unsigned number (an int32_t index is never negative in
  // a state the engine reaches).
  static uint64_t element(const unsigned char* at, size_t width) {
    if (width == 4) {
      uint32_t value;
      std::memcpy(&value, at, 4);
      return value;
    }
    uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
  }
  static void store_element(unsigned char* at, size_t width, uint64_t value) {
    if (width == 4) {
      const auto narrow = static_cast<uint32_t>(value);
      std::memcpy(at, &narrow, 4);
    } else {
      std::memcpy(at, &value, 8);
    }
  }

  static bool is_whole(double x) {
    return x >= 0 && x < 0x1p64 && static_cast<double>(static_cast<uint64_t>(x)) == x;
  }
  // A state the engine's step leaves as it is (the seed 0 of an engine that stays on 0).
  static bool never_changes(const state_type& s) {
    state_type stepped = s;
    Core::next(stepped);
    return std::memcmp(&stepped, &s, sizeof s) == 0;
  }
  [[noreturn, gnu::cold, gnu::noinline]] static void refuse_seed(Number value) {
    const std::string text = value.integral() ? (value.negative() ? "-" + std::to_string(~value.bits() + 1)
                                                                  : std::to_string(value.bits()))
                                              : std::to_string(value.as_double());
    throw Error(status::seed_mapped, "The seed " + text + " is not a whole number from 0 to " +
                                         std::to_string(max_seed) + " as method " + Core::name + " needs.");
  }
  [[noreturn, gnu::cold, gnu::noinline]] static void refuse_zero_seed() {
    throw Error(status::seed_mapped, std::string("The seed 0 would leave method ") + Core::name +
                                         " in a state it never leaves; give another seed.");
  }

  state_type state_;
};

// One type per engine, by the method's own name in lower case.
using pcg64i = engine<engines::pcg64i>;
using pcg32i = engine<engines::pcg32i>;
using fry2x64 = engine<engines::fry2x64>;
using fry2x32 = engine<engines::fry2x32>;
using fry4x64 = engine<engines::fry4x64>;
using xor64 = engine<engines::xor64>;
using xor128 = engine<engines::xor128>;
using xor1024 = engine<engines::xor1024>;
using xor4096 = engine<engines::xor4096>;
using xorgens = engine<engines::xorgens>;
using subkey32 = engine<engines::subkey32>;
using subkey64 = engine<engines::subkey64>;
using ranuni = engine<engines::ranuni>;
using mh3 = engine<engines::mh3>;
using mt1998 = engine<engines::mt1998>;
using mt32 = engine<engines::mt32>;
using mthybrid = engine<engines::mthybrid>;
using mt64 = engine<engines::mt64>;

// Every typed engine, one per reproducible engine of the engine table (a test holds the two together).
using typed_engines = std::tuple<pcg64i, pcg32i, fry2x64, fry2x32, fry4x64, xor64, xor128, xor1024, xor4096,
                                 xorgens, subkey32, subkey64, ranuni, mh3, mt1998, mt32, mthybrid, mt64>;

static_assert(std::uniform_random_bit_generator<pcg64i>);

}  // namespace qvalea
