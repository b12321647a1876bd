// Every distribution any face offers, one row each, as the library lists it below every face: the
// host's twenty (rows 0 to 19, in the order of the stream's slots), their location and scale forms,
// numpy's forms of them and numpy's other distributions. qvrand's draw and hist, the Python package, the
// fuzz target, the benchmarks and the C++ members call the rows, so a distribution gives the same numbers
// everywhere; adding a distribution is one sampler source and one row.
//
//   const qvalea::DistributionRow* wald = qvalea::find_numpy_row("wald");
//   double x = qvalea::draw(stream, *wald, std::array{1.0, 2.0});
//   qvalea::fill(stream, *wald, values, std::array{1.0, 2.0});
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qvalea/stream.hpp"

namespace qvalea {

enum class ParameterKind {
  real,   // a double
  whole,  // a whole number, passed as a double
  list,   // one or more doubles, always the last parameter (table, dirichlet, multinomial)
};

struct RowParameter {
  std::string_view name;
  ParameterKind kind;              // real, whole (passed as a double) or list (the last parameter)
  std::optional<double> fallback;  // the default; none: the parameter must be given
};

struct DistributionRow {
  size_t index;                 // its place in distribution_table()
  std::string_view name;        // qvrand's name; rows of one name differ in their parameter count
  std::string_view cpp_name;    // the Stream member
  std::string_view numpy_name;  // numpy's Generator method with exactly these parameters; empty for none
  std::string_view summary;
  std::span<const RowParameter> parameters;
  bool integral;  // whole-number values (int64 in numpy)
  bool vector;    // one draw is a vector as long as the list parameter (dirichlet, multinomial)
  // Typical parameters inside the domain (for examples and tests): the number parameters, and the
  // list of a row that takes one.
  std::span<const double> example_values;
  std::span<const double> example_list;
};

std::span<const DistributionRow> distribution_table();
// The host's twenty stand first: distribution_table().first(kHostDistributionCount).
inline constexpr size_t kHostDistributionCount = 20;
// The row of this name (qvrand's, the C++ member's or numpy's) for `count` parameters: the row taking
// exactly that many, else one whose defaults fill the rest (a list counts its values); null for none.
const DistributionRow* find_table_row(std::string_view name, size_t count);
// The row of numpy's method of this name; null for none.
const DistributionRow* find_numpy_row(std::string_view numpy_name);
// The location and scale form of a row (normal's normal(loc, scale), gamma's gamma(shape, scale)): the
// row of its name whose further parameters all have defaults, so that the defaults give this row's
// values; null for none.
const DistributionRow* location_scale_row(const DistributionRow& row);

// Why these parameters are outside the row's domain, naming the parameter ("poisson: lam must be from
// 0 to 1.2e305, not -3"); nothing when they are inside it. `values` are the number parameters in
// order (trailing ones may be left to their defaults), `list` the list parameter.
std::optional<std::string> parameter_problem(const DistributionRow& row, std::span<const double> values,
                                             std::span<const double> list = {});

// One value of a scalar row. Parameters outside the domain (and a missing required one) throw
// qvalea::Error (status::parameter_outside_domain) on a strict stream and give the missing value on a
// lenient one; a sampler that ends without a value (its stream repeats itself) throws
// status::stream_repeats on a strict stream.
double draw(Stream& stream, const DistributionRow& row, std::span<const double> values,
            std::span<const double> list = {});
double draw(Stream& stream, size_t index, std::span<const double> values, std::span<const double> list = {});
// Fills out with draws of the row, each as the scalar form gives it (a vector row: out.size() / list.size()
// vectors one after another), with the same errors.
void fill(Stream& stream, const DistributionRow& row, std::span<double> out, std::span<const double> values,
          std::span<const double> list = {});
void fill(Stream& stream, size_t index, std::span<double> out, std::span<const double> values,
          std::span<const double> list = {});

}  // namespace qvalea
