// qvalea::Stream: the library's reproducible random-number streams for C++ programs, without a host.
//
//   qvalea::Stream stream("FRY4X64", /*seed=*/42, /*key=*/7);
//   double u = stream.uniform();              // the stream's (0,1) uniform
//   double z = stream.normal();               // any of the distributions
//   std::shuffle(v.begin(), v.end(), stream); // a std::uniform_random_bit_generator
//   qvalea::Stream plain(42);                 // the default method, seed 42
//   auto fresh = qvalea::Stream::automatic("MT64");  // a seed of its own, asked for by name
//
// A stream is set up as the module sets up the streams of its routines: the same method names and
// aliases, engines, statuses and messages. Seeds mean what they say: no seed is the default seed
// (Stream::default_seed), an automatic seed is asked for by name, and a given seed (0 included) or key
// goes in exactly as given; one the method cannot take as given (negative,
// fractional, too large, NaN), a key offset beyond the engine's field, an unknown method throw
// qvalea::Error, unless the stream is lenient and does what the host does. Every value it returns is one
// the stream itself produces. Messages go to a handler (stderr by default); warnings are shown as well as
// errors.
#pragma once

#if defined(_MSVC_LANG) ? _MSVC_LANG < 202002L : __cplusplus < 202002L
#error "qvalea needs C++20 (std::span, concepts): compile with -std=c++20 or later"
#else

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "qvalea/engines/mersenne.hpp"

namespace qv {
struct RngStream;
}

namespace qvalea {

// Every status code the library returns or raises, by name. status_text(code) gives its catalogue text
// (with the argument conversions of messages left in place), or "unknown status 0x..." for others.
namespace status {
inline constexpr uint32_t ok = 0;
// Stream set-up statuses.
inline constexpr uint32_t unknown_method = 0x8c7fe80b;  // the name is not known or too long: MTHYBRID
inline constexpr uint32_t no_hardware = 0x8c7fe80c;     // the hardware generator is missing: MTHYBRID
inline constexpr uint32_t seed_not_taken = 0x8c7fe80d;  // a seed was given to a method that takes none
inline constexpr uint32_t key_not_taken = 0x8c7fe80f;   // a key was given to a method that takes none
inline constexpr uint32_t key_invalid = 0x8c7fe810;     // the key was not valid or too large
// Messages of stream set-up and seed mapping.
inline constexpr uint32_t seed_ignored = 0x8c7fe817;
inline constexpr uint32_t seed_mapped = 0x8c7fe818;
inline constexpr uint32_t seed_mapping_out_of_range = 0x8c7fe819;
inline constexpr uint32_t key_ignored = 0x8c7fe81a;
inline constexpr uint32_t key_not_valid = 0x8c7fe81b;
inline constexpr uint32_t key_too_large = 0x8c7fe81c;
inline constexpr uint32_t announced = 0x8c7fe828;
inline constexpr uint32_t announced_with_seed = 0x8c7fe829;
inline constexpr uint32_t announced_with_seed_and_key = 0x8c7fe82a;
inline constexpr uint32_t method_registered = 0x8c7fe851;
inline constexpr uint32_t method_state_size = 0x8c7fe852;
// Configuration access.
inline constexpr uint32_t setting_not_whole = 0x8c7fe8c8;
inline constexpr uint32_t setting_not_keyword = 0x8c7fe8c9;
inline constexpr uint32_t limit_used_up = 0x8c7fe8ca;
// The permutation routines.
inline constexpr uint32_t argument_messages_limited = 0x8c7febe9;
inline constexpr uint32_t argument_unusable = 0x8c7fec07;
inline constexpr uint32_t argument_type_not_permutable = 0x8c7fec08;
inline constexpr uint32_t argument_type_differs = 0x8c7fec09;
inline constexpr uint32_t argument_length_differs = 0x8c7fec0a;
inline constexpr uint32_t argument_kind_differs = 0x8c7fec0b;
inline constexpr uint32_t argument_value_too_long = 0x8c7fec0c;
inline constexpr uint32_t routine_rejected = 0x8001d802;
inline constexpr uint32_t routine_no_memory = 0x8001d811;
inline constexpr uint32_t routine_not_done = 0x1d804;
// Host statuses passed on.
inline constexpr uint32_t no_memory = 0x803fc002;
inline constexpr uint32_t value_of_other_type = 0x803fc009;
inline constexpr uint32_t text_where_number_asked = 0x803fc264;
inline constexpr uint32_t no_value = 0x803fc26a;
// The C++ interface's own: bytes given to Stream::restore that are no saved stream.
inline constexpr uint32_t state_invalid = 0x8c7fe8f0;
// ... and a stream that repeats itself where it should give another value (integers() on a stuck engine).
inline constexpr uint32_t stream_repeats = 0x8c7fe8f1;
// ... and a distribution's parameter outside its domain (the message names the parameter).
inline constexpr uint32_t parameter_outside_domain = 0x8c7fe8f2;
// ... and a moved-from stream asked for what only a stream with an engine has.
inline constexpr uint32_t stream_moved_from = 0x8c7fe8f3;
}  // namespace status

std::string status_text(uint32_t code);

// What a strict stream throws when its set-up falls back to another method or reports an error, and what
// Stream::restore throws for bytes that are no saved stream. code() is the status, what() the message
// with the offending input.
class Error : public std::runtime_error {
 public:
  Error(uint32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
  uint32_t code() const noexcept { return code_; }

 private:
  uint32_t code_;
};

// A seed or key as the caller gives it, an integer of any integral type or a double. A whole number the
// method takes goes to the engine as it is (Stream("MT64", 9007199254740993ULL) draws what
// std::mt19937_64(9007199254740993) draws, Stream("MT64", 0) what std::mt19937_64(0) draws); a double
// that holds a whole number is that number. Anything else is refused by a strict stream; a lenient one
// gives it the host's path: a seed mapped into the method's range or replaced, a key reported.
class Number {
 public:
  template <std::integral T>
  constexpr Number(T value) noexcept
      : integral_(true), negative_(is_negative(value)), bits_(static_cast<uint64_t>(value)) {}
  constexpr Number(double value) noexcept : real_(value) {}

