// RngStream: one random-number stream. An embedded engine record and state, the seed and key that
// started it, the samplers' caches and the forty distribution operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/bulk.h"
#include "engines/rng_method.h"

namespace qv {

struct RngStream;

// The forty distribution operations: slot k (0..19) is the scalar form of distribution k and slot
// k + 20 its array form, which fills fill_count elements of fill_array.
struct DistributionSlots {
  double (*rand_bernoulli)(RngStream* stream, double p);
  double (*rand_beta)(RngStream* stream, double a, double b);
  double (*rand_binomial)(RngStream* stream, int32_t n, double p);
  double (*rand_cauchy)(RngStream* stream);
  double (*rand_chi_square)(RngStream* stream, double df);
  double (*rand_erlang)(RngStream* stream, int32_t shape);
  double (*rand_exponential)(RngStream* stream);
  double (*rand_f)(RngStream* stream, double df1, double df2);
  double (*rand_gamma)(RngStream* stream, double shape);
  double (*rand_geometric)(RngStream* stream, double p);
  double (*rand_hypergeometric)(RngStream* stream, int32_t population, int32_t successes, int32_t draws);
  double (*rand_lognormal)(RngStream* stream);
  double (*rand_neg_binomial)(RngStream* stream, double p, double r);
  double (*rand_normal)(RngStream* stream);
  double (*rand_poisson)(RngStream* stream, double mean);
  double (*rand_table)(RngStream* stream, int32_t count, const double* probabilities);
  double (*rand_t)(RngStream* stream, double df);
  double (*rand_triangular)(RngStream* stream, double mode);
  double (*rand_uniform)(RngStream* stream);
  double (*rand_weibull)(RngStream* stream, double shape, double scale);

  int32_t (*fill_bernoulli)(RngStream* stream, double p);
  int32_t (*fill_beta)(RngStream* stream, double a, double b);
  int32_t (*fill_binomial)(RngStream* stream, int32_t n, double p);
  int32_t (*fill_cauchy)(RngStream* stream);
  int32_t (*fill_chi_square)(RngStream* stream, double df);
  int32_t (*fill_erlang)(RngStream* stream, int32_t shape);
  int32_t (*fill_exponential)(RngStream* stream);
  int32_t (*fill_f)(RngStream* stream, double df1, double df2);
  int32_t (*fill_gamma)(RngStream* stream, double shape);
  int32_t (*fill_geometric)(RngStream* stream, double p);
  int32_t (*fill_hypergeometric)(RngStream* stream, int32_t population, int32_t successes, int32_t draws);
  int32_t (*fill_lognormal)(RngStream* stream);
  int32_t (*fill_neg_binomial)(RngStream* stream, double p, double r);
  int32_t (*fill_normal)(RngStream* stream);
  int32_t (*fill_poisson)(RngStream* stream, double mean);
  int32_t (*fill_table)(RngStream* stream, int32_t count, const double* probabilities);
  int32_t (*fill_t)(RngStream* stream, double df);
  int32_t (*fill_triangular)(RngStream* stream, double mode);
  int32_t (*fill_uniform)(RngStream* stream);
  int32_t (*fill_weibull)(RngStream* stream, double shape, double scale);
};
static_assert(sizeof(DistributionSlots) == 40 * sizeof(void*));

// Bits of RngStream::stream_flags.
inline constexpr uint64_t kStreamRequestWide = 0x1;  // method_request is UTF-16 text, else 8-bit
inline constexpr uint64_t kStreamAnnounced = 0x2;
inline constexpr uint64_t kStreamAnnounce = 0x4;

inline constexpr uint64_t kStreamHeadMagic = 123456789;
inline constexpr uint64_t kStreamTailMagic = 987654321;
// Bit pattern of -pi: the reset value of the sampler cache keys, which no valid parameter equals.
inline constexpr uint64_t kCacheResetBits = 0xC00921FB54442D18ULL;
// Bit pattern of the missing value that samplers return for invalid parameters.
inline constexpr uint64_t kMissingValueBits = 0xFFFFD10000000000ULL;

inline constexpr size_t kStateAreaBytes = 2512;

// The first steps of the Poisson search from the mode, both ways: the cumulative sums the search
// compares its uniform with, and where it stops on its own. Computed at the second draw of one mean
// (a mean drawn once, as the negative binomial draws them, does not pay for it).
inline constexpr int32_t kPoissonLadderSteps = 24;
struct PoissonLadder {
  uint8_t draws;                         // 0, 1 or 2 (built) draws from the mode since the set-up
  double down_cdf[kPoissonLadderSteps];  // the sum after each step down from the mode
  double up_cdf[kPoissonLadderSteps];    // the sum after each step up
  bool up_stops[kPoissonLadderSteps];    // the step up ends the search whatever the uniform
  int32_t down_steps;                    // steps recorded down; the search ends at 0 after them if
  bool down_reaches_zero;                // down_reaches_zero, else it goes on from down_pmf
  double down_pmf;
  double up_pmf;  // the term after the recorded steps up, to go on from
};                // the largest engine state, MT64's 2504 bytes, fits

struct RngStream {
  uint64_t head_magic;
  char16_t method_label[16];
  uint64_t seed;
  uint64_t key;
  uint64_t key_offset;
  uint64_t stream_flags;
  int64_t fill_count;
  double* fill_array;
  uint32_t status;
  uint8_t ready;
  void* engine_state;
  UniformFn uniform;
  RngMethod* method;

