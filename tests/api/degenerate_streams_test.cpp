// Streams in the worst states their engines can reach (a constant word, a word that only counts up in
// its low bits, zero) end every call: each conversion slot, every distribution's scalar and array
// form, the location and scale forms and bounded integers. A call that looped for ever would hang the
// test, and the test run's time limit would report it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engines/conversion_slots.h"
#include "qvalea/distributions.hpp"
#include "qvalea/state.hpp"
#include "qvalea/stream.hpp"

namespace {

struct DegenerateState {
  const char* what;
  const char* method;
  std::vector<uint64_t> values;  // one value per field, in the layout's order
  // A stream that keeps moving runs a rejection sampler to its full budget of rounds (seconds a value):
  // bounded, but too slow for the samplers' part of the table.
  bool moving = false;
};

constexpr uint64_t kOnes = ~uint64_t{0};

// Reachable states: SUBKEY without a key is constant, and with the key -1 counts up by one; RANUNI
// seeded with 2^31 - 1 sits on zero, and 2^31 - 1 itself steps to zero.
const DegenerateState kDegenerate[] = {
    {"constant 0", "SUBKEY64", {0, 0}},
    {"constant all ones", "SUBKEY64", {kOnes, 0}},
    {"constant 1", "SUBKEY64", {1, 0}},
    {"low word only", "SUBKEY64", {0xffffffff, 0}},
    {"counting up from 0", "SUBKEY64", {kOnes, kOnes}, true},
    {"constant 0", "SUBKEY32", {0, 0}},
    {"constant all ones", "SUBKEY32", {0xffffffff, 0}},
    {"counting up from 0", "SUBKEY32", {0xffffffff, 0xffffffff}, true},
    {"zero", "RANUNI", {0}},
    {"the modulus", "RANUNI", {0x7fffffff}},
};

qvalea::Stream degenerate_stream(const DegenerateState& state) {
  if (std::string_view(state.method) == "RANUNI") {
    // Only a lenient stream takes these seeds (a strict one refuses a seed that sticks), and only as
    // its seed: x = 2^31 - 1 as it is, 0 after one draw.
    qvalea::StreamOptions options{"RANUNI", qvalea::Number(2147483647), {}, 0, true};
    qvalea::Stream stream(options);
    if (state.values[0] == 0) stream.discard(1);
    return stream;
  }
  std::vector<qvalea::StateField> fields = qvalea::state_layout(state.method);
  for (size_t i = 0; i < fields.size(); ++i)
    fields[i].values.assign(fields[i].values.size(), state.values[i]);
  return qvalea::stream_from_state(state.method, fields);
}

// A second set of parameters by name beside each row's example, taking the samplers along other paths
// (large means and shapes, counts above the samplers' switch-over points); rows with a name missing
// here run their example alone.
std::optional<double> other_parameter(std::string_view name, size_t position) {
  struct Named {
    std::string_view name;
    double value;
  };
  static const Named kOther[] = {
      {"p", 0.999},    {"a", 3},     {"b", 4},        {"df", 30},     {"dfnum", 40}, {"dfden", 50},
      {"shape", 7},    {"lam", 400}, {"c", 1},        {"scale", 0.5}, {"mu", 1},     {"sigma", 3},
      {"loc", 0},      {"low", 0},   {"high", 1e300}, {"r", 0.5},     {"N", 100000}, {"K", 40000},
      {"kappa", 1e-6}, {"nonc", 40}, {"mean", 400},
  };
  if (name == "n") return position == 2 ? 30000 : 5000;
  for (const Named& named : kOther)
    if (named.name == name) return named.value;
  return std::nullopt;
}

std::vector<std::vector<double>> parameter_sets(const qvalea::DistributionRow& row) {
  std::vector<std::vector<double>> sets = {{row.example_values.begin(), row.example_values.end()}};
  std::vector<double> other;
  for (size_t i = 0; i < row.example_values.size(); ++i) {
    const std::optional<double> value = other_parameter(row.parameters[i].name, i);
    if (!value) return sets;
    other.push_back(*value);
  }
  sets.push_back(other);
  return sets;
}

TEST(DegenerateStreams, ConversionsAndDistributionsEnd) {
  for (const DegenerateState& state : kDegenerate) {
    SCOPED_TRACE(std::string(state.method) + " " + state.what);
    qvalea::Stream stream = degenerate_stream(state);
    for (const qv::NamedConversionSlot& slot : qv::kConversionSlots) {
      for (int i = 0; i < 3; ++i) {
        const std::optional<double> value = stream.draw(slot.name);
        EXPECT_TRUE(!value || (*value >= 0 && *value <= 1)) << slot.name;
      }
    }
    for (int i = 0; i < 3; ++i)
      stream.uniform();
    if (state.moving) continue;
    for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
      SCOPED_TRACE(row.name);
      for (const std::vector<double>& values : parameter_sets(row)) {
        // A sampler that ends without a value says so: its stream repeats itself.
        try {
          for (int i = 0; i < 3 && !row.vector; ++i)
            qvalea::draw(stream, row, values, row.example_list);
          std::vector<double> out(row.vector ? 3 * row.example_list.size() : 16);
          qvalea::fill(stream, row, out, values, row.example_list);
        } catch (const qvalea::Error& error) {
          EXPECT_EQ(error.code(), qvalea::status::stream_repeats) << error.what();
        }
      }
    }
  }
}

// Bounded integers end on every degenerate stream: a value in range, or an error saying the stream
// repeats itself.
TEST(DegenerateStreams, BoundedIntegersEnd) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const int64_t ranges[][2] = {{0, 3}, {0, 2}, {-5, 1000001}, {kMin, kMax}, {kMin, 7}};
  for (const DegenerateState& state : kDegenerate) {
    SCOPED_TRACE(std::string(state.method) + " " + state.what);
    qvalea::Stream stream = degenerate_stream(state);
    for (const auto& range : ranges) {
      try {
        const int64_t value = stream.integers(range[0], range[1]);
        EXPECT_GE(value, range[0]);
        EXPECT_LT(value, range[1]);
        std::vector<int64_t> out(8);
        stream.integers(out, range[0], range[1]);
      } catch (const qvalea::Error& error) {
        EXPECT_EQ(error.code(), qvalea::status::stream_repeats);  // no value in this range will ever come
      }
    }
  }
}

}  // namespace
