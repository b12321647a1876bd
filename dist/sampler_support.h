// What every sampler shares: the one way to draw, the missing value, and the scalar and array forms
// built around a sampling routine.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engines/rng_method.h"
#include "stream/rng_stream.h"

namespace qv {

// One uniform in (0, 1) from the stream's engine: the only source of randomness of a sampler.
inline double draw_uniform(RngStream* stream) {
  return stream->uniform(stream->engine_state);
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
  explicit RejectionBudget(const RngStream* stream)
      : stream_(stream),
        stateful_(stream->method != nullptr && (stream->method->flags & RNGF_REPRODUCIBLE) != 0) {}

  bool exhausted() {
    ++rounds_;
    if (rounds_ > kRejectionLimit) return true;
    if (!stateful_ || rounds_ < kRepeatCheckFrom || (rounds_ & (rounds_ - 1)) != 0) return false;
    if (have_snapshot_ && same_as_snapshot()) return true;
    take_snapshot();
    return false;
  }

 private:
  void take_snapshot() {
    std::memcpy(state_, stream_->state_area, sizeof state_);
    spare_cached_ = stream_->normal_cached;
    spare_ = std::bit_cast<uint64_t>(stream_->normal_spare);
    have_snapshot_ = true;
  }
  bool same_as_snapshot() const {
    return spare_cached_ == stream_->normal_cached &&
           spare_ == std::bit_cast<uint64_t>(stream_->normal_spare) &&
           std::memcmp(state_, stream_->state_area, sizeof state_) == 0;
  }

  const RngStream* stream_;
  bool stateful_;
  bool have_snapshot_ = false;
  uint8_t spare_cached_ = 0;
  uint64_t spare_ = 0;
  int64_t rounds_ = 0;
  unsigned char state_[sizeof(RngStream::state_area)];
};

// Scalar form: the hook, then one variate.
template <auto Sample, typename... Params>
double scalar_form(RngStream* stream, Params... params) {
  stream_check(stream, 1);
  return Sample(stream, params...);
}

// Array form: fill_count variates into fill_array, the hook before each. Returns 1 when there is
// nothing to fill, else 0.
template <auto Sample, typename... Params>
int32_t array_form(RngStream* stream, Params... params) {
  stream_check(stream, 1);
  if (stream->fill_array == nullptr || stream->fill_count < 1) return 1;
  for (int64_t i = 0; i < stream->fill_count; ++i) {
    stream_check(stream, 1);
    stream->fill_array[i] = Sample(stream, params...);
  }
  return 0;
}

}  // namespace qv
