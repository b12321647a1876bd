// qvalea::Stream: the library's reproducible random-number streams for C++ programs, without a host.
//
//   qvalea::Stream stream("FRY4X64", /*seed=*/42, /*key=*/7);
//   double u = stream.uniform();              // the stream's (0,1) uniform
//   double z = stream.normal();               // any of the twenty distributions
//   std::shuffle(v.begin(), v.end(), stream); // a std::uniform_random_bit_generator
//
// A stream is set up exactly as the module sets up the streams of its routines: the same method names
// and aliases, the same seed and key validation, statuses and messages. Every value it returns is one
// the stream itself produces. Messages go to a handler (stderr by default).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv {
struct RngStream;
}

namespace qvalea {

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
// else MTHYBRID; no seed asks for an automatic seed; the key offset separates streams under one key.
struct StreamOptions {
  std::string method;
  std::optional<double> seed;
  std::optional<double> key;
  uint64_t key_offset = 0;
};

class Stream {
 public:
  // Always the engine's 64-bit output (next64): the bounds of a standard generator must be constants,
  // so 32-bit engines deliver theirs through next64 as well. next32() gives the 32-bit words.
  using result_type = uint64_t;

  explicit Stream(const StreamOptions& options);
  explicit Stream(std::string_view method = {}, std::optional<double> seed = {},
                  std::optional<double> key = {}, uint64_t key_offset = 0);
  ~Stream();
  Stream(Stream&& other) noexcept;
  Stream& operator=(Stream&& other) noexcept;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // 0 when set-up went without problems, else the first status code (e.g. 0x8c7fe80b: the method name
  // was not recognised and MTHYBRID is used). The stream is usable either way.
  uint32_t status() const;
  std::string method_name() const;  // the resolved engine, e.g. "FRY4X64"
  std::string description() const;
  uint64_t seed() const;  // the integer seed the engine was given
  uint64_t key() const;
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

  // Restarts the sequence from the stream's seed and key (set-up runs again).
  void restart();
  // Sets the output position of a counter-based engine; false when the engine cannot seek.
  bool seek(uint64_t position);

  // The engine's conversion slots by name ("u53_co", "uniform_full", ...): one value, or nothing when
  // the engine leaves that slot empty or the name is unknown.
  std::optional<double> draw(std::string_view slot);
  bool has_slot(std::string_view slot) const;

  // Scalar forms of the distributions. Invalid parameters give the missing value (a NaN).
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

  // Array forms: fill every element, each drawn as by the scalar form. Return the array form's status
  // (0 after filling; 1 for an empty span; fill_exponential and fill_neg_binomial always return 1).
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

  // The record itself, for code that needs the module's internal interface.
  qv::RngStream* record() { return stream_; }

 private:
  void bind();

  qv::RngStream* stream_ = nullptr;
  void* state_ = nullptr;
  uint64_t (*next64_)(void*) = nullptr;
  uint32_t (*next32_)(void*) = nullptr;
  double (*uniform_)(void*) = nullptr;
};

}  // namespace qvalea