  constexpr bool integral() const noexcept { return integral_; }
  constexpr bool negative() const noexcept { return integral_ ? negative_ : real_ < 0; }
  // The integer's two's-complement bits (integral() only).
  constexpr uint64_t bits() const noexcept { return bits_; }
  // The value as a double (rounded for an integer beyond 2^53).
  constexpr double as_double() const noexcept {
    if (!integral_) return real_;
    return negative_ ? -static_cast<double>(~bits_ + 1) : static_cast<double>(bits_);
  }

 private:
  template <class T>
  static constexpr bool is_negative(T value) noexcept {
    if constexpr (std::is_signed_v<T>) {
      return value < 0;
    } else {
      return false;
    }
  }
  bool integral_ = false;
  bool negative_ = false;
  uint64_t bits_ = 0;
  double real_ = 0;
};

// A message as the built-in host shows it: level 1 information, 2 note, 3 warning, 4 error; code 0 for
// plain texts; the text with its arguments filled in (UTF-8).
struct Message {
  int level;
  uint32_t code;
  std::string text;
};
using MessageHandler = std::function<void(const Message&)>;

// Replaces the process-wide message handler (an empty handler restores the default, stderr).
void set_message_handler(MessageHandler handler);

// Stores a setting in the built-in host's name-value store, e.g. configure("OSENV.NYX_RNG_MESSAGES",
// "ALL") or configure("qvbug.RNGSEED", 12345.0). Streams read the settings afresh at every use.
void configure(std::string_view key, std::string_view text);
void configure(std::string_view key, double value);
void unconfigure(std::string_view key);

// What a stream is asked for. An empty method takes the configured default (OSENV.NYX_RNG_METHOD),
// else default_method(); no seed is the default seed (Stream::default_seed) unless automatic_seed asks
// for an automatic one, any given seed (0 included) is that seed; the key offset separates streams under
// one key. A strict stream (the default) throws qvalea::Error for
// a seed, key or key offset the method does not take as given, an unknown method, or any problem set-up
// reports; lenient = true keeps the host's behaviour: the fallback, with its warning and the code in
// status().
struct StreamOptions {
  std::string method;
  std::optional<Number> seed;
  std::optional<Number> key;
  uint64_t key_offset = 0;
  bool lenient = false;
  bool automatic_seed = false;  // an automatic seed instead of the default one; a given seed is an Error
};

// One method name or alias as users write it, with what it selects and what it takes.
struct MethodInfo {
  std::string name;         // e.g. "FRY4X64", "MT19937"
  std::string engine;       // the engine it selects, e.g. "MT32"
  std::string description;  // the engine's description (empty for RANUNI)
  int seed_bits;            // width of the seed (0: no seed)
  uint64_t max_seed;
  uint64_t max_key;     // the largest key the stream applies as given (0: no key); larger keys are errors
  int key_bits;         // bits of max_key
  bool needs_hardware;  // the processor's hardware generator
  bool available;       // false when it needs the hardware generator this processor lacks (MTHYBRID is used)
  int native_bits;      // 32 or 64
  bool seekable;        // seek() positions it
};
// Every method name and alias in the order method selection tries them.
std::vector<MethodInfo> methods();
// The method a stream gets when neither the program nor the configuration names one.
std::string default_method();
// Why the module would not use `seed` as it is as the forced seed (qvbug.RNGSEED, which holds a double
// and forces every automatic seed) of a stream of `method` (empty: the configured default): a value a
// double does not hold, not a whole number from 1 to the method's seed range, or a method without seed.
// Nothing when it would.
[[nodiscard]] std::optional<std::string> forced_seed_problem(std::string_view method, const Number& seed);
// True for the name of an engine conversion slot that Stream::draw takes ("uniform", "u53_co", ...).
bool is_conversion_slot(std::string_view name);
// Up to `limit` of the candidates closest to `name` (by edit distance, ignoring case), the closest
// first; none further than half the name's length (or 2).
std::vector<std::string> similar_names(std::string_view name, std::span<const std::string> candidates,
                                       size_t limit = 3);
// Up to `limit` known method names closest to `name`, as similar_names ranks them.
std::vector<std::string> similar_method_names(std::string_view name, size_t limit = 3);
// RANDPERM's choice of a partner: the exchange at position i of n values swaps it with position
// i + exchange_partner_offset(u, n - i), u the stream's next uniform; trunc(u * range) kept within
// 0 .. range - 1 (NaN gives 0), for a range from 1 to 2^53.
int64_t exchange_partner_offset(double u, uint64_t range);

// The types integers() draws: every integral type but bool and the character types, as <random>'s
// uniform_int_distribution takes them (a char's signedness differs between platforms).
template <class T>
concept integer_bound =
    std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool> &&
    !std::same_as<std::remove_cv_t<T>, char> && !std::same_as<std::remove_cv_t<T>, wchar_t> &&
    !std::same_as<std::remove_cv_t<T>, char8_t> && !std::same_as<std::remove_cv_t<T>, char16_t> &&
    !std::same_as<std::remove_cv_t<T>, char32_t>;

class Stream;

namespace detail {
// A seekable engine's state right after seeding, held in the stream itself: the counter engines' states
// are small, so making a stream allocates nothing for it. Copies only states that fit.
class SeekOrigin {
 public:
  static constexpr size_t capacity = 104;
  void assign(const unsigned char* first, const unsigned char* last) {
    const size_t size = static_cast<size_t>(last - first);
    if (size > capacity) throw std::length_error("qvalea::Stream: a seek origin larger than its room");
    if (size != 0) std::memcpy(bytes_.data(), first, size);
    size_ = size;
  }
  const unsigned char* data() const { return bytes_.data(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

 private:
  std::array<unsigned char, capacity> bytes_{};
  size_t size_ = 0;
};
}  // namespace detail

// A stream seen as a generator of 32-bit words: each call is next32(). Holder is Stream& (a view of a
// stream that outlives it) or Stream (it owns the stream).
template <class Holder>
class Words32 {
 public:
  using result_type = uint32_t;
  explicit Words32(Holder stream) : stream_(static_cast<Holder&&>(stream)) {}
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<uint32_t>::max(); }
  result_type operator()() { return stream_.next32(); }
  // Leaves the stream where z calls leave it (one native word a call on every engine).
  void discard(uint64_t z) { stream_.skip_native(z); }
  Stream& stream() { return stream_; }

