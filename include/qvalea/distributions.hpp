// The distributions of a stream as one table: each row gives the name, the C++ member's name,
// the parameters with their kinds, and how to call the scalar and array forms (and the location and
// scale form, where there is one). qvrand's draw command, the fuzz target and the benchmarks take their
// list from here; adding a distribution is one sampler source and one row.
//
//   const qvalea::Distribution* d = qvalea::find_distribution("beta");
//   qvalea::DistributionArguments arguments;
//   arguments.real[0] = 2;
//   arguments.real[1] = 3;
//   double x = d->standard.scalar(stream, arguments);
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
  whole,  // an int32
  list,   // one or more doubles (the probabilities of table)
};

struct DistributionParameter {
  std::string_view name;
  ParameterKind kind;
};

// The parameters of one call, by position in the form's list: a real parameter i in real[i], a whole
// one in whole[i], the list in list.
struct DistributionArguments {
  double real[3] = {};
  int32_t whole[3] = {};
  std::span<const double> list;
};

using ScalarCall = double (*)(Stream& stream, const DistributionArguments& arguments);
using ArrayCall = int32_t (*)(Stream& stream, std::span<double> out, const DistributionArguments& arguments);

// One way of calling a distribution: its parameters in order and its scalar and array forms.
struct DistributionForm {
  std::span<const DistributionParameter> parameters;
  ScalarCall scalar = nullptr;  // null: the distribution has no such form
  ArrayCall array = nullptr;
};

struct Distribution {
  std::string_view name;      // as qvrand and the docs write it
  std::string_view cpp_name;  // the Stream member, accepted as a name as well
  DistributionForm standard;
  DistributionForm scaled;  // location and scale (Stream::normal(mean, sd), ...); empty for most
  int slot = -1;            // the stream's slot k, the row's position: set by the table, not written
};

namespace detail {

using Kind = ParameterKind;
inline constexpr DistributionParameter kNone[1] = {{"", Kind::real}};
inline constexpr std::span<const DistributionParameter> kNoParameters(kNone, 0);
inline constexpr DistributionParameter kP[] = {{"p", Kind::real}};
inline constexpr DistributionParameter kAB[] = {{"a", Kind::real}, {"b", Kind::real}};
inline constexpr DistributionParameter kNP[] = {{"n", Kind::whole}, {"p", Kind::real}};
inline constexpr DistributionParameter kDf[] = {{"df", Kind::real}};
inline constexpr DistributionParameter kN[] = {{"n", Kind::whole}};
inline constexpr DistributionParameter kDf1Df2[] = {{"df1", Kind::real}, {"df2", Kind::real}};
inline constexpr DistributionParameter kShape[] = {{"shape", Kind::real}};
inline constexpr DistributionParameter kPopulation[] = {
    {"N", Kind::whole}, {"K", Kind::whole}, {"n", Kind::whole}};
inline constexpr DistributionParameter kPR[] = {{"p", Kind::real}, {"r", Kind::real}};
inline constexpr DistributionParameter kMean[] = {{"mean", Kind::real}};
inline constexpr DistributionParameter kProbabilities[] = {{"p1 p2 ...", Kind::list}};
inline constexpr DistributionParameter kMode[] = {{"c", Kind::real}};
inline constexpr DistributionParameter kShapeScale[] = {{"shape", Kind::real}, {"scale", Kind::real}};
inline constexpr DistributionParameter kMeanSd[] = {{"mean", Kind::real}, {"sd", Kind::real}};
inline constexpr DistributionParameter kMuSigma[] = {{"mu", Kind::real}, {"sigma", Kind::real}};
inline constexpr DistributionParameter kScale[] = {{"scale", Kind::real}};
inline constexpr DistributionParameter kLowHigh[] = {{"low", Kind::real}, {"high", Kind::real}};

using Args = DistributionArguments;
using Out = std::span<double>;

// Numbers the rows by position: a row's slot is where it stands.
template <size_t N>
constexpr std::array<Distribution, N> numbered(std::array<Distribution, N> rows) {
  for (size_t k = 0; k < N; ++k)
    rows[k].slot = static_cast<int>(k);
  return rows;
}

}  // namespace detail

