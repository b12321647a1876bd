// What every sampler shares: the one way to draw, the missing value, and the scalar and array forms
// built around a sampling routine.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "distributions/buffered_uniforms.h"
#include "distributions/sampler_stream.h"

namespace qv {

// One uniform in (0, 1) from the stream's engine (inline from a buffer while the stream reads one): the
// only source of randomness of a sampler.
inline double draw_uniform(SamplerStream* stream) {
  if (reads_buffer(stream)) return next_buffered_uniform(stream);
  return stream->uniform(stream->engine_state);
}

// Two successive uniforms, as two calls of draw_uniform give them: in one call of the engine's pair
// form while the stream draws through the slot it reproduces; inline from a buffer while it reads one.
inline double draw_uniform_pair(SamplerStream* stream, double* second) {
  if (reads_buffer(stream)) return next_buffered_pair(stream, second);
  if (stream->uniform_pair != nullptr && stream->bulk_uniform == stream->uniform) [[likely]]
    return stream->uniform_pair(stream->engine_state, second);
  const double first = draw_uniform(stream);
  *second = draw_uniform(stream);
  return first;
}

inline double missing_value() {
  return std::bit_cast<double>(kMissingValueBits);
}
inline bool is_missing(double value) {
  return std::bit_cast<uint64_t>(value) == kMissingValueBits;
}

// The cache keys' reset value, -pi.
inline double cache_reset_value() {
  return std::bit_cast<double>(kCacheResetBits);
}

inline constexpr double kTwoPi = 6.283185307179586;

// Rounds a rejection loop may take before it gives up with the missing value: a last guard for a
// stream that keeps changing yet never gives an acceptable draw. A working engine needs this many rounds
// with a probability far below 2^-1000 (the lowest acceptance rate of any loop is the geometric's
// counting loop at p = 0.001).
inline constexpr int64_t kRejectionLimit = int64_t{1} << 24;
// From this round on, the stream's state is compared at every power of two of rounds.
inline constexpr int64_t kRepeatCheckFrom = 64;

// Ends a rejection loop whose stream has come back to a state it had at an earlier round: every round
// is a fixed function of the engine state and the normal spare, so the rounds since then would repeat
// for ever without accepting. A stream whose uniform stops changing (a subtract-with-key engine without
// a key) gives up at round 128 instead of 2^24; a working engine never repeats its state within a loop,
// so none of its results changes. The hardware engine has no state and is bounded by the count alone.
class RejectionBudget {
 public:
  // rounds_taken: the rounds a loop has already taken without a budget.
  explicit RejectionBudget(const SamplerStream* stream, int64_t rounds_taken = 0)
      : stream_(stream),
        stateful_(stream->state_size != 0 && stream->engine_state != nullptr),
        rounds_(rounds_taken) {}

  bool exhausted() {
    ++rounds_;
    // Almost every loop ends within its first rounds: one comparison until then.
    if (rounds_ < kRepeatCheckFrom) [[likely]]
      return false;
    return exhausted_after_many_rounds();
  }

 private:
  [[gnu::noinline]] bool exhausted_after_many_rounds() {
    if (rounds_ > kRejectionLimit) return true;
    if (!stateful_ || (rounds_ & (rounds_ - 1)) != 0) return false;
    if (have_snapshot_ && same_as_snapshot()) return true;
    take_snapshot();
    return false;
  }

  size_t state_size() const {
    return stream_->state_size < sizeof state_ ? stream_->state_size : sizeof state_;
  }
  void take_snapshot() {
    std::memcpy(state_, stream_->engine_state, state_size());
    spare_cached_ = stream_->normal_cached;
    spare_ = std::bit_cast<uint64_t>(stream_->normal_spare);
    have_snapshot_ = true;
  }
  bool same_as_snapshot() const {
    return spare_cached_ == stream_->normal_cached &&
           spare_ == std::bit_cast<uint64_t>(stream_->normal_spare) &&
           std::memcmp(state_, stream_->engine_state, state_size()) == 0;
  }