 private:
  Holder stream_;
};

// What Stream takes as a seed sequence: std::seed_seq, boost::random::seed_seq, or anything whose
// generate(first, last) fills a range of 32-bit words. A Stream is none (it is copied, not seeded from).
template <class T>
concept seed_sequence =
    !std::derived_from<std::remove_cvref_t<T>, Stream> && requires(T & sequence, uint32_t* words) {
  sequence.generate(words, words + 4);
};

// An iterator over the whole numbers Stream(first, last) and seed(first, last) take as seed words (the
// character types are names, not words).
template <class It>
concept seed_word_iterator = std::input_iterator<It> && std::integral<std::iter_value_t<It> > &&
                             !std::same_as<std::iter_value_t<It>, char> &&
                             !std::same_as<std::iter_value_t<It>, wchar_t>;

class Stream {
 public:
  // Always the engine's 64-bit output (next64): the bounds of a standard generator must be constants,
  // so 32-bit engines deliver theirs through next64 as well. next32() gives the 32-bit words.
  using result_type = uint64_t;

  // The seed a stream takes when none is given, on every method that takes a seed (std::mt19937's
  // default): Stream() and Stream("MT32") are the same stream every time. Methods without seed (the
  // hardware generator) take none.
  static constexpr uint64_t default_seed = 5489;