// The rows stand in the stream's slot order.
// clang-format off
inline constexpr std::array kDistributions = detail::numbered(std::to_array<Distribution>({
    {"bernoulli", "bernoulli",
     {detail::kP, [](Stream& s, const detail::Args& a) { return s.bernoulli(a.real[0]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_bernoulli(o, a.real[0]); }},
     {}},
    {"beta", "beta",
     {detail::kAB, [](Stream& s, const detail::Args& a) { return s.beta(a.real[0], a.real[1]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_beta(o, a.real[0], a.real[1]); }},
     {}},
    {"binomial", "binomial",
     {detail::kNP, [](Stream& s, const detail::Args& a) { return s.binomial(a.whole[0], a.real[1]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_binomial(o, a.whole[0], a.real[1]); }},
     {}},
    {"cauchy", "cauchy",
     {detail::kNoParameters, [](Stream& s, const detail::Args&) { return s.cauchy(); },
      [](Stream& s, detail::Out o, const detail::Args&) { return s.fill_cauchy(o); }},
     {}},
    {"chisquare", "chi_square",
     {detail::kDf, [](Stream& s, const detail::Args& a) { return s.chi_square(a.real[0]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_chi_square(o, a.real[0]); }},
     {}},
    {"erlang", "erlang",
     {detail::kN, [](Stream& s, const detail::Args& a) { return s.erlang(a.whole[0]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_erlang(o, a.whole[0]); }},
     {}},
    {"exponential", "exponential",
     {detail::kNoParameters, [](Stream& s, const detail::Args&) { return s.exponential(); },
      [](Stream& s, detail::Out o, const detail::Args&) { return s.fill_exponential(o); }},
     {detail::kScale, [](Stream& s, const detail::Args& a) { return s.exponential(a.real[0]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_exponential(o, a.real[0]); }}},
    {"f", "f",
     {detail::kDf1Df2, [](Stream& s, const detail::Args& a) { return s.f(a.real[0], a.real[1]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_f(o, a.real[0], a.real[1]); }},
     {}},
    {"gamma", "gamma",
     {detail::kShape, [](Stream& s, const detail::Args& a) { return s.gamma(a.real[0]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_gamma(o, a.real[0]); }},
     {detail::kShapeScale, [](Stream& s, const detail::Args& a) { return s.gamma(a.real[0], a.real[1]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_gamma(o, a.real[0], a.real[1]); }}},
    {"geometric", "geometric",
     {detail::kP, [](Stream& s, const detail::Args& a) { return s.geometric(a.real[0]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_geometric(o, a.real[0]); }},
     {}},
    {"hypergeometric", "hypergeometric",
     {detail::kPopulation,
      [](Stream& s, const detail::Args& a) { return s.hypergeometric(a.whole[0], a.whole[1], a.whole[2]); },
      [](Stream& s, detail::Out o, const detail::Args& a) {
        return s.fill_hypergeometric(o, a.whole[0], a.whole[1], a.whole[2]);
      }},
     {}},
    {"lognormal", "lognormal",
     {detail::kNoParameters, [](Stream& s, const detail::Args&) { return s.lognormal(); },
      [](Stream& s, detail::Out o, const detail::Args&) { return s.fill_lognormal(o); }},
     {detail::kMuSigma, [](Stream& s, const detail::Args& a) { return s.lognormal(a.real[0], a.real[1]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_lognormal(o, a.real[0], a.real[1]); }}},
    {"negbinomial", "neg_binomial",
     {detail::kPR, [](Stream& s, const detail::Args& a) { return s.neg_binomial(a.real[0], a.real[1]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_neg_binomial(o, a.real[0], a.real[1]); }},
     {}},
    {"normal", "normal",
     {detail::kNoParameters, [](Stream& s, const detail::Args&) { return s.normal(); },
      [](Stream& s, detail::Out o, const detail::Args&) { return s.fill_normal(o); }},
     {detail::kMeanSd, [](Stream& s, const detail::Args& a) { return s.normal(a.real[0], a.real[1]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_normal(o, a.real[0], a.real[1]); }}},
    {"poisson", "poisson",
     {detail::kMean, [](Stream& s, const detail::Args& a) { return s.poisson(a.real[0]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_poisson(o, a.real[0]); }},
     {}},
    {"table", "table",
     {detail::kProbabilities, [](Stream& s, const detail::Args& a) { return s.table(a.list); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_table(o, a.list); }},
     {}},
    {"t", "t",
     {detail::kDf, [](Stream& s, const detail::Args& a) { return s.t(a.real[0]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_t(o, a.real[0]); }},
     {}},
    {"triangular", "triangular",
     {detail::kMode, [](Stream& s, const detail::Args& a) { return s.triangular(a.real[0]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_triangular(o, a.real[0]); }},
     {}},
    {"uniform", "uniform_variate",
     {detail::kNoParameters, [](Stream& s, const detail::Args&) { return s.uniform_variate(); },
      [](Stream& s, detail::Out o, const detail::Args&) { return s.fill_uniform(o); }},
     {detail::kLowHigh, [](Stream& s, const detail::Args& a) { return s.uniform(a.real[0], a.real[1]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_uniform(o, a.real[0], a.real[1]); }}},
    {"weibull", "weibull",
     {detail::kShapeScale, [](Stream& s, const detail::Args& a) { return s.weibull(a.real[0], a.real[1]); },
      [](Stream& s, detail::Out o, const detail::Args& a) { return s.fill_weibull(o, a.real[0], a.real[1]); }},
     {}},
}));
// clang-format on

inline constexpr size_t kDistributionCount = std::size(kDistributions);

// The row of a distribution by its name or its C++ member's name; null for neither.
constexpr const Distribution* find_distribution(std::string_view name) {
  for (const Distribution& d : kDistributions) {
    if (d.name == name || d.cpp_name == name) return &d;
  }
  return nullptr;
}

// The form that takes `count` parameters (a list form takes one or more); null for none.
constexpr const DistributionForm* form_with(const Distribution& d, size_t count) {
  for (const DistributionForm* form : {&d.standard, &d.scaled}) {
    if (form->scalar == nullptr) continue;
    const bool list = !form->parameters.empty() && form->parameters.front().kind == ParameterKind::list;
    if (list ? count >= 1 : form->parameters.size() == count) return form;
  }
  return nullptr;
}

// ---- The distribution table --------------------------------------------------------------------------
// Every distribution any face offers, one row each, as the library lists it below every face: the
// host's twenty (rows 0 to 19, the rows of kDistributions above), their location and scale forms,
// numpy's forms of them and numpy's other distributions. qvrand's draw and hist, the Python package and
// the C++ members call the rows, so a distribution gives the same numbers everywhere.
//
//   const qvalea::DistributionRow* wald = qvalea::find_numpy_row("wald");
//   double x = qvalea::draw(stream, *wald, std::array{1.0, 2.0});
//   qvalea::fill(stream, *wald, values, std::array{1.0, 2.0});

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
// The row of this name (qvrand's, the C++ member's or numpy's) for `count` parameters: the row taking
// exactly that many, else one whose defaults fill the rest (a list counts its values); null for none.
const DistributionRow* find_table_row(std::string_view name, size_t count);
// The row of numpy's method of this name; null for none.
const DistributionRow* find_numpy_row(std::string_view numpy_name);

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