  // beta cache (beta, F)
  double beta_a;
  double beta_b;
  double beta_work[8];
  // gamma cache (gamma, Erlang, chi-square, t, negative binomial)
  double gamma_shape;
  double gamma_a;
  double gamma_b;
  double gamma_c;
  double gamma_frac;
  double gamma_frac_m1;
  double gamma_frac_inv;
  double gamma_mix;
  int32_t gamma_whole;
  // binomial cache
  double binom_p;
  double binom_mean;
  double binom_sd;
  double binom_p0;
  double binom_ratio;
  double binom_ratio_n1;
  int32_t binom_n;
  uint8_t binom_underflow;
  // Poisson cache (Poisson, negative binomial)
  double pois_mean;
  double pois_top;
  double pois_p0;
  double pois_frac_p0;
  double pois_mode_cdf;
  double pois_mode_pmf;
  double pois_mode;
  int32_t pois_method;
  // normal spare (normal, lognormal, t)
  uint8_t normal_cached;
  double normal_spare;

  uint64_t tail_magic;
  const void* method_request;  // 8-bit or UTF-16 (kStreamRequestWide); null: the configured default
  double seed_value;           // the seed as the caller gave it; 0 = none
  double key_value;            // the key as the caller gave it; 0 = none
  RngMethod method_record;
  alignas(16) unsigned char state_area[kStateAreaBytes];
  DistributionSlots dist;
  BulkMethod bulk;            // the engine's bulk draws, looked up when the method is resolved
  PoissonLadder pois_ladder;  // part of the Poisson cache, for the search from the mode
};

// Points the stream at its record and state area, sets it up, installs the distribution operations.
// Returns 0 when the stream is ready, 1 otherwise (also for a null stream).
int32_t stream_init(RngStream* stream);
// Resolves the method, validates seed and key, announces, hands seed and key to the engine and resets
// the sampler caches. Returns the stream's status (0x803fc002 for a null stream).
uint32_t stream_setup(RngStream* stream);
// count values of the stream's uniform, count next32 or next64 words: exactly what as many calls of
// the slot give, in order, leaving the engine where they leave it. Through the engine's bulk draws while
// the stream draws through the slots they reproduce, else one call after another.
inline void draw_uniforms(RngStream* stream, double* out, size_t count);
void draw_words32(RngStream* stream, uint32_t* out, size_t count);
void draw_words64(RngStream* stream, uint64_t* out, size_t count);

// Hook called by every distribution operation before it draws; does nothing (inline, so that an array
// form's call per element costs nothing).
inline void stream_check(RngStream*, int64_t) {}

// Resolves a method name (8-bit, or UTF-16 when flags has kStreamRequestWide; a negative length means
// NUL-terminated) and fills method; MTHYBRID with 0x8c7fe80b or 0x8c7fe80c when it cannot.
uint32_t select_method(const void* name, int64_t length, RngMethod* method, uint64_t flags);

// Inline: the shuffles call it per batch, and a call of a few values costs little more than the test.
inline void draw_uniforms(RngStream* stream, double* out, size_t count) {
  const BulkMethod& bulk = stream->bulk;
  if (bulk.fill_uniform != nullptr && bulk.uniform == stream->uniform) [[likely]] {
    bulk.fill_uniform(stream->engine_state, out, count);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    out[i] = stream->uniform(stream->engine_state);
}

}  // namespace qv