  // The configured or default method with the default seed.
  Stream();
  explicit Stream(const StreamOptions& options);
  // A stream of the named method; no seed is the default seed, no key none.
  explicit Stream(std::string_view method, std::optional<Number> seed = {}, std::optional<Number> key = {},
                  uint64_t key_offset = 0);
  // As above; a null name throws qvalea::Error (status::unknown_method).
  explicit Stream(const char* method, std::optional<Number> seed = {}, std::optional<Number> key = {},
                  uint64_t key_offset = 0);
  // The configured or default method with this seed, as <random>'s engines take one.
  template <std::integral T>
  explicit Stream(T seed) : Stream(StreamOptions{{}, Number(seed), {}, 0, false}) {}
  // Seed and key from a seed sequence: four words w0..w3 give the seed w0 + 2^32 w1 and the key
  // w2 + 2^32 w3, each reduced modulo one more than the largest value the method takes as given (its
  // max_seed, its key limit); a method without key gets none (qvalea::sequence_seed, seeds.hpp, is the
  // rule). The method comes before or after it.
  template <seed_sequence SeedSequence>
  explicit Stream(SeedSequence& sequence, std::string_view method = {})
      : Stream(options_from_words(generated_words(sequence), method, 0)) {}
  template <seed_sequence SeedSequence>
  Stream(std::string_view method, SeedSequence& sequence)
      : Stream(options_from_words(generated_words(sequence), method, 0)) {}
  // The default method seeded from the next four words of [first, last) as from a seed sequence's
  // words (each taken modulo 2^32), with first moved past them; fewer than four throw
  // std::invalid_argument (Boost.Random's iterator seeding).
  template <seed_word_iterator It>
  Stream(It& first, It last) : Stream(options_from_words(taken_words(first, last), {}, 0)) {}
  // A stream with an automatic seed: from the system, or qvbug.RNGSEED when that forces one.
  static Stream automatic(std::string_view method = {}, std::optional<Number> key = {},
                          uint64_t key_offset = 0);
  ~Stream();
  // A copy continues from the same position with the same outputs, independently of the original. A
  // moved-from stream is empty: it compares equal to other empty streams, copies as an empty stream,
  // takes a stream by assignment, seed() sets it up as Stream() would, and every other member throws
  // qvalea::Error (status::stream_moved_from).
  Stream(const Stream& other);
  Stream& operator=(const Stream& other);
  Stream(Stream&& other) noexcept;
  Stream& operator=(Stream&& other) noexcept;

  // 0 when set-up went without problems, else the first status code (only a lenient stream has one:
  // e.g. status::unknown_method, and MTHYBRID is used). The stream is usable either way.
  uint32_t status() const;
  std::string method_name() const;  // the resolved engine, e.g. "FRY4X64"
  std::string description() const;
  uint64_t initial_seed() const;  // the integer seed the engine was given (the automatic one, if so)
  uint64_t key() const;
  uint64_t key_offset() const;

