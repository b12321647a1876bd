// What a sampler sees of a stream: the engine's uniform and its state, the target of an array form,
// and the set-up caches of the samplers; and the distribution operations over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "distributions/distribution_list.h"

namespace qv {

// Bit pattern of -pi: the reset value of the sampler cache keys, which no valid parameter equals.
inline constexpr uint64_t kCacheResetBits = 0xC00921FB54442D18ULL;
// Bit pattern of the missing value that samplers return for invalid parameters.
inline constexpr uint64_t kMissingValueBits = 0xFFFFD10000000000ULL;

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
};

// The largest engine state a sampler may look at: the stream's state area.
inline constexpr size_t kSamplerStateBytes = 2512;

struct SamplerStream {
  int64_t fill_count;
  double* fill_array;
  void* engine_state;
  double (*uniform)(void* state);  // the engine's uniform in (0, 1): the samplers' only randomness
  // The engine's bulk form of the uniform slot bulk_uniform: count values at once, exactly what as many
  // calls give. Null when the engine has none.
  void (*fill_uniforms)(void* state, double* out, size_t count);
  double (*bulk_uniform)(void* state);
  // Two values of bulk_uniform, the first returned and the second stored; null when the engine has none.
  double (*uniform_pair)(void* state, double* second);
  // The bytes of engine state that determine its next draws, which a rejection loop compares to
  // notice a stream that repeats itself (at most kSamplerStateBytes); 0 for an engine without state.
  size_t state_size;
  // Nonzero where array forms that draw a varying number of uniforms per value may read them from a
  // buffer filled in bulk (distributions/buffered_uniforms.h): engines whose state never comes back
  // within a rejection loop and whose bulk path outruns the scalar slots.
  uint8_t buffer_array_uniforms;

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
  PoissonLadder pois_ladder;  // part of the Poisson cache, for the search from the mode
};

// The distribution operations, in the order of QV_FOR_EACH_DISTRIBUTION: slot k is the scalar form
// of distribution k and slot k + kDistributionCount its array form, which fills fill_count elements of
// fill_array.
struct DistributionSlots {
#define QV_SCALAR_SLOT(name, ...) double(*rand_##name) QV_SAMPLER_PARAMETERS(__VA_ARGS__);
#define QV_ARRAY_SLOT(name, ...) int32_t(*fill_##name) QV_SAMPLER_PARAMETERS(__VA_ARGS__);
  QV_FOR_EACH_DISTRIBUTION(QV_SCALAR_SLOT)
  QV_FOR_EACH_DISTRIBUTION(QV_ARRAY_SLOT)
#undef QV_SCALAR_SLOT
#undef QV_ARRAY_SLOT
};

// The distributions by position in the list (k of the slot table).
enum class DistributionId : int32_t {
#define QV_DISTRIBUTION_ID(name, ...) name,
  QV_FOR_EACH_DISTRIBUTION(QV_DISTRIBUTION_ID)
#undef QV_DISTRIBUTION_ID
};

// The names of the distributions as the samplers spell them (rand_<name>), in slot order.
inline constexpr const char* kDistributionNames[] = {
#define QV_DISTRIBUTION_NAME(name, ...) #name,
    QV_FOR_EACH_DISTRIBUTION(QV_DISTRIBUTION_NAME)
#undef QV_DISTRIBUTION_NAME
};
inline constexpr size_t kDistributionCount = std::size(kDistributionNames);

// Every slot is where its position in the list puts it: the scalar form at k, the array form at
// k + kDistributionCount, and nothing else in the record.
static_assert(sizeof(DistributionSlots) == 2 * kDistributionCount * sizeof(void*));
#define QV_CHECK_SLOTS(name, ...)                                           \
  static_assert(offsetof(DistributionSlots, rand_##name) ==                 \
                static_cast<size_t>(DistributionId::name) * sizeof(void*)); \
  static_assert(offsetof(DistributionSlots, fill_##name) ==                 \
                (static_cast<size_t>(DistributionId::name) + kDistributionCount) * sizeof(void*));
QV_FOR_EACH_DISTRIBUTION(QV_CHECK_SLOTS)
#undef QV_CHECK_SLOTS

// Hook called by every distribution operation before it draws; does nothing (inline, so that an array
// form's call per element costs nothing).
inline void stream_check(SamplerStream*, int64_t) {}

// count values of the stream's uniform: exactly what as many calls of the slot give, in order, leaving
// the engine where they leave it. Through the engine's bulk form while the stream draws through the
// slot it reproduces, else one call after another. Inline: the array forms call it per piece, and a call
// of a few values costs little more than the test.
inline void draw_uniforms(SamplerStream* stream, double* out, size_t count) {
  if (stream->fill_uniforms != nullptr && stream->bulk_uniform == stream->uniform) [[likely]] {
    stream->fill_uniforms(stream->engine_state, out, count);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    out[i] = stream->uniform(stream->engine_state);
}

}  // namespace qv
