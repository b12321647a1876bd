// Location and scale forms of qvalea::Stream's distributions, and its bounded integers.
#include <cmath>
#include <stdexcept>
#include <string>

#include "api/bounded_range.h"
#include "distributions/sampler_support.h"
#include "math/math.h"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"

namespace qvalea {
namespace {

// Domain checks of the location and scale forms.
void require_finite(const char* distribution, const char* name, double value) {
  if (!std::isfinite(value))
    throw std::invalid_argument(std::string(distribution) + ": " + name + " must be finite, not " +
                                std::to_string(value));
}
void require_scale(const char* distribution, const char* name, double value) {
  if (!std::isfinite(value) || value < 0)
    throw std::invalid_argument(std::string(distribution) + ": " + name +
                                " must be finite and at least 0, not " + std::to_string(value));
}
void require_interval(double low, double high) {
  require_finite("uniform", "low", low);
  require_finite("uniform", "high", high);
  if (low > high || !std::isfinite(high - low))
    throw std::invalid_argument("uniform: needs low <= high with a finite width, not [" +
                                std::to_string(low) + ", " + std::to_string(high) + ")");
}

template <class Transform>
void transform_all(std::span<double> out, Transform transform) {
  for (double& value : out)
    value = transform(value);
}

}  // namespace

double Stream::normal(double mean, double sd) {
  require_finite("normal", "mean", mean);
  require_scale("normal", "sd", sd);
  return mean + sd * normal();
}

double Stream::lognormal(double mu, double sigma) {
  require_finite("lognormal", "mu", mu);
  require_scale("lognormal", "sigma", sigma);
  return qv::math::exp(mu + sigma * normal());
}

double Stream::exponential(double scale) {
  require_scale("exponential", "scale", scale);
  return scale * exponential();
}

double Stream::uniform(double low, double high) {
  require_interval(low, high);
  return low + (high - low) * uniform_variate();
}

double Stream::gamma(double shape, double scale) {
  require_scale("gamma", "shape", shape);
  require_scale("gamma", "scale", scale);
  return scale * gamma(shape);
}

void Stream::refuse_integer_range(const std::string& low, const std::string& high) {
  throw std::invalid_argument("integers: needs low < high within one integral type, not [" + low + ", " +
                              high + ")");
}

// A word at or above 2^64 mod width gives word mod width, uniform over 0 .. width - 1; those below are
// drawn again. Redraws end, as the rejection samplers' do, when the stream has come back to a state it
// had before: it would repeat the same rejected words for ever.
uint64_t Stream::bounded_word_after(uint64_t width, uint64_t word) {
  const uint64_t threshold = (0 - width) % width;  // 2^64 mod width
  if (word >= threshold) return word % width;
  qv::RejectionBudget budget(stream_);
  while (word < threshold) {
    if (budget.exhausted())
      throw Error(status::stream_repeats,
                  "integers: the stream repeats itself and gives no value in a range of " +
                      std::to_string(width) + " from method " + method_name());
    word = next64();
  }
  return word % width;
}

// The words come in bulk, as many as values are still missing, so that no word is drawn beyond those
// the values take; a rejected word leaves its value to the next word. A block that gives no value at
// all goes on word by word, where the redraws have their budget.
void Stream::fill_bounded_words(uint64_t width, uint64_t* out, size_t count) {
  const qv::BoundedRange range(width);
  size_t filled = 0;
  while (filled < count) {
    qv::draw_words64(stream_, out + filled, count - filled);
    size_t kept = filled;
    for (size_t i = filled; i < count; ++i) {
      const uint64_t word = out[i];
      if (word >= range.threshold) out[kept++] = range.remainder(word);
    }
    if (kept == filled) out[kept++] = bounded_word(width);
    filled = kept;
  }
}

int32_t Stream::fill_normal(std::span<double> out, double mean, double sd) {
  require_finite("normal", "mean", mean);
  require_scale("normal", "sd", sd);
  const int32_t status = fill_normal(out);
  transform_all(out, [&](double z) { return mean + sd * z; });
  return status;
}

int32_t Stream::fill_lognormal(std::span<double> out, double mu, double sigma) {
  require_finite("lognormal", "mu", mu);
  require_scale("lognormal", "sigma", sigma);
  const int32_t status = fill_normal(out);
  transform_all(out, [&](double z) { return qv::math::exp(mu + sigma * z); });
  return status;
}

int32_t Stream::fill_exponential(std::span<double> out, double scale) {
  require_scale("exponential", "scale", scale);
  const int32_t status = fill_exponential(out);
  transform_all(out, [&](double x) { return scale * x; });
  return status;
}

int32_t Stream::fill_uniform(std::span<double> out, double low, double high) {
  require_interval(low, high);
  const int32_t status = fill_uniform(out);
  transform_all(out, [&](double u) { return low + (high - low) * u; });
  return status;
}

int32_t Stream::fill_gamma(std::span<double> out, double shape, double scale) {
  require_scale("gamma", "shape", shape);
  require_scale("gamma", "scale", scale);
  const int32_t status = fill_gamma(out, shape);
  transform_all(out, [&](double x) { return scale * x; });
  return status;
}

}  // namespace qvalea