  // Start the stream afresh, same method, key and key offset, as the constructor would: seed() with the
  // default seed, seed(value) with that seed, seed(sequence) and seed(first, last) from seed words (a
  // strict stream throws qvalea::Error for a seed its method does not take, and is unchanged). On an
  // empty (moved-from) stream they set up the default method, as Stream(), Stream(value), ... do.
  void seed();
  void seed(Number value);
  template <seed_sequence SeedSequence>
  void seed(SeedSequence& sequence) {
    reseed_from_words(generated_words(sequence));
  }
  template <seed_word_iterator It>
  void seed(It& first, It last) {
    reseed_from_words(taken_words(first, last));
  }
  int native_bits() const;  // 32 or 64

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
  result_type operator()() { return next64_(state_); }
  uint64_t next64() { return next64_(state_); }
  uint32_t next32() { return next32_(state_); }
  double uniform() { return uniform_(state_); }
  // Fills the span with the engine's next words: exactly what as many calls of next32() (or next64())
  // give, drawn in bulk.
  void generate(std::span<uint32_t> out);
  void generate(std::span<uint64_t> out);
  // Fills [first, last) with next32() words, as a seed sequence fills its range (Boost.Random's
  // generate), so a stream can seed another engine.
  template <std::output_iterator<uint32_t> It, std::sentinel_for<It> End>
  void generate(It first, End last) {
    if constexpr (std::contiguous_iterator<It> && std::sized_sentinel_for<End, It> &&
                  std::same_as<std::iter_value_t<It>, uint32_t>) {
      generate(std::span<uint32_t>(std::to_address(first), static_cast<size_t>(last - first)));
    } else {
      for (; first != last; ++first)
        *first = next32();
    }
  }
  // The stream as a generator of its next32() words (result_type uint32_t): over a Mersenne Twister,
  // <random>'s distributions and std::shuffle give what they give over std::mt19937. The view of an
  // lvalue draws from the stream; the view of a temporary owns it.
  Words32<Stream&> words32() & { return Words32<Stream&>(*this); }
  Words32<Stream> words32() && { return Words32<Stream>(std::move(*this)); }

  // Restarts the sequence from the stream's seed and key (set-up runs again).
  void restart();
  // Threefry engines: the next native word (next64 on 64-bit engines, next32 on FRY2X32) becomes word
  // `position` of those the stream gave since it was seeded (counted from 0). False, and nothing
  // changed, for engines that cannot seek.
  [[nodiscard]] bool seek(uint64_t position);
  // Leaves the stream where z calls of operator() leave it (two native words a call on 32-bit engines):
  // Threefry in O(1), PCG in O(log z), others by stepping.
  void discard(uint64_t z);
  // Skips n native words (next64 on 64-bit engines, next32 on 32-bit ones) as if they had been drawn.
  void skip_native(uint64_t n);
  // Moves the stream by n native words (as seek() counts them), forward for n > 0 and back for n < 0,
  // where the engine can jump: PCG in O(log n) both ways, Threefry in O(1) both ways, the Mersenne
  // Twisters forward by the jump polynomial. The state is the one n draws leave (or lead from); the
  // sampler caches stay as they are. False, and nothing changed, elsewhere.
  [[nodiscard]] bool advance(int64_t n);
  // Native words drawn since the stream was seeded (what seek() takes to come back here), where the
  // engine's state tells it: Threefry and PCG. Nothing for the other engines.
  std::optional<uint64_t> position() const;

  // The stream's whole state: method, seed, key, engine state, sampler caches (a versioned format with
  // a checksum). restore() rebuilds the stream, or throws qvalea::Error (status::state_invalid) for
  // bytes that are truncated, corrupted or no saved stream.
  std::vector<std::byte> save() const;
  static Stream restore(std::span<const std::byte> bytes);
  // Same method, seed, key and key offset, at the same position with the same state (engine and
  // sampler caches): the two give the same outputs from here on.
  bool operator==(const Stream& other) const;
  // The whole state as one line of text ("qvalea" and the saved form in hexadecimal), as <random>'s
  // engines write theirs, to any character stream; >> reads it back, or sets failbit and leaves the
  // stream as it was. Writing an empty stream throws qvalea::Error.
  template <class CharT, class Traits>
  friend std::basic_ostream<CharT, Traits>& operator<<(std::basic_ostream<CharT, Traits>& out,
                                                       const Stream& stream) {
    const std::string text = stream.text_form();
    std::basic_string<CharT, Traits> wide;
    for (const char c : text)
      wide += out.widen(c);
    return out << wide;
  }
  template <class CharT, class Traits>
  friend std::basic_istream<CharT, Traits>& operator>>(std::basic_istream<CharT, Traits>& in,
                                                       Stream& stream) {
    std::basic_string<CharT, Traits> tag;
    std::basic_string<CharT, Traits> digits;
    if (!(in >> tag >> digits)) return in;
    if (!stream.read_text_form(narrowed(in, tag), narrowed(in, digits))) in.setstate(std::ios::failbit);
    return in;
  }

