// The one table of every distribution any face offers: the host's twenty operations (rows 0 to 19, in
// the order of their slots), their location and scale forms, and numpy's others built over them. Each
// row gives the names, the parameters with their defaults, the domain with the requirement a parameter
// outside it misses, whether the values are whole numbers, and the scalar and array entry points over a
// SamplerStream with the parameters as doubles. The C++ face, qvrand (draw, help, densities, completion)
// and Python list and call the rows; adding a distribution is its sampler, its row and its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "distributions/sampler_stream.h"

namespace qv {

enum class ParameterKind : uint8_t {
  real,   // a double
  whole,  // a whole number, passed as a double (the domain says its range)
  list,   // one or more doubles, always the last parameter (table, dirichlet, multinomial)
};

// No default: the parameter must be given.
inline constexpr double kRequired = std::numeric_limits<double>::quiet_NaN();

struct ParameterSpec {
  const char* name;
  ParameterKind kind;
  double fallback;  // the default, or kRequired
};

// The parameters of one call: the number parameters in the row's order (whole ones as doubles), and
// the list parameter where the row has one.
struct SamplerArguments {
  double value[3] = {};
  const double* list = nullptr;
  int64_t list_size = 0;
};

// Where the parameters leave the domain: the requirement the parameter at `parameter` (its place in the
// row's list) misses, e.g. "must be from 0 to 1".
struct DomainProblem {
  int parameter = -1;
  const char* requirement = nullptr;
  explicit operator bool() const { return requirement != nullptr; }
};

using DomainCheck = DomainProblem (*)(const SamplerArguments& arguments);
// One value (a scalar row), the missing value outside the domain.
using ScalarEntry = double (*)(SamplerStream* stream, const SamplerArguments& arguments);
// count draws into out: count values, or for a vector row count vectors of list_size values each;
// the missing value in every element outside the domain.
using ArrayEntry = void (*)(SamplerStream* stream, const SamplerArguments& arguments, double* out,
                            int64_t count);

inline constexpr int kMaxParameters = 3;

struct DistributionRow {
  const char* name;        // qvrand's and the docs' name; rows of one name differ in their count
  const char* cpp_name;    // the qvalea::Stream member
  const char* numpy_name;  // numpy's Generator method of exactly these parameters, or ""
  const char* summary;     // one line for the help
  ParameterSpec parameters[kMaxParameters];
  int parameter_count;
  bool integral;  // the values are whole numbers (numpy gives int64)
  bool vector;    // one draw is a vector as long as the list parameter
  DomainCheck domain;
  ScalarEntry scalar;  // null for a vector row
  ArrayEntry array;
  // Typical parameters inside the domain, which the help's examples, the tests and the benchmarks
  // use: the number parameters and, for a row with a list, its three values.
  double example[kMaxParameters];
  double example_list[3];
};

// Every row, the host's twenty first at their slot numbers.
std::span<const DistributionRow> distribution_table();
// The row of this name (its name, C++ name or numpy name) that takes `count` parameters: the row with
// exactly that many, else one whose defaults fill the rest (a list takes one or more); null for none.
const DistributionRow* find_distribution_row(std::string_view name, size_t count);
// The row's index in the table.
size_t row_index(const DistributionRow& row);

// The host's twenty rows stand where their slots do.
inline constexpr size_t kHostDistributionCount = kDistributionCount;

}  // namespace qv
