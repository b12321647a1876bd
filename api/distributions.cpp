// The distributions of qvalea::Stream, forwarded to the stream's samplers, and its raw words and
// conversion slots.
#include "distributions/distributions.h"

#include <span>
#include <string_view>

#include "engines/conversion_slots.h"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"

namespace qvalea {
namespace {

qv::UniformFn find_slot(const qv::RngMethod& method, std::string_view name) {
  const qv::ConversionSlot slot = qv::find_conversion_slot(name);
  return slot != nullptr ? method.*slot : nullptr;
}

// Points the stream's fill buffer at the span for one array-form call, then forgets it again. The array
// forms' own results (1 for nothing to fill, and always for some of them) say nothing the caller needs:
// every element is written, so the result is 0.
template <class Call>
int32_t fill_into(qv::RngStream* stream, std::span<double> out, Call call) {
  stream->fill_array = out.empty() ? nullptr : out.data();
  stream->fill_count = static_cast<int64_t>(out.size());
  call();
  stream->fill_array = nullptr;
  stream->fill_count = 0;
  return 0;
}

}  // namespace

void Stream::generate(std::span<uint32_t> out) {
  qv::draw_words32(live(), out.data(), out.size());
}

void Stream::generate(std::span<uint64_t> out) {
  qv::draw_words64(live(), out.data(), out.size());
}

std::optional<double> Stream::draw(std::string_view slot) {
  const qv::UniformFn conversion = find_slot(*live()->method, slot);
  if (conversion == nullptr) return std::nullopt;
  return conversion(state_);
}

bool Stream::has_slot(std::string_view slot) const {
  return find_slot(*live()->method, slot) != nullptr;
}

double Stream::bernoulli(double p) {
  return live()->dist.rand_bernoulli(stream_, p);
}
double Stream::beta(double a, double b) {
  return live()->dist.rand_beta(stream_, a, b);
}
double Stream::binomial(int32_t n, double p) {
  return live()->dist.rand_binomial(stream_, n, p);
}
double Stream::cauchy() {
  return live()->dist.rand_cauchy(stream_);
}
double Stream::chi_square(double df) {
  return live()->dist.rand_chi_square(stream_, df);
}
double Stream::erlang(int32_t shape) {
  return live()->dist.rand_erlang(stream_, shape);
}
double Stream::exponential() {
  return live()->dist.rand_exponential(stream_);
}
double Stream::f(double df1, double df2) {
  return live()->dist.rand_f(stream_, df1, df2);
}
double Stream::gamma(double shape) {
  return live()->dist.rand_gamma(stream_, shape);
}
double Stream::geometric(double p) {
  return live()->dist.rand_geometric(stream_, p);
}
double Stream::hypergeometric(int32_t population, int32_t successes, int32_t draws) {
  return live()->dist.rand_hypergeometric(stream_, population, successes, draws);
}
double Stream::lognormal() {
  return live()->dist.rand_lognormal(stream_);
}
double Stream::neg_binomial(double p, double r) {
  return live()->dist.rand_neg_binomial(stream_, p, r);
}
double Stream::normal() {
  return live()->dist.rand_normal(stream_);
}
double Stream::poisson(double mean) {
  return live()->dist.rand_poisson(stream_, mean);
}
double Stream::table(std::span<const double> probabilities) {
  return live()->dist.rand_table(stream_, static_cast<int32_t>(probabilities.size()), probabilities.data());
}
double Stream::t(double df) {
  return live()->dist.rand_t(stream_, df);
}
double Stream::triangular(double mode) {
  return live()->dist.rand_triangular(stream_, mode);
}
double Stream::uniform_variate() {
  return live()->dist.rand_uniform(stream_);
}
double Stream::weibull(double shape, double scale) {
  return live()->dist.rand_weibull(stream_, shape, scale);
}

int32_t Stream::fill_bernoulli(std::span<double> out, double p) {
  return fill_into(live(), out, [&] { return live()->dist.fill_bernoulli(stream_, p); });
}

int32_t Stream::fill_beta(std::span<double> out, double a, double b) {
  return fill_into(live(), out, [&] { return live()->dist.fill_beta(stream_, a, b); });
}

int32_t Stream::fill_binomial(std::span<double> out, int32_t n, double p) {
  return fill_into(live(), out, [&] { return live()->dist.fill_binomial(stream_, n, p); });
}

int32_t Stream::fill_cauchy(std::span<double> out) {
  return fill_into(live(), out, [&] { return live()->dist.fill_cauchy(stream_); });
}

int32_t Stream::fill_chi_square(std::span<double> out, double df) {
  return fill_into(live(), out, [&] { return live()->dist.fill_chi_square(stream_, df); });
}

int32_t Stream::fill_erlang(std::span<double> out, int32_t shape) {
  return fill_into(live(), out, [&] { return live()->dist.fill_erlang(stream_, shape); });
}

int32_t Stream::fill_exponential(std::span<double> out) {
  return fill_into(live(), out, [&] { return live()->dist.fill_exponential(stream_); });
}

int32_t Stream::fill_f(std::span<double> out, double df1, double df2) {
  return fill_into(live(), out, [&] { return live()->dist.fill_f(stream_, df1, df2); });
}

int32_t Stream::fill_gamma(std::span<double> out, double shape) {
  return fill_into(live(), out, [&] { return live()->dist.fill_gamma(stream_, shape); });
}

int32_t Stream::fill_geometric(std::span<double> out, double p) {
  return fill_into(live(), out, [&] { return live()->dist.fill_geometric(stream_, p); });
}

int32_t Stream::fill_hypergeometric(std::span<double> out, int32_t population, int32_t successes,
                                    int32_t draws) {
  return fill_into(live(), out,
                   [&] { return live()->dist.fill_hypergeometric(stream_, population, successes, draws); });
}

int32_t Stream::fill_lognormal(std::span<double> out) {
  return fill_into(live(), out, [&] { return live()->dist.fill_lognormal(stream_); });
}

int32_t Stream::fill_neg_binomial(std::span<double> out, double p, double r) {
  return fill_into(live(), out, [&] { return live()->dist.fill_neg_binomial(stream_, p, r); });
}

int32_t Stream::fill_normal(std::span<double> out) {
  return fill_into(live(), out, [&] { return live()->dist.fill_normal(stream_); });
}

int32_t Stream::fill_poisson(std::span<double> out, double mean) {
  return fill_into(live(), out, [&] { return live()->dist.fill_poisson(stream_, mean); });
}

int32_t Stream::fill_table(std::span<double> out, std::span<const double> probabilities) {
  return fill_into(live(), out, [&] {
    return live()->dist.fill_table(stream_, static_cast<int32_t>(probabilities.size()),
                                    probabilities.data());
  });
}

int32_t Stream::fill_t(std::span<double> out, double df) {
  return fill_into(live(), out, [&] { return live()->dist.fill_t(stream_, df); });
}

int32_t Stream::fill_triangular(std::span<double> out, double mode) {
  return fill_into(live(), out, [&] { return live()->dist.fill_triangular(stream_, mode); });
}

int32_t Stream::fill_uniform(std::span<double> out) {
  return fill_into(live(), out, [&] { return live()->dist.fill_uniform(stream_); });
}

int32_t Stream::fill_weibull(std::span<double> out, double shape, double scale) {
  return fill_into(live(), out, [&] { return live()->dist.fill_weibull(stream_, shape, scale); });
}

}  // namespace qvalea