  // The engine's conversion slots by name ("u53_co", "uniform_full", ...): one value, or nothing when
  // the engine leaves that slot empty or the name is unknown.
  [[nodiscard]] std::optional<double> draw(std::string_view slot);
  [[nodiscard]] bool has_slot(std::string_view slot) const;

  // Scalar forms of the distributions. Parameters outside the domain throw qvalea::Error
  // (status::parameter_outside_domain, the message names the parameter); a lenient stream gives the
  // host's missing value (a NaN) instead.
  double bernoulli(double p);
  double beta(double a, double b);
  double binomial(int32_t n, double p);
  double cauchy();
  double chi_square(double df);
  double erlang(int32_t shape);
  double exponential();
  double f(double df1, double df2);
  double gamma(double shape);
  double geometric(double p);
  double hypergeometric(int32_t population, int32_t successes, int32_t draws);
  double lognormal();
  double neg_binomial(double p, double r);
  double normal();
  double poisson(double mean);
  double table(std::span<const double> probabilities);
  double t(double df);
  double triangular(double mode);
  double uniform_variate();
  double weibull(double shape, double scale);

  // Location and scale, and bounded integers: the module's sampler with the scaling applied afterwards,
  // so normal(0, 1) equals normal() and gamma(shape, 1) equals gamma(shape). lognormal(mu, sigma) is
  // exp(mu + sigma * z) of the normal deviate z that lognormal() exponentiates. integers(low, high) is
  // uniform on [low, high) without bias, for any integral types (the unsigned 64-bit range included):
  // next64 words below 2^64 mod (high - low) are drawn again, the others give low + word mod (high -
  // low). A stream that cannot give another word (its state repeats itself) throws qvalea::Error instead
  // of drawing for ever. Parameters outside a distribution's domain (a negative or non-finite scale,
  // low > high or non-finite bounds for uniform) throw qvalea::Error as above; low >= high for
  // integers throws std::invalid_argument.
  double normal(double mean, double sd);
  double lognormal(double mu, double sigma);
  double exponential(double scale);
  double uniform(double low, double high);
  double gamma(double shape, double scale);
  template <integer_bound Low, integer_bound High>
  std::common_type_t<Low, High> integers(Low low, High high) {
    using T = std::common_type_t<Low, High>;
    if (!std::cmp_less(low, high) || !std::in_range<T>(low) || !std::in_range<T>(high))
      refuse_integer_range(std::to_string(low), std::to_string(high));
    return offset_by(static_cast<T>(low),
                     bounded_word(integer_width(static_cast<T>(low), static_cast<T>(high))));
  }

  int32_t fill_normal(std::span<double> out, double mean, double sd);
  int32_t fill_lognormal(std::span<double> out, double mu, double sigma);
  int32_t fill_exponential(std::span<double> out, double scale);
  int32_t fill_uniform(std::span<double> out, double low, double high);
  int32_t fill_gamma(std::span<double> out, double shape, double scale);
  template <integer_bound T>
  void integers(std::span<T> out, std::type_identity_t<T> low, std::type_identity_t<T> high) {
    if (!(low < high)) refuse_integer_range(std::to_string(low), std::to_string(high));
    const uint64_t width = integer_width(low, high);
    uint64_t words[kBoundedBlock];
    for (size_t done = 0; done < out.size(); done += kBoundedBlock) {
      const size_t count = out.size() - done < kBoundedBlock ? out.size() - done : kBoundedBlock;
      fill_bounded_words(width, words, count);
      for (size_t i = 0; i < count; ++i)
        out[done + i] = offset_by(low, words[i]);
    }
  }
  // For containers that convert to a span of int64_t (std::vector<int64_t>, ...).
  void integers(std::span<int64_t> out, int64_t low, int64_t high) { integers<int64_t>(out, low, high); }

