// Location and scale forms of qvalea::Stream's distributions (the distribution table's rows), and its
// bounded integers.
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "api/bounded_range.h"
#include "distributions/sampler_support.h"
#include "qvalea/distributions.hpp"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"

namespace qvalea {
namespace {

// The table's location and scale row of a member: its name with all its parameters.
const DistributionRow& scaled_row(std::string_view name, size_t count) {
  return *find_table_row(name, count);
}

}  // namespace

// Each member and its array form: the row of its name with both parameters.
#define QV_SCALED_MEMBER(member, first, second)                                       \
  double Stream::member(double first, double second) {                                \
    static const DistributionRow& row = scaled_row(#member, 2);                       \
    return qvalea::draw(*this, row, std::array{first, second});                       \
  }                                                                                   \
  int32_t Stream::fill_##member(std::span<double> out, double first, double second) { \
    static const DistributionRow& row = scaled_row(#member, 2);                       \
    qvalea::fill(*this, row, out, std::array{first, second});                         \
    return 0;                                                                         \
  }
QV_SCALED_MEMBER(normal, mean, sd)
QV_SCALED_MEMBER(lognormal, mu, sigma)
QV_SCALED_MEMBER(uniform, low, high)
QV_SCALED_MEMBER(gamma, shape, scale)
#undef QV_SCALED_MEMBER

double Stream::exponential(double scale) {
  static const DistributionRow& row = scaled_row("exponential", 1);
  return qvalea::draw(*this, row, std::array{scale});
}

int32_t Stream::fill_exponential(std::span<double> out, double scale) {
  static const DistributionRow& row = scaled_row("exponential", 1);
  qvalea::fill(*this, row, out, std::array{scale});
  return 0;
}

// Takes the bounds as text, so one function serves callers of different integral types. It throws
// on each call.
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
    qv::draw_words64(live(), out + filled, count - filled);
    size_t kept = filled;
    for (size_t i = filled; i < count; ++i) {
      const uint64_t word = out[i];
      if (word >= range.threshold) out[kept++] = range.remainder(word);
    }
    if (kept == filled) out[kept++] = bounded_word(width);
    filled = kept;
  }
}

}  // namespace qvalea