  const SamplerStream* stream_;
  bool stateful_;
  bool have_snapshot_ = false;
  uint8_t spare_cached_ = 0;
  uint64_t spare_ = 0;
  int64_t rounds_;
  unsigned char state_[kSamplerStateBytes];
};

// The rounds after a rejection loop's first: attempt(result) until it accepts, within a budget.
template <class Attempt>
[[gnu::noinline]] double rejection_rounds_after_first(SamplerStream* stream, Attempt attempt) {
  RejectionBudget budget(stream, 1);
  for (;;) {
    if (budget.exhausted()) return missing_value();
    double result;
    if (attempt(result)) return result;
  }
}

// A rejection loop whose attempt(result) returns true when it accepts result. Its first round runs
// without the budget, whose set-up and frame most variates then never need; the loop gives the same
// results as one budgeted from the first round.
template <class Attempt>
[[gnu::always_inline]] inline double rejection_loop(SamplerStream* stream, Attempt attempt) {
  double result;
  if (attempt(result)) [[likely]]
    return result;
  return rejection_rounds_after_first(stream, attempt);
}

// Scalar form: the hook, then one variate.
template <auto Sample, typename... Params>
double scalar_form(SamplerStream* stream, Params... params) {
  stream_check(stream, 1);
  return Sample(stream, params...);
}

// Array form: fill_count variates into fill_array, the hook before each, over buffered uniforms where
// the stream offers them. Returns 1 when there is nothing to fill, else 0.
template <auto Sample, typename... Params>
int32_t array_form(SamplerStream* stream, Params... params) {
  stream_check(stream, 1);
  if (stream->fill_array == nullptr || stream->fill_count < 1) return 1;
  with_buffered_uniforms(stream, stream->fill_count, [&] {
    for (int64_t i = 0; i < stream->fill_count; ++i) {
      stream_check(stream, 1);
      stream->fill_array[i] = Sample(stream, params...);
    }
  });
  return 0;
}

// The two entries of a distribution whose forms both draw each value with sample_<name>: rand_<name>,
// the scalar form, and fill_<name>, the array form; parameters is their list (the stream first),
// arguments the names in it.
#define QV_ONE_VALUE_AT_A_TIME_ENTRIES(name, parameters, arguments) \
  double rand_##name parameters {                                   \
    return scalar_form<sample_##name> arguments;                    \
  }                                                                 \
  int32_t fill_##name parameters {                                  \
    return array_form<sample_##name> arguments;                     \
  }

// Array forms that know how many uniforms each value takes draw them in bulk from the engine, a piece
// at a time and never more than the values need.

// The missing value into every element, the hook before each: invalid parameters, no draw.
inline void fill_missing(SamplerStream* stream) {
  for (int64_t i = 0; i < stream->fill_count; ++i) {
    stream_check(stream, 1);
    stream->fill_array[i] = missing_value();
  }
}

// Every element from PerValue successive uniforms: value(u) computes it from u[0 .. PerValue - 1]
// exactly as the scalar form computes it from its draws. The hook runs before each element.
template <int PerValue, class Value>
void fill_values_from_uniforms(SamplerStream* stream, double* out, int64_t count, Value value) {
  constexpr int64_t kPieceValues = 256 / PerValue;
  double uniforms[kPieceValues * PerValue];
  for (int64_t at = 0; at < count; at += kPieceValues) {
    const int64_t piece = count - at < kPieceValues ? count - at : kPieceValues;
    draw_uniforms(stream, uniforms, static_cast<size_t>(piece * PerValue));
    for (int64_t k = 0; k < piece; ++k) {
      stream_check(stream, 1);
      out[at + k] = value(uniforms + k * PerValue);
    }
  }
}

// The same into the array form's target, fill_array.
template <int PerValue, class Value>
void fill_from_uniforms(SamplerStream* stream, Value value) {
  fill_values_from_uniforms<PerValue>(stream, stream->fill_array, stream->fill_count, value);
}

// Array form of a sampler that takes exactly one uniform per value when its parameters are valid and
// none otherwise: Takes(params...) says which, From(u, params...) computes the value from its uniform
// exactly as the scalar form does, and Skip(params...) is the value without a draw.
template <auto Takes, auto From, auto Skip, typename... Params>
int32_t array_form_one_uniform(SamplerStream* stream, Params... params) {
  stream_check(stream, 1);
  if (stream->fill_array == nullptr || stream->fill_count < 1) return 1;
  if (!Takes(params...)) {
    for (int64_t i = 0; i < stream->fill_count; ++i) {
      stream_check(stream, 1);
      stream->fill_array[i] = Skip(params...);
    }
    return 0;
  }
  fill_from_uniforms<1>(stream, [&](const double* u) { return From(u[0], params...); });
  return 0;
}

}  // namespace qv