  // Array forms: fill every element, each drawn as by the scalar form. Return 0, the span filled (an
  // empty one has nothing to fill).
  int32_t fill_bernoulli(std::span<double> out, double p);
  int32_t fill_beta(std::span<double> out, double a, double b);
  int32_t fill_binomial(std::span<double> out, int32_t n, double p);
  int32_t fill_cauchy(std::span<double> out);
  int32_t fill_chi_square(std::span<double> out, double df);
  int32_t fill_erlang(std::span<double> out, int32_t shape);
  int32_t fill_exponential(std::span<double> out);
  int32_t fill_f(std::span<double> out, double df1, double df2);
  int32_t fill_gamma(std::span<double> out, double shape);
  int32_t fill_geometric(std::span<double> out, double p);
  int32_t fill_hypergeometric(std::span<double> out, int32_t population, int32_t successes, int32_t draws);
  int32_t fill_lognormal(std::span<double> out);
  int32_t fill_neg_binomial(std::span<double> out, double p, double r);
  int32_t fill_normal(std::span<double> out);
  int32_t fill_poisson(std::span<double> out, double mean);
  int32_t fill_table(std::span<double> out, std::span<const double> probabilities);
  int32_t fill_t(std::span<double> out, double df);
  int32_t fill_triangular(std::span<double> out, double mode);
  int32_t fill_uniform(std::span<double> out);
  int32_t fill_weibull(std::span<double> out, double shape, double scale);

  // numpy's further distributions, each the distribution table's row of its name (qvalea::draw gives
  // the same values): one value, the vectors, and the array forms. Parameters outside the domain throw
  // qvalea::Error (status::parameter_outside_domain) unless the stream is lenient.
  double wald(double mean, double scale);
  double vonmises(double mu, double kappa);
  double zipf(double a);
  double logseries(double p);
  double gumbel(double loc = 0, double scale = 1);
  double laplace(double loc = 0, double scale = 1);
  double logistic(double loc = 0, double scale = 1);
  double pareto(double a);
  double power(double a);
  double rayleigh(double scale = 1);
  double noncentral_chisquare(double df, double nonc);
  double noncentral_f(double dfnum, double dfden, double nonc);
  std::vector<double> dirichlet(std::span<const double> alpha);
  std::vector<int64_t> multinomial(int32_t n, std::span<const double> pvals);
  int32_t fill_wald(std::span<double> out, double mean, double scale);
  int32_t fill_vonmises(std::span<double> out, double mu, double kappa);
  int32_t fill_zipf(std::span<double> out, double a);
  int32_t fill_logseries(std::span<double> out, double p);
  int32_t fill_gumbel(std::span<double> out, double loc, double scale);
  int32_t fill_laplace(std::span<double> out, double loc, double scale);
  int32_t fill_logistic(std::span<double> out, double loc, double scale);
  int32_t fill_pareto(std::span<double> out, double a);
  int32_t fill_power(std::span<double> out, double a);
  int32_t fill_rayleigh(std::span<double> out, double scale);
  int32_t fill_noncentral_chisquare(std::span<double> out, double df, double nonc);
  int32_t fill_noncentral_f(std::span<double> out, double dfnum, double dfden, double nonc);

 private:
  // The library's own code (benchmarks and tests of the module beneath) reaches the record through it.
  friend struct StreamAccess;

