// numpy's distributions over the module's samplers: one table of numpy's Generator methods, each with
// its parameters (names, order and defaults as numpy has them), the module's sampler that computes it
// and how numpy's parameters become that sampler's; the calls with numpy's argument handling; and the
// same draws as fills for qvalea.dask's chunks.
#include "numpy_distributions.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "py_stream.h"
#include "qvalea/distributions.hpp"

namespace qvalea_python {

namespace {

// them), the module's sampler that computes it and how numpy's parameters become that sampler's. The
// mapping also checks numpy's domain, so a bad parameter raises ValueError before anything is drawn.

constexpr double kRequired = std::numeric_limits<double>::quiet_NaN();
// numpy's largest Poisson mean: its draws stay below 2^63.
constexpr double kPoissonMeanMax = 9.2233720064847708e18;
constexpr double kInt32Max = 2147483647.0;

struct NumpyParameter {
  const char* name;
  double fallback;  // kRequired: no default
};

// What a mapping found: the sampler's arguments, a value that needs no draw, or a parameter that is
// outside numpy's domain (with the requirement it misses).
struct Mapped {
  int bad_parameter = -1;
  const char* requirement = nullptr;
  bool fixed = false;
  double value = 0;
};

using NumpyMap = Mapped (*)(const double* p, qvalea::DistributionArguments& a);
using NumpyFinish = double (*)(double x, const double* p);

struct NumpyDistribution {
  const char* name;
  const char* host;  // the module's distribution (qvrand's name)
  bool scaled;       // its location and scale form
  bool whole;        // int64 results
  bool typed;        // takes dtype= (float64 or float32) and out=
  std::array<NumpyParameter, 3> parameters;
  int parameter_count;
  NumpyMap map;
  NumpyFinish finish;     // null: the sampler's value as it is
  const char* host_form;  // the sampler's parameters in numpy's terms, for the documentation
  const char* summary;
  // numpy's own rejection method over the module's uniform and normal samplers, for distributions
  // that no one sampler gives; null: the module's sampler `host` with `map` and `finish`.
  double (*draw)(qvalea::Stream& stream, const double* p) = nullptr;
};

Mapped refuse(int parameter, const char* requirement) {
  return Mapped{parameter, requirement};
}
Mapped fixed(double value) {
  return Mapped{-1, nullptr, true, value};
}
bool positive(double x) {
  return x > 0 && x < HUGE_VAL;
}
bool non_negative(double x) {  // -0.0 is refused, as numpy refuses it
  return x >= 0 && !std::signbit(x) && x < HUGE_VAL;
}
bool whole_up_to(double x, double top) {
  return x >= 0 && x <= top && std::floor(x) == x;
}

// The mappings many distributions share; each passes numpy's parameters on in their order.
// numpy lets NaN through the checks of most parameters and returns NaN: a value that needs no draw.
Mapped not_a_number() {
  return fixed(std::numeric_limits<double>::quiet_NaN());
}

// A finite loc and a scale from 0 (numpy's location and scale).
Mapped location_scale(const double* p, qvalea::DistributionArguments& a) {
  if (std::isnan(p[0]) || std::isnan(p[1])) return not_a_number();
  if (!std::isfinite(p[0])) return refuse(0, "must be finite");
  if (!non_negative(p[1])) return refuse(1, "must be finite and at least 0");
  a.real[0] = p[0];
  a.real[1] = p[1];
  return Mapped{};
}
constexpr char kAboveZero[] = "must be above 0";
constexpr char kFromZero[] = "must be finite and at least 0";
// The first Count parameters, each passing Check (the first that fails is refused with Requirement).
template <int Count, bool (*Check)(double), const char* Requirement>
Mapped each_checked(const double* p, qvalea::DistributionArguments& a) {
  bool nan = false;
  for (int i = 0; i < Count; ++i) {
    if (std::isnan(p[i]))
      nan = true;
    else if (!Check(p[i]))
      return refuse(i, Requirement);
  }
  if (nan) return not_a_number();
  for (int i = 0; i < Count; ++i)
    a.real[i] = p[i];
  return Mapped{};
}
// One or two parameters above 0 (shapes or degrees of freedom).
constexpr auto one_positive = &each_checked<1, positive, kAboveZero>;
constexpr auto two_positive = &each_checked<2, positive, kAboveZero>;
// One or two parameters from 0 (scales, or shapes that may be 0).
constexpr auto one_scale = &each_checked<1, non_negative, kFromZero>;
constexpr auto two_scales = &each_checked<2, non_negative, kFromZero>;
Mapped no_parameters(const double*, qvalea::DistributionArguments&) {
  return Mapped{};
}

// numpy's rejection methods, each over the module's uniform (0, 1) and normal samplers.
double wald_variate(qvalea::Stream& stream, const double* p) {
  const double mean = p[0], scale = p[1];
  const double normal = stream.normal();
  const double y = mean * normal * normal;
  const double x = mean + mean / (2 * scale) * (y - std::sqrt(4 * scale * y + y * y));
  return stream.uniform_variate() <= mean / (mean + x) ? x : mean * mean / x;
}

double vonmises_variate(qvalea::Stream& stream, const double* p) {
  const double mu = p[0], kappa = p[1];
  const double pi = 3.141592653589793;
  if (kappa < 1e-8) return pi * (2 * stream.uniform_variate() - 1);
  double w;
  if (kappa > 1e6) {  // a wrapped normal, as numpy takes for large kappa
    w = std::fmod(mu + std::sqrt(1 / kappa) * stream.normal() + pi, 2 * pi);
    return (w < 0 ? w + 2 * pi : w) - pi;
  }
  const double s = kappa < 1e-5 ? 1 / kappa + kappa : [&] {
    const double r = 1 + std::sqrt(1 + 4 * kappa * kappa);
    const double rho = (r - std::sqrt(2 * r)) / (2 * kappa);
    return 0.5 * (1 + rho * rho) / rho;
  }();
  RepeatGuard guard(stream, "vonmises");
  for (;; guard.next_round()) {
    const double u = stream.uniform_variate();
    const double z = std::cos(pi * u);
    w = (1 + s * z) / (s + z);
    const double y = kappa * (s - w);
    const double v = stream.uniform_variate();
    if (y * (2 - y) - v >= 0 || std::log(y / v) + 1 - y >= 0) break;
  }
  const double u = stream.uniform_variate();
  double result = std::acos(w);
  if (u < 0.5) result = -result;
  result += mu;
  const double wrapped = std::fmod(std::fabs(result) + pi, 2 * pi) - pi;
  return result < 0 ? -wrapped : wrapped;
}

// numpy's method, with its later guards: for a of 1025 and more every value is 1 (2^(a-1) is beyond
// doubles, and any other value has a probability below 2^-1024), and u is kept above the power that
// would give a value beyond int64.
double zipf_variate(qvalea::Stream& stream, const double* p) {
  if (p[0] >= 1025) return 1;
  const double am1 = p[0] - 1, b = std::pow(2.0, am1);
  const double u_min = std::pow(9.2233720368547758e18, -am1);
  RepeatGuard guard(stream, "zipf");
  for (;; guard.next_round()) {
    const double u01 = stream.uniform_variate();
    const double u = u01 * u_min + (1 - u01), v = stream.uniform_variate();
    const double x = std::floor(std::pow(u, -1 / am1));
    if (x >= 9.2233720368547758e18 || x < 1) continue;
    const double t = std::pow(1 + 1 / x, am1);
    if (v * x * (t - 1) / (b - 1) <= t / b) return x;
  }
}

double logseries_variate(qvalea::Stream& stream, const double* p) {
  const double r = std::log1p(-p[0]);
  RepeatGuard guard(stream, "logseries");
  for (;; guard.next_round()) {
    const double v = stream.uniform_variate();
    if (v >= p[0]) return 1;
    const double q = -std::expm1(r * stream.uniform_variate());
    if (v <= q * q) {
      const double result = std::floor(1 + std::log(v) / std::log(q));
      if (result < 1 || v == 0) continue;
      return result;
    }
    return v >= q ? 1 : 2;
  }
}

// clang-format off
const NumpyDistribution kNumpyDistributions[] = {
    {"beta", "beta", false, false, false, {{{"a", kRequired}, {"b", kRequired}}}, 2,
     two_positive, nullptr, "beta(a, b)", "Beta distribution with shapes a and b."},
    {"binomial", "binomial", false, true, false, {{{"n", kRequired}, {"p", kRequired}}}, 2,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!whole_up_to(p[0], kInt32Max)) return refuse(0, "must be a whole number from 0 to 2**31 - 1");
       if (!(p[1] >= 0 && p[1] <= 1)) return refuse(1, "must be from 0 to 1");
       a.whole[0] = static_cast<int32_t>(p[0]);
       a.real[1] = p[1];
       return Mapped{};
     }, nullptr, "binomial(n, p)", "Successes in n trials of probability p."},
    {"chisquare", "chisquare", false, false, false, {{{"df", kRequired}}}, 1,
     one_positive, nullptr, "chisquare(df)", "Chi-square distribution with df degrees of freedom."},
    {"exponential", "exponential", true, false, false, {{{"scale", 1.0}}}, 1,
     one_scale, nullptr, "exponential(scale)", "Exponential distribution with mean scale."},
    {"f", "f", false, false, false, {{{"dfnum", kRequired}, {"dfden", kRequired}}}, 2,
     two_positive, nullptr, "f(df1=dfnum, df2=dfden)", "F distribution with dfnum and dfden degrees of freedom."},
    {"gamma", "gamma", true, false, false, {{{"shape", kRequired}, {"scale", 1.0}}}, 2,
     two_scales, nullptr, "gamma(shape, scale)", "Gamma distribution with a shape and a scale."},
    {"geometric", "geometric", false, true, false, {{{"p", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!(p[0] > 0 && p[0] <= 1)) return refuse(0, "must be above 0 and at most 1");
       a.real[0] = p[0];
       return Mapped{};
     }, nullptr, "geometric(p)", "Trials up to and including the first success, each of probability p."},
    {"gumbel", "exponential", false, false, false, {{{"loc", 0.0}, {"scale", 1.0}}}, 2,
     location_scale, [](double x, const double* p) { return p[0] - p[1] * std::log(x); },
     "loc - scale * log(exponential())", "Gumbel distribution of the maxima with mode loc and a scale."},
    {"hypergeometric", "hypergeometric", false, true, false,
     {{{"ngood", kRequired}, {"nbad", kRequired}, {"nsample", kRequired}}}, 3,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!whole_up_to(p[0], kInt32Max)) return refuse(0, "must be a whole number from 0 to 2**31 - 1");
       if (!whole_up_to(p[1], kInt32Max - p[0]))
         return refuse(1, "must be a whole number from 0 with ngood + nbad at most 2**31 - 1");
       if (!whole_up_to(p[2], p[0] + p[1])) return refuse(2, "must be a whole number from 0 to ngood + nbad");
       if (p[0] + p[1] == 0) return fixed(0);
       a.whole[0] = static_cast<int32_t>(p[0] + p[1]);
       a.whole[1] = static_cast<int32_t>(p[0]);
       a.whole[2] = static_cast<int32_t>(p[2]);
       return Mapped{};
     }, nullptr, "hypergeometric(N=ngood + nbad, K=ngood, n=nsample)",
     "Good items among nsample drawn without replacement from ngood good and nbad bad ones."},
    {"laplace", "uniform", false, false, false, {{{"loc", 0.0}, {"scale", 1.0}}}, 2,
     location_scale,
     [](double u, const double* p) {
       return u >= 0.5 ? p[0] - p[1] * std::log(2.0 - u - u) : p[0] + p[1] * std::log(u + u);
     },
     "loc -/+ scale * log(2 - 2u or 2u) of u = uniform()", "Laplace distribution with mean loc and a scale."},
    {"logistic", "uniform", false, false, false, {{{"loc", 0.0}, {"scale", 1.0}}}, 2,
     location_scale, [](double u, const double* p) { return p[0] + p[1] * std::log(u / (1.0 - u)); },
     "loc + scale * log(u / (1 - u)) of u = uniform()", "Logistic distribution with mean loc and a scale."},
    {"lognormal", "lognormal", true, false, false, {{{"mean", 0.0}, {"sigma", 1.0}}}, 2,
     location_scale, nullptr, "lognormal(mu=mean, sigma=sigma)", "exp of a normal variate of the given mean and sigma."},
    {"negative_binomial", "negbinomial", false, true, false, {{{"n", kRequired}, {"p", kRequired}}}, 2,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!positive(p[0])) return refuse(0, "must be above 0");
       if (!(p[1] > 0 && p[1] <= 1)) return refuse(1, "must be above 0 and at most 1");
       a.real[0] = p[1];
       a.real[1] = p[0];
       return Mapped{};
     }, nullptr, "negbinomial(p=p, r=n)", "Failures before the n-th success, each trial of probability p."},
    {"normal", "normal", true, false, false, {{{"loc", 0.0}, {"scale", 1.0}}}, 2,
     location_scale, nullptr, "normal(mean=loc, sd=scale)", "Normal distribution with mean loc and standard deviation scale."},
    {"pareto", "exponential", false, false, false, {{{"a", kRequired}}}, 1, one_positive,
     [](double e, const double* p) { return std::expm1(e / p[0]); }, "expm1(exponential() / a)",
     "Pareto II (Lomax) distribution with shape a."},
    {"poisson", "poisson", false, true, false, {{{"lam", 1.0}}}, 1,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!(p[0] >= 0 && p[0] <= kPoissonMeanMax)) return refuse(0, "must be from 0 to about 9.2e18");
       a.real[0] = p[0];
       return Mapped{};
     }, nullptr, "poisson(mean=lam)", "Poisson distribution with mean lam."},
    {"power", "exponential", false, false, false, {{{"a", kRequired}}}, 1, one_positive,
     [](double e, const double* p) { return std::pow(-std::expm1(-e), 1.0 / p[0]); },
     "(1 - exp(-exponential())) ** (1 / a)", "Power distribution on [0, 1] with exponent a - 1."},
    {"rayleigh", "exponential", false, false, false, {{{"scale", 1.0}}}, 1,
     one_scale,
     [](double e, const double* p) { return p[0] * std::sqrt(e + e); }, "scale * sqrt(2 * exponential())",
     "Rayleigh distribution with a scale."},
    {"standard_cauchy", "cauchy", false, false, false, {}, 0,
     no_parameters, nullptr, "cauchy()",
     "Standard Cauchy distribution."},
    {"standard_exponential", "exponential", false, false, true, {}, 0,
     no_parameters, nullptr, "exponential()",
     "Standard exponential distribution (mean 1)."},
    {"standard_gamma", "gamma", false, false, true, {{{"shape", kRequired}}}, 1,
     one_scale, nullptr, "gamma(shape)", "Gamma distribution with a shape and scale 1."},
    {"standard_normal", "normal", false, false, true, {}, 0,
     no_parameters, nullptr, "normal()",
     "Standard normal distribution."},
    {"standard_t", "t", false, false, false, {{{"df", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!(p[0] >= 0.1 && p[0] < HUGE_VAL)) return refuse(0, "must be at least 0.1 (the module's t sampler)");
       a.real[0] = p[0];
       return Mapped{};
     }, nullptr, "t(df)", "Student's t distribution with df degrees of freedom."},
    {"triangular", "triangular", false, false, false,
     {{{"left", kRequired}, {"mode", kRequired}, {"right", kRequired}}}, 3,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!std::isfinite(p[0])) return refuse(0, "must be finite");
       if (!(p[1] >= p[0])) return refuse(1, "must be at least left");
       if (!(p[2] >= p[1] && p[2] > p[0] && std::isfinite(p[2] - p[0])))
         return refuse(2, "must be at least mode and above left, with a finite width");
       a.real[0] = (p[1] - p[0]) / (p[2] - p[0]);
       return Mapped{};
     },
     [](double x, const double* p) { return p[0] + (p[2] - p[0]) * x; },
     "left + (right - left) * triangular(c=(mode - left) / (right - left))",
     "Triangular distribution from left to right with its peak at mode."},
    {"uniform", "uniform", true, false, false, {{{"low", 0.0}, {"high", 1.0}}}, 2,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!std::isfinite(p[0])) return refuse(0, "must be finite");
       if (!(p[1] >= p[0] && std::isfinite(p[1] - p[0])))
         return refuse(1, "must be at least low, with a finite width");
       a.real[0] = p[0];
       a.real[1] = p[1];
       return Mapped{};
     }, nullptr, "uniform(low, high)", "Uniform distribution from low to high."},
    {"weibull", "weibull", false, false, false, {{{"a", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!non_negative(p[0])) return refuse(0, "must be finite and at least 0");
       if (p[0] == 0) return fixed(0);
       a.real[0] = p[0];
       a.real[1] = 1;
       return Mapped{};
     }, nullptr, "weibull(shape=a, scale=1)", "Weibull distribution with shape a and scale 1."},
    {"wald", "normal", false, false, false, {{{"mean", kRequired}, {"scale", kRequired}}}, 2, two_positive,
     nullptr, "numpy's transformation of normal() with one uniform() to accept", "Wald (inverse Gaussian) distribution.",
     wald_variate},
    {"vonmises", "uniform", false, false, false, {{{"mu", kRequired}, {"kappa", kRequired}}}, 2,
     [](const double* p, qvalea::DistributionArguments&) {
       if (!std::isfinite(p[0])) return refuse(0, "must be finite");
       return non_negative(p[1]) ? Mapped{} : refuse(1, "must be finite and at least 0");
     },
     nullptr, "numpy's rejection method (Best and Fisher) over uniform()", "von Mises distribution on [-pi, pi].",
     vonmises_variate},
    {"zipf", "uniform", false, true, false, {{{"a", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments&) {
       return p[0] > 1 && p[0] < HUGE_VAL ? Mapped{} : refuse(0, "must be above 1");
     },
     nullptr, "numpy's rejection method over uniform()", "Zipf distribution with exponent a.", zipf_variate},
    {"logseries", "uniform", false, true, false, {{{"p", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments&) {
       return p[0] >= 0 && p[0] < 1 ? Mapped{} : refuse(0, "must be from 0 to below 1");
     },
     nullptr, "numpy's rejection method over uniform()", "Logarithmic series distribution.", logseries_variate},
};
// clang-format on

// The row of a numpy distribution's module sampler and form.
const qvalea::DistributionForm& host_form(const NumpyDistribution& d) {
  const qvalea::Distribution& host = *qvalea::find_distribution(d.host);
  return d.scaled ? host.scaled : host.standard;
}
[[noreturn]] void refuse_parameter(const NumpyDistribution& d, const Mapped& mapped, double value) {
  char number[32];
  std::snprintf(number, sizeof number, "%.17g", value);
  throw py::value_error(std::string(d.name) + ": " + d.parameters[mapped.bad_parameter].name + " " +
                        mapped.requirement + ", not " + number);
}

// A whole-number result as int64; the samplers' counts are whole doubles, and one beyond int64 (a
// geometric count for a tiny p, say) is refused rather than wrapped.
int64_t as_int64(const NumpyDistribution& d, double x) {
  if (!(x >= -9.2233720368547758e18 && x < 9.2233720368547758e18))
    throw py::value_error(std::string(d.name) + ": a value beyond the int64 range for these parameters");
  return static_cast<int64_t>(x);
}

// Draws the values of one call into `values`: one mapping and the sampler's array form when every
// parameter is a single number, else the scalar form per element with that element's parameters.
void draw_values(PyStream& self, const NumpyDistribution& d,
                 const std::vector<py::array_t<double>>& parameters, bool single, std::span<double> values) {
  const qvalea::DistributionForm& form = host_form(d);
  const auto parameters_at = [&](size_t i, double* p) {
    for (int k = 0; k < d.parameter_count; ++k)
      p[k] = parameters[k].data()[single ? 0 : i];
  };
  const size_t count = single ? 1 : values.size();
  for (size_t i = 0; i < count; ++i) {  // every element is checked before anything is drawn
    double p[3];
    qvalea::DistributionArguments arguments;
    parameters_at(i, p);
    const Mapped mapped = d.map(p, arguments);
    if (mapped.requirement != nullptr) refuse_parameter(d, mapped, p[mapped.bad_parameter]);
  }
  self.run(static_cast<int64_t>(values.size()), [&] {
    qvalea::Stream& stream = self.stream();
    if (single) {
      double p[3];
      qvalea::DistributionArguments arguments;
      parameters_at(0, p);
      const Mapped mapped = d.map(p, arguments);
      if (mapped.fixed) {
        std::fill(values.begin(), values.end(), mapped.value);
      } else if (d.draw != nullptr) {
        for (double& x : values)
          x = d.draw(stream, p);
      } else if (!values.empty()) {
        form.array(stream, values, arguments);
      }
      if (d.finish != nullptr)
        for (double& x : values)
          x = d.finish(x, p);
      return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
      double p[3];
      qvalea::DistributionArguments arguments;
      parameters_at(i, p);
      const Mapped mapped = d.map(p, arguments);
      const double x = mapped.fixed        ? mapped.value
                       : d.draw != nullptr ? d.draw(stream, p)
                                           : form.scalar(stream, arguments);
      values[i] = d.finish != nullptr ? d.finish(x, p) : x;
    }
  });
}

// numpy's standard_exponential takes method= 'zig' or 'inv', its two algorithms for one law: both are
// the module's exponential sampler here.
bool takes_method(const NumpyDistribution& d) {
  return std::string_view(d.name) == "standard_exponential";
}

// A numpy method's argument names and defaults (null for required ones): its parameters, size, and
// dtype and out where it takes them. Made once per method and kept for the life of the process.
struct NumpySignature {
  std::vector<std::string> names;
  std::vector<py::object> defaults;
};

const NumpySignature& numpy_signature(const NumpyDistribution& d) {
  static auto* signatures = new std::vector<NumpySignature>(std::size(kNumpyDistributions));
  NumpySignature& signature = (*signatures)[static_cast<size_t>(&d - kNumpyDistributions)];
  if (!signature.names.empty()) return signature;
  for (int k = 0; k < d.parameter_count; ++k) {
    signature.names.emplace_back(d.parameters[k].name);
    signature.defaults.push_back(std::isnan(d.parameters[k].fallback) ? py::object()
                                                                      : py::float_(d.parameters[k].fallback));
  }
  signature.names.emplace_back("size");
  signature.defaults.push_back(py::none());
  if (d.typed) {
    signature.names.insert(signature.names.end(), {"dtype", "out"});
    signature.defaults.insert(signature.defaults.end(), {py::str("float64"), py::none()});
  }
  if (takes_method(d)) {
    signature.names.insert(signature.names.end() - 1, "method");
    signature.defaults.insert(signature.defaults.end() - 1, py::str("zig"));
  }
  return signature;
}

// One value for numbers as parameters: a Python int or float.
py::object draw_one_value(PyStream& self, const NumpyDistribution& d, const double* p) {
  qvalea::DistributionArguments arguments;
  const Mapped mapped = d.map(p, arguments);
  if (mapped.requirement != nullptr) refuse_parameter(d, mapped, p[mapped.bad_parameter]);
  double x = mapped.value;
  if (!mapped.fixed) {
    const qvalea::DistributionForm& form = host_form(d);
    x = self.draw_one([&](qvalea::Stream& stream) {
      return d.draw != nullptr ? d.draw(stream, p) : form.scalar(stream, arguments);
    });
  }
  if (d.finish != nullptr) x = d.finish(x, p);
  if (d.whole) return py::int_(as_int64(d, x));
  return py::float_(x);
}

// The common call, parameters by position as Python numbers and nothing else given: their values (the
// defaults for those left out) in p, without binding the arguments by name.
bool numbers_only(const NumpyDistribution& d, const py::args& args, double* p) {
  if (args.size() > static_cast<size_t>(d.parameter_count)) return false;
  for (int k = 0; k < d.parameter_count; ++k) {
    if (static_cast<size_t>(k) < args.size()) {
      PyObject* given = args[k].ptr();
      if (PyFloat_Check(given)) {
        p[k] = PyFloat_AS_DOUBLE(given);
      } else if (PyLong_Check(given) && !PyBool_Check(given)) {
        p[k] = PyLong_AsDouble(given);
        if (p[k] == -1.0 && PyErr_Occurred() != nullptr) {  // beyond doubles: the full path says so
          PyErr_Clear();
          return false;
        }
      } else {
        return false;
      }
    } else {
      if (std::isnan(d.parameters[k].fallback)) return false;
      p[k] = d.parameters[k].fallback;
    }
  }
  return true;
}

// One numpy-named distribution call: a Python number for single parameters without size, else an
// array (int64 for counts; float64, or float32 by dtype=) of the result's shape, or `out` filled.
py::object draw_numpy(PyStream& self, const NumpyDistribution& d, const py::args& args,
                      const py::kwargs& kwargs) {
  self.check();
  double numbers_given[3];
  if (kwargs.empty() && numbers_only(d, args, numbers_given)) return draw_one_value(self, d, numbers_given);
  const NumpySignature& signature = numpy_signature(d);
  const std::vector<py::object> bound =
      bind_arguments(d.name, signature.names, signature.defaults, args, kwargs);
  const py::object& size = bound[d.parameter_count];
  const py::object out = d.typed ? bound.back() : py::object(py::none());
  if (takes_method(d)) {
    const py::object& method = bound[d.parameter_count + 2];
    if (!PyUnicode_Check(method.ptr()) ||
        (method.cast<std::string>() != "zig" && method.cast<std::string>() != "inv"))
      throw py::value_error(std::string(d.name) + ": method must be 'zig' or 'inv', not " +
                            py::repr(method).cast<std::string>());
  }
  const bool float64 = d.typed ? float64_dtype(d.name, bound[d.parameter_count + 1]) : true;
  const char* dtype = d.whole ? "int64" : float64 ? "float64" : "float32";
  check_out(d.name, out, py::str(dtype));

  bool numbers = true;
  for (int k = 0; k < d.parameter_count; ++k)
    numbers = numbers && is_python_number(bound[k]);
  if (numbers && size.is_none() && out.is_none()) {
    double p[3];
    for (int k = 0; k < d.parameter_count; ++k) {
      p[k] = PyFloat_AsDouble(bound[k].ptr());
      if (p[k] == -1.0 && PyErr_Occurred() != nullptr)
        throw py::error_already_set();  // an int beyond doubles
    }
    return draw_one_value(self, d, p);
  }

  std::vector<py::array_t<double>> parameters;
  std::vector<py::array> views;
  bool single = true;
  for (int k = 0; k < d.parameter_count; ++k) {
    py::array_t<double> parameter = numpy_module().attr("asarray")(bound[k], "float64");
    single = single && parameter.ndim() == 0;
    views.push_back(parameter);
    parameters.push_back(std::move(parameter));
  }
  if (single && size.is_none() && out.is_none()) {  // numpy scalars and 0-d arrays give a number too
    py::list numbers_given;
    for (const py::array_t<double>& parameter : parameters)
      numbers_given.append(py::float_(parameter.data()[0]));
    return draw_numpy(self, d, py::tuple(numbers_given), py::kwargs());
  }
  const py::tuple shape = result_shape(size, out, views);
  // The parameters in the memory order of the result, which a Fortran-ordered out= has.
  const bool fortran = !out.is_none() && !(out.cast<py::array>().flags() & py::array::c_style);
  if (!single)
    for (py::array_t<double>& parameter : parameters)
      parameter = numpy_module().attr(fortran ? "asfortranarray" : "ascontiguousarray")(
          numpy_module().attr("broadcast_to")(parameter, shape));

  py::array result =
      out.is_none() ? py::array(numpy_module().attr("empty")(shape, dtype)) : out.cast<py::array>();
  const size_t count = static_cast<size_t>(result.size());
  if (!d.whole && float64) {
    draw_values(self, d, parameters, single,
                std::span<double>(static_cast<double*>(result.mutable_data()), count));
    return result;
  }
  std::vector<double> values(count);
  draw_values(self, d, parameters, single, values);
  if (d.whole) {
    int64_t* target = static_cast<int64_t*>(result.mutable_data());
    for (size_t i = 0; i < count; ++i)
      target[i] = as_int64(d, values[i]);
  } else {
    float* target = static_cast<float*>(result.mutable_data());
    for (size_t i = 0; i < count; ++i)
      target[i] = static_cast<float>(values[i]);
  }
  return result;
}

// The table for Python: name, module sampler, its parameters in numpy's terms, result kind, whether
// dtype= and out= are taken, and the parameters with their defaults (None for required).
py::list numpy_table() {
  py::list table;
  for (const NumpyDistribution& d : kNumpyDistributions) {
    py::list parameters;
    for (int k = 0; k < d.parameter_count; ++k)
      parameters.append(
          py::make_tuple(d.parameters[k].name, std::isnan(d.parameters[k].fallback)
                                                   ? py::object(py::none())
                                                   : py::object(py::float_(d.parameters[k].fallback))));
    py::dict row;
    row["name"] = d.name;
    row["host"] = d.host;
    row["host_form"] = d.host_form;
    row["parameters"] = parameters;
    row["dtype"] = d.whole ? "int64" : "float64";
    row["typed"] = d.typed;
    row["summary"] = d.summary;
    row["rejection"] = d.draw != nullptr;
    table.append(row);
  }
  return table;
}
// record comes first), then what the method draws and with which of the module's samplers.
// The docstring of a numpy-named method: the text signature Python's inspect reads
// ("normal($capsule, self, /, loc=0.0, ...)" and "--": the bound record first, as a method of
// pybind11 is a builtin bound to it), then numpydoc sections.
std::string numpy_docstring(const NumpyDistribution& d) {
  std::string signature, names;
  for (int k = 0; k < d.parameter_count; ++k) {
    signature += std::string(", ") + d.parameters[k].name;
    names += std::string(k == 0 ? "" : ", ") + d.parameters[k].name;
    if (!std::isnan(d.parameters[k].fallback)) {
      char number[32];
      std::snprintf(number, sizeof number, "%.1f", d.parameters[k].fallback);
      signature += std::string("=") + number;
    }
  }
  signature += !d.typed          ? ", size=None"
               : takes_method(d) ? ", size=None, dtype='float64', method='zig', out=None"
                                 : ", size=None, dtype='float64', out=None";
  std::string text = std::string(d.name) + "($capsule, self, /" + signature + ")\n--\n\n";
  text += std::string(d.summary) + "\n\nDrawn by the module's sampler " + d.host_form +
          ", so the values are those of qvrand draw with these parameters.\n\nParameters\n----------\n";
  if (d.parameter_count > 0)
    text += names +
            " : float or array_like of floats\n    numpy's parameters, broadcast against each other "
            "and size. One outside numpy's domain raises ValueError before anything is drawn.\n";
  text +=
      "size : int or tuple of ints, optional\n    The output shape. None: one value for single "
      "parameters, else their broadcast shape.\n";
  if (d.typed)
    text +=
        "dtype : dtype, optional\n    float64 or float32 (the float64 value rounded).\nout : ndarray, "
        "optional\n    A contiguous array of that dtype to fill; it is returned.\n";
  if (takes_method(d)) text += "method : {'zig', 'inv'}, optional\n    Both give the module's sampler.\n";
  text += std::string("\nReturns\n-------\nout : ") +
          (d.whole ? "int or ndarray of int64" : "float or ndarray") +
          "\n    One Python number for single parameters without size, else an array.\n\nExamples\n--------\n"
          ">>> import qvalea\n>>> stream = qvalea.Stream(\"FRY4X64\", seed=7)\n>>> stream." +
          d.name + "(";
  for (int k = 0; k < d.parameter_count; ++k) {
    const double example = std::isnan(d.parameters[k].fallback) ? (k == 0   ? 2.0
                                                                   : k == 1 ? 3.0
                                                                            : 4.0)
                                                                : d.parameters[k].fallback;
    char number[32];
    std::snprintf(number, sizeof number, "%g",
                  std::string_view(d.name) == "binomial" && k == 1 ? 0.5 : example);
    text += std::string(k == 0 ? "" : ", ") + number;
  }
  text += std::string(d.parameter_count > 0 ? ", " : "") + "size=3).shape\n(3,)\n";
  return text;
}

}  // namespace

size_t numpy_distribution_count() {
  return std::size(kNumpyDistributions);
}

const char* numpy_distribution_name(size_t index) {
  return kNumpyDistributions[index].name;
}

std::string numpy_distribution_docstring(size_t index) {
  return numpy_docstring(kNumpyDistributions[index]);
}

py::object draw_numpy_distribution(PyStream& self, size_t index, const py::args& args,
                                   const py::kwargs& kwargs) {
  return draw_numpy(self, kNumpyDistributions[index], args, kwargs);
}

py::list numpy_distribution_table() {
  return numpy_table();
}

py::array_t<int64_t> multinomial_rows(PyStream& self, const py::array_t<int64_t, py::array::c_style>& counts,
                                      const py::array_t<double, py::array::c_style>& rows) {
  const size_t categories = static_cast<size_t>(rows.shape(rows.ndim() - 1));
  const size_t samples = static_cast<size_t>(counts.size());
  for (size_t r = 0; r < samples; ++r)
    if (counts.data()[r] > INT32_MAX) throw py::value_error("multinomial: n must be at most 2**31 - 1");
  std::vector<py::ssize_t> shape(rows.shape(), rows.shape() + rows.ndim());
  py::array_t<int64_t> out(shape);
  int64_t* target = out.mutable_data();
  std::fill(target, target + out.size(), 0);
  const qvalea::DistributionForm& binomial = qvalea::find_distribution("binomial")->standard;
  self.run(static_cast<int64_t>(samples * categories), [&] {
    qvalea::Stream& stream = self.stream();
    for (size_t r = 0; r < samples; ++r) {
      const double* p = rows.data() + r * categories;
      int64_t* row = target + r * categories;
      int64_t left = counts.data()[r];
      double probability_left = 1.0;
      for (size_t j = 0; j + 1 < categories && left > 0; ++j) {
        const double ratio = probability_left > 0 ? p[j] / probability_left : 0.0;
        qvalea::DistributionArguments arguments;
        arguments.whole[0] = static_cast<int32_t>(left);
        arguments.real[1] = std::min(std::max(ratio, 0.0), 1.0);
        const int64_t drawn = static_cast<int64_t>(binomial.scalar(stream, arguments));
        row[j] = drawn;
        left -= drawn;
        probability_left -= p[j];
      }
      if (left > 0) row[categories - 1] = left;
    }
  });
  return out;
}

NumpyFill numpy_fill(const std::string& name, const std::vector<double>& parameters, char dtype) {
  const NumpyDistribution* found = nullptr;
  for (const NumpyDistribution& d : kNumpyDistributions)
    if (name == d.name) found = &d;
  if (found == nullptr || parameters.size() != static_cast<size_t>(found->parameter_count))
    throw py::value_error("no numpy distribution " + name + " of " + std::to_string(parameters.size()) +
                          " parameters");
  const NumpyDistribution& d = *found;
  std::array<double, 3> p{};
  std::copy(parameters.begin(), parameters.end(), p.begin());
  qvalea::DistributionArguments arguments;
  const Mapped mapped = d.map(p.data(), arguments);
  if (mapped.requirement != nullptr) refuse_parameter(d, mapped, p[mapped.bad_parameter]);
  const qvalea::DistributionForm& form = host_form(d);
  const auto draw = [&d, &form, p, arguments, mapped](qvalea::Stream& stream, double* values, size_t count) {
    if (mapped.fixed) {
      std::fill(values, values + count, mapped.value);
    } else if (d.draw != nullptr) {
      for (size_t i = 0; i < count; ++i)
        values[i] = d.draw(stream, p.data());
    } else {
      form.array(stream, std::span<double>(values, count), arguments);
    }
    if (d.finish != nullptr)
      for (size_t i = 0; i < count; ++i)
        values[i] = d.finish(values[i], p.data());
  };
  if (dtype == 'd')
    return [draw](qvalea::Stream& stream, void* out, size_t count) {
      draw(stream, static_cast<double*>(out), count);
    };
  // float32 and int64 results: the values converted as Stream's methods convert them.
  return [draw, &d, dtype](qvalea::Stream& stream, void* out, size_t count) {
    double staged[1024];
    for (size_t done = 0; done < count;) {
      const size_t piece = std::min(count - done, std::size(staged));
      draw(stream, staged, piece);
      for (size_t i = 0; i < piece; ++i) {
        if (dtype == 'f')
          static_cast<float*>(out)[done + i] = static_cast<float>(staged[i]);
        else
          static_cast<int64_t*>(out)[done + i] = as_int64(d, staged[i]);
      }
      done += piece;
    }
  };
}

}  // namespace qvalea_python
