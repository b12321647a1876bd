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

// Parameters by name, two sets that take the samplers along different paths (small and large means
// and shapes, counts above and below the samplers' switch-over points).
double real_parameter(std::string_view name, int set) {
  struct Named {
    std::string_view name;
    double values[2];
  };
  static constexpr Named kReal[] = {
      {"p", {0.3, 0.999}}, {"a", {0.5, 3}},     {"b", {0.7, 4}},      {"df", {0.5, 30}},
      {"df1", {1, 40}},    {"df2", {2, 50}},    {"shape", {0.3, 7}},  {"mean", {3, 400}},
      {"c", {0.4, 1}},     {"scale", {2, 0.5}}, {"mu", {0, 1}},       {"sigma", {1, 3}},
      {"sd", {1, 0.01}},   {"low", {-1, 0}},    {"high", {1, 1e300}}, {"r", {3, 0.5}},
  };
  for (const Named& named : kReal)
    if (named.name == name) return named.values[set];
  ADD_FAILURE() << "no value for real parameter " << name;
  return 1;
}

int32_t whole_parameter(std::string_view name, size_t position, int set) {
  if (name == "N") return set == 0 ? 50 : 100000;
  if (name == "K") return set == 0 ? 20 : 40000;
  if (name == "n") return position == 2 ? (set == 0 ? 10 : 30000) : (set == 0 ? 10 : 5000);
  ADD_FAILURE() << "no value for whole parameter " << name;
  return 1;
}

const double kProbabilities[] = {0.2, 0.3, 0.5};

qvalea::DistributionArguments arguments_for(const qvalea::DistributionForm& form, int set) {
  qvalea::DistributionArguments arguments;
  for (size_t i = 0; i < form.parameters.size(); ++i) {
    const qvalea::DistributionParameter& parameter = form.parameters[i];
    switch (parameter.kind) {
      case qvalea::ParameterKind::real:
        arguments.real[i] = real_parameter(parameter.name, set);
        break;
      case qvalea::ParameterKind::whole:
        arguments.whole[i] = whole_parameter(parameter.name, i, set);
        break;
      case qvalea::ParameterKind::list:
        arguments.list = kProbabilities;
        break;
    }
  }
  return arguments;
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
    for (const qvalea::Distribution& distribution : qvalea::kDistributions) {
      SCOPED_TRACE(distribution.name);
      for (const qvalea::DistributionForm* form : {&distribution.standard, &distribution.scaled}) {
        if (form->scalar == nullptr) continue;
        for (int set = 0; set < 2; ++set) {
          const qvalea::DistributionArguments arguments = arguments_for(*form, set);
          for (int i = 0; i < 3; ++i)
            form->scalar(stream, arguments);
          std::vector<double> out(16);
          form->array(stream, out, arguments);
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