  struct Restored {};
  Stream(Restored, qv::RngStream* record);
  // The record, or qvalea::Error (status::stream_moved_from) for an empty stream.
  qv::RngStream* live() const;
  void become_empty() noexcept;
  std::string text_form() const;
  bool read_text_form(const std::string& tag, const std::string& digits);
  template <class CharT, class Traits>
  static std::string narrowed(std::basic_istream<CharT, Traits>& in,
                              const std::basic_string<CharT, Traits>& text) {
    std::string narrow;
    for (const CharT c : text)
      narrow += in.narrow(c, '?');
    return narrow;
  }
  template <class It>
  static std::array<uint32_t, 4> taken_words(It& first, It last) {
    std::array<uint32_t, 4> words{};
    for (uint32_t& word : words) {
      if (first == last)
        throw std::invalid_argument("qvalea::Stream: a seed needs four words from the range");
      word = static_cast<uint32_t>(*first);
      ++first;
    }
    return words;
  }
  void set_up(const StreamOptions& options);
  // Stream(method, seed, key, key_offset) without options or held messages when the thread's prepared
  // image of that method holds: false, nothing changed, when set_up is to run.
  bool set_up_prepared(std::string_view method, const std::optional<Number>& seed,
                       const std::optional<Number>& key, uint64_t key_offset);
  static StreamOptions options_from_words(const std::array<uint32_t, 4>& words, std::string_view method,
                                          uint64_t key_offset);
  void reseed_from_words(const std::array<uint32_t, 4>& words);
  template <class SeedSequence>
  static std::array<uint32_t, 4> generated_words(SeedSequence& sequence) {
    std::array<uint32_t, 4> words{};
    sequence.generate(words.begin(), words.end());
    return words;
  }

  // Bounded integers: a uniform word below width (at least 1), redrawn without bias; the integral
  // types through their two's-complement offsets from low. A word at or above width is at or above
  // 2^64 mod width, which is below width, and is taken at once: the bound of rejection is needed only
  // for the rare words below width (and a constant width divides by multiplication).
  uint64_t bounded_word(uint64_t width) {
    const uint64_t word = bounded_source_word();
    if (word >= width) [[likely]]
      return word % width;
    return bounded_word_after(width, word);
  }
  // The next64 word of the stream. On MT64 the word is tempered here from the engine's own state while
  // it has words left (exactly what its next64 does, leaving the same state), saving the call through
  // the slot per value; the draw that twists, and every draw of other engines, is twisted_word64_'s.
  uint64_t bounded_source_word() {
    const auto index = static_cast<uint32_t>(mt64_->index);
    if (index < static_cast<uint32_t>(Mt64::words)) [[likely]] {
      mt64_->index = static_cast<int32_t>(index + 1);
      return Mt64::recurrence::temper(mt64_->mt[index]);
    }
    return twisted_word64_(state_);
  }
  // The value of a first word below width: that word, or the first accepted one after it.
  uint64_t bounded_word_after(uint64_t width, uint64_t word);
  // count values below width, the stream's words taken in bulk and exactly as count bounded_word calls
  // take them.
  void fill_bounded_words(uint64_t width, uint64_t* out, size_t count);
  static constexpr size_t kBoundedBlock = 256;
  [[noreturn]] static void refuse_integer_range(const std::string& low, const std::string& high);
  template <class T>
  static uint64_t integer_width(T low, T high) {
    return static_cast<uint64_t>(static_cast<uint64_t>(high) - static_cast<uint64_t>(low));
  }
  template <class T>
  static T offset_by(T low, uint64_t offset) {
    return static_cast<T>(static_cast<uint64_t>(low) + offset);
  }
  void bind();
  void keep_origin();

  qv::RngStream* stream_ = nullptr;
  uint32_t method_status_ = 0;  // select_method's code, which set-up keeps as the first problem
  bool lenient_ = false;
  detail::SeekOrigin origin_;  // a seekable engine's state right after seeding
  void* state_ = nullptr;
  uint64_t (*next64_)(void*) = nullptr;
  uint32_t (*next32_)(void*) = nullptr;
  double (*uniform_)(void*) = nullptr;
  // MT64 as its engine type lays out its state and tempers a word (bind() checks the layout against the
  // module's engine).
  using Mt64 = engines::mt64;
  using Mt64State = Mt64::state_type;
  // MT64's state while the stream draws through MT64's own next64 (bind() decides), else a state
  // without words left, which sends every draw to the slot and is never written.
  Mt64State* mt64_ = spent_mt64();
  static Mt64State* spent_mt64() noexcept;
  // next64 for the draw that finds no word left in mt64_: on MT64 through its bulk draws, which twist
  // with the widest instructions the processor has; the slot itself elsewhere.
  uint64_t (*twisted_word64_)(void*) = nullptr;
};

}  // namespace qvalea

#endif  // C++20
