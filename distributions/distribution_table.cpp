// The rows of the distribution table. The host's twenty call their samplers as the slots do (each
// sampler keeps its own rule for invalid parameters: the missing value); the table's domains are the
// faces' rule. The location and scale forms scale the host's variate afterwards; numpy's forms of the
// host's distributions map their parameters onto the host's.
#include "distributions/distribution_table.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "distributions/domain_rules.h"
#include "distributions/numpy_family.h"
#include "distributions/sampler_support.h"
#include "distributions/samplers.h"
#include "math/math.h"

namespace qv {
namespace {

using Args = SamplerArguments;
using Kind = ParameterKind;

// The host's largest Poisson mean (the normal approximation's limit).
inline constexpr double kLargestPoissonMean = std::numeric_limits<double>::max() / 1490;

// A whole parameter the host's int32 slot can take.
bool fits_int32(double x) {
  // Both ends are inclusive. A double outside this range has no defined conversion to int32_t, so
  // this test has to come before as_int32.
  return whole_between(x, -2147483648.0, kInt32Top);
}
// The caller must have shown that x fits, by fits_int32 or by the row's domain. The cast does no
// checking itself and would drop a fraction.
int32_t as_int32(double x) {
  return static_cast<int32_t>(x);
}

// The array form of a slot, into out: the slot's target set for the call and cleared after it.
template <class Fill>
void through_slot(SamplerStream* stream, double* out, int64_t count, Fill fill) {
  // The fill_ functions take their target from the stream, not from arguments, so it is set just
  // before the call. fill must use this same stream. A count below 1 is passed on as it stands:
  // fill_binomial and fill_poisson then return 1 and write nothing. The return codes are not
  // looked at here.
  stream->fill_array = out;
  stream->fill_count = count;
  fill();
  // out belongs to the caller and may be gone after this call. With the target cleared, a later
  // fill_poisson without a new target returns 1 instead of writing through the old pointer.
  stream->fill_array = nullptr;
  stream->fill_count = 0;
}

// Writes to out directly and needs no stream, so a refused call takes no draw and leaves the
// stream's fill target as it was. A count of 0 writes nothing.
void fill_missing_values(double* out, int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    out[i] = missing_value();
}

// ---- domains of the host's rows ---------------------------------------------------------------------
DomainProblem no_parameters(const Args&) {
  // There is nothing to refuse, so rows without parameters share this check.
  return kInDomain;
}
// The first argument of outside is the index of the parameter at fault. N is checked first because
// it is the upper bound for both K and n: with N = 50, K = 20 and n = 10 pass, while K = 51 is
// reported at index 1.
DomainProblem hypergeometric_domain(const Args& a) {
  if (!whole_between(a.value[0], 1, kInt32Top))
    return outside(0, "must be a whole number from 1 to 2147483647");
  if (!whole_between(a.value[1], 0, a.value[0])) return outside(1, "must be a whole number from 0 to N");
  if (!whole_between(a.value[2], 0, a.value[0])) return outside(2, "must be a whole number from 0 to N");
  return kInDomain;
}
// Written as what must hold, so that a NaN mean fails the comparison and is refused. The limit is
// the one poisson_valid applies in the sampler, and the two must change together, or a mean
// accepted here would come back as the missing value. The message gives the limit rounded.
DomainProblem poisson_domain(const Args& a) {
  return a.value[0] >= 0 && a.value[0] <= kLargestPoissonMean ? kInDomain
                                                              : outside(0, "must be from 0 to 1.2e305");
}
// The running sum of the probabilities is the table's distribution function: each from 0 to 1, and
// together at most 1 (what is left goes to the value count + 1).
DomainProblem table_domain(const Args& a) {
  // The null test comes before any read of the list. The upper limit on the size keeps the count
  // within the int32 that table_count hands to the sampler.
  if (a.list == nullptr || a.list_size < 1 || a.list_size > kInt32Top)
    return outside(0, "must be one or more probabilities");
  // For the probabilities 0.2, 0.3 and 0.4 the sum ends at 0.9, which leaves 0.1 for the value 4.
  double sum = 0;
  for (int64_t i = 0; i < a.list_size; ++i) {
    // Checked before adding, so a negative entry cannot be hidden by a larger one that brings the
    // total back under 1.
    if (!probability(a.list[i])) return outside(0, "must each be from 0 to 1");
    sum += a.list[i];
  }
  // The small allowance is for rounding: probabilities meant to add up to 1 can end a few units in
  // the last place above it, and those are accepted.
  return sum <= 1.0 + 1e-12 ? kInDomain : outside(0, "must add up to at most 1");
}
// A NaN df fails the comparison and is refused. There is no upper limit.
DomainProblem t_domain(const Args& a) {
  return a.value[0] >= 0.1 ? kInDomain : outside(0, "must be at least 0.1");
}

// ---- domains of the location and scale forms and of numpy's forms ----------------------------------
DomainProblem uniform_domain(const Args& a) {
  // low must be finite before it is used in the width below.
  if (!std::isfinite(a.value[0])) return outside(0, kMustBeFinite);
  // The width is tested as well as the order because low_high multiplies by it: from -1e308 to
  // 1e308 both ends are finite but the width overflows. high equal to low is allowed and gives a
  // width of 0, so the variate is low itself. A NaN high fails the first comparison.
  if (!(a.value[1] >= a.value[0] && std::isfinite(a.value[1] - a.value[0])))
    return outside(1, "must be at least low, with a finite width");
  return kInDomain;
}
// The order of the checks matters, since the bound of nbad uses ngood and the bound of nsample
// uses both. All three may be 0, which the host's hypergeometric_domain does not allow for N.
DomainProblem numpy_hypergeometric_domain(const Args& a) {
  if (!whole_between(a.value[0], 0, kInt32Top)) return outside(0, kMustBeCount);
  // Bounding nbad by what ngood leaves keeps the sum within int32, which the conversion of the
  // population in numpy_hypergeometric_standard relies on. With ngood = 2147483647 only nbad = 0
  // passes.
  if (!whole_between(a.value[1], 0, kInt32Top - a.value[0]))
    return outside(1, "must be a whole number from 0 with ngood + nbad at most 2147483647");
  if (!whole_between(a.value[2], 0, a.value[0] + a.value[1]))
    return outside(2, "must be a whole number from 0 to ngood + nbad");
  return kInDomain;
}
// mode may coincide with left or with right, but not with both, because right must be above left.
DomainProblem numpy_triangular_domain(const Args& a) {
  if (!std::isfinite(a.value[0])) return outside(0, kMustBeFinite);
  if (!(a.value[1] >= a.value[0])) return outside(1, "must be at least left");
  // The strict comparison with left keeps the divisor in triangular_standard above 0. The finite
  // width also refuses an infinite mode: right would have to be infinite too, and then the width
  // is not finite.
  if (!(a.value[2] >= a.value[1] && a.value[2] > a.value[0] && std::isfinite(a.value[2] - a.value[0])))
    return outside(2, "must be at least mode and above left, with a finite width");
  return kInDomain;
}

// The domains the scaled forms check before they draw (a template's commas would split QV_SCALED's
// arguments).
constexpr DomainCheck gamma_scale_domain = parameters_meet<kScale, kScale>;
// In the order n, p of the numpy form, the reverse of the p, r that the host's row checks for the
// same sampler.
constexpr DomainCheck negative_binomial_domain = parameters_meet<kPositive, kSuccessProbability>;
constexpr DomainCheck numpy_weibull_domain = parameters_meet<kScale>;

// ---- entries of the location and scale forms and of numpy's forms ----------------------------------
// A variate of the host's sampler, scaled: Scale(x, parameters) of each value of the standard form.
template <auto Domain, auto Standard, auto Scale>
double scaled_scalar(SamplerStream* stream, const Args& a) {
  // A domain problem converts to true. The test comes before Standard is called, so refused
  // parameters take no draw from the stream and never reach the divisions and int32 conversions in
  // the standard forms.
  if (Domain(a)) return missing_value();
  return Scale(Standard(stream, a), a.value);
}
template <auto Domain, auto StandardArray, auto Scale>
void scaled_array(SamplerStream* stream, const Args& a, double* out, int64_t count) {
  // The same test as in scaled_scalar, made once for the whole array. After a refusal out holds
  // missing values throughout, not what the caller had left there.
  if (Domain(a)) return fill_missing_values(out, count);
  // out first receives the standard variates and is then rescaled in place, so no second buffer is
  // needed. Scale gets the same parameters as in the scalar form.
  StandardArray(stream, a, out, count);
  for (int64_t i = 0; i < count; ++i)
    out[i] = Scale(out[i], a.value);
}

// The arguments are unused, but the standard forms share one signature so that scaled_scalar can
// call whichever it is given. This one serves both the normal and the lognormal row.
double normal_standard(SamplerStream* s, const Args&) {
  return rand_normal(s);
}
void normal_standard_array(SamplerStream* s, const Args&, double* out, int64_t count) {
  // The lambda needs only the stream, because through_slot has already put out and count there.
  through_slot(s, out, count, [s] { fill_normal(s); });
}
double exponential_standard(SamplerStream* s, const Args&) {
  return rand_exponential(s);
}
void exponential_standard_array(SamplerStream* s, const Args&, double* out, int64_t count) {
  through_slot(s, out, count, [s] { fill_exponential(s); });
}
double uniform_standard(SamplerStream* s, const Args&) {
  return rand_uniform(s);
}
void uniform_standard_array(SamplerStream* s, const Args&, double* out, int64_t count) {
  through_slot(s, out, count, [s] { fill_uniform(s); });
}
// Uses the shape alone. The scale in a.value[1] is left to scaled_by_second, and applying it here
// too would count it twice.
double gamma_standard(SamplerStream* s, const Args& a) {
  return rand_gamma(s, a.value[0]);
}
void gamma_standard_array(SamplerStream* s, const Args& a, double* out, int64_t count) {
  through_slot(s, out, count, [s, &a] { fill_gamma(s, a.value[0]); });
}
// Shape 0 is answered with 0 without calling the sampler, so it takes no draw. The scale is fixed
// at 1 because the numpy form has only a shape.
double weibull_standard(SamplerStream* s, const Args& a) {
  return a.value[0] == 0 ? 0.0 : rand_weibull(s, a.value[0], 1);
}
void weibull_standard_array(SamplerStream* s, const Args& a, double* out, int64_t count) {
  // The same case as in weibull_standard, so both forms give 0 and leave the stream where it was.
  if (a.value[0] == 0) {
    for (int64_t i = 0; i < count; ++i)
      out[i] = 0;
    return;
  }
  through_slot(s, out, count, [s, &a] { fill_weibull(s, a.value[0], 1); });
}
// Maps the peak to its relative place c in [0, 1], as the host's triangle lies on the unit
// interval. For left = -1, mode = 0.5 and right = 3, c is 1.5 / 4 = 0.375, and left_right takes
// 0.375 back to 0.5. numpy_triangular_domain has already ruled out a width of 0.
double triangular_standard(SamplerStream* s, const Args& a) {
  return rand_triangular(s, (a.value[1] - a.value[0]) / (a.value[2] - a.value[0]));
}
void triangular_standard_array(SamplerStream* s, const Args& a, double* out, int64_t count) {
  // Worked out once, as it is the same for the whole array. It must stay the same expression as in
  // triangular_standard, or the two forms would draw from different triangles.
  const double c = (a.value[1] - a.value[0]) / (a.value[2] - a.value[0]);
  through_slot(s, out, count, [s, c] { fill_triangular(s, c); });
}
// ngood + nbad = 0: nothing to draw from, 0 good items.
double numpy_hypergeometric_standard(SamplerStream* s, const Args& a) {
  // The host counts the whole population and the successes in it, where numpy counts good and bad
  // items: ngood = 20, nbad = 30 and nsample = 10 become N = 50, K = 20 and n = 10.
  const double population = a.value[0] + a.value[1];
  if (population == 0) return 0;
  return rand_hypergeometric(s, as_int32(population), as_int32(a.value[0]), as_int32(a.value[2]));
}
void numpy_hypergeometric_standard_array(SamplerStream* s, const Args& a, double* out, int64_t count) {
  const double population = a.value[0] + a.value[1];
  // Handled before through_slot, as in the scalar form: the answer is 0 for the whole array and
  // the stream is not used.
  if (population == 0) {
    for (int64_t i = 0; i < count; ++i)
      out[i] = 0;
    return;
  }
  through_slot(s, out, count, [s, &a, population] {
    fill_hypergeometric(s, as_int32(population), as_int32(a.value[0]), as_int32(a.value[2]));
  });
}
double negative_binomial_standard(SamplerStream* s, const Args& a) {
  return rand_neg_binomial(s, a.value[1], a.value[0]);
}
void negative_binomial_standard_array(SamplerStream* s, const Args& a, double* out, int64_t count) {
  // fill_neg_binomial returns 1 even after filling, so its result says nothing about success and
  // is dropped.
  through_slot(s, out, count, [s, &a] { fill_neg_binomial(s, a.value[1], a.value[0]); });
}

// For forms whose parameters are used up by the standard sampler. They still go through the scaled
// templates for the domain check made before the draw.
double unchanged(double x, const double*) {
  return x;
}
// With loc = 5 and scale = 2 a standard variate of 1.5 becomes 5 + 2 * 1.5 = 8.
double location_scale(double x, const double* p) {
  return p[0] + p[1] * x;
}
// Starts from the normal variate, not the host's lognormal, because sigma acts inside the
// exponent. With mean = 1 and sigma = 0.5 a variate of 2 gives exp(2), about 7.39.
double log_location_scale(double x, const double* p) {
  return qv::math::exp(p[0] + p[1] * x);
}
// For a row whose scale is its first and only parameter, as in the exponential.
double scaled(double x, const double* p) {
  return p[0] * x;
}
// For the gamma row, where p[0] is the shape that gamma_standard has already used and p[1] is the
// scale: with a scale of 3 a variate of 3.5 becomes 10.5.
double scaled_by_second(double x, const double* p) {
  return p[1] * x;
}
// With low = -2 and high = 5 a uniform of 0.5 gives -2 + 7 * 0.5 = 1.5. uniform_domain has made
// sure that the width does not overflow.
double low_high(double u, const double* p) {
  return p[0] + (p[1] - p[0]) * u;
}
// The width uses p[2], the right end. p[1] is the mode, which triangular_standard has already
// turned into c.
double left_right(double x, const double* p) {
  return p[0] + (p[2] - p[0]) * x;
}

// Expands to two initialisers of a row, the scalar entry and then the array entry. The array form
// is found by pasting _array to the standard name, so a new standard form needs a twin with that
// name. The domain given here should be the one the row itself names, so that both refuse the same
// parameters.
#define QV_SCALED(domain, standard, scale) \
  scaled_scalar<domain, standard, scale>, scaled_array<domain, standard##_array, scale>

// ---- the host's rows: the slot's sampler with the parameters converted ------------------------------
// A whole parameter beyond the int32 range cannot reach the slot: the missing value, as for any
// parameter the sampler refuses.
#define QV_HOST_ROW_0(name)                                           \
  [](SamplerStream* s, const Args&) { return rand_##name(s); },       \
      [](SamplerStream* s, const Args&, double* out, int64_t count) { \
        through_slot(s, out, count, [s] { fill_##name(s); });         \
      }
// As above for one real parameter. The outer lambdas capture nothing, which lets them convert to
// plain function pointers. Only the inner one captures, and it is used up within the call.
#define QV_HOST_ROW_R(name)                                                   \
  [](SamplerStream* s, const Args& a) { return rand_##name(s, a.value[0]); }, \
      [](SamplerStream* s, const Args& a, double* out, int64_t count) {       \
        through_slot(s, out, count, [s, &a] { fill_##name(s, a.value[0]); }); \
      }
// For two real parameters, passed in the order of the row. That order must therefore match the
// sampler's own, as p, r does for neg_binomial.
#define QV_HOST_ROW_RR(name)                                                              \
  [](SamplerStream* s, const Args& a) { return rand_##name(s, a.value[0], a.value[1]); }, \
      [](SamplerStream* s, const Args& a, double* out, int64_t count) {                   \
        through_slot(s, out, count, [s, &a] { fill_##name(s, a.value[0], a.value[1]); }); \
      }

// Only n needs the range test, because p reaches the sampler as a double. A negative n such as -3
// fits int32 and passes here, and sample_binomial then answers it with the missing value, as it
// does for a p outside 0 to 1.
double binomial_entry(SamplerStream* s, const Args& a) {
  if (!fits_int32(a.value[0])) return missing_value();
  return rand_binomial(s, as_int32(a.value[0]), a.value[1]);
}
void binomial_array(SamplerStream* s, const Args& a, double* out, int64_t count) {
  // Decided before through_slot, so the fill target is not touched and out is still filled
  // completely.
  if (!fits_int32(a.value[0])) return fill_missing_values(out, count);
  through_slot(s, out, count, [s, &a] { fill_binomial(s, as_int32(a.value[0]), a.value[1]); });
}
// Tests the range only. An n that fits but makes no sense as a count is left to the sampler's own
// rule.
double erlang_entry(SamplerStream* s, const Args& a) {
  if (!fits_int32(a.value[0])) return missing_value();
  return rand_erlang(s, as_int32(a.value[0]));
}
void erlang_array(SamplerStream* s, const Args& a, double* out, int64_t count) {
  if (!fits_int32(a.value[0])) return fill_missing_values(out, count);
  through_slot(s, out, count, [s, &a] { fill_erlang(s, as_int32(a.value[0])); });
}
// Only asks whether the three conversions are possible. How K and n relate to N is the business of
// hypergeometric_domain and of the sampler.
bool hypergeometric_fits(const Args& a) {
  return fits_int32(a.value[0]) && fits_int32(a.value[1]) && fits_int32(a.value[2]);
}
double hypergeometric_entry(SamplerStream* s, const Args& a) {
  if (!hypergeometric_fits(a)) return missing_value();
  return rand_hypergeometric(s, as_int32(a.value[0]), as_int32(a.value[1]), as_int32(a.value[2]));
}
void hypergeometric_array(SamplerStream* s, const Args& a, double* out, int64_t count) {
  if (!hypergeometric_fits(a)) return fill_missing_values(out, count);
  through_slot(s, out, count, [s, &a] {
    fill_hypergeometric(s, as_int32(a.value[0]), as_int32(a.value[1]), as_int32(a.value[2]));
  });
}
// A plain cast of a longer list would wrap: a size of 4294967299 would become 3. Capping it keeps
// the count positive and no larger than the list. table_domain refuses such a list, so the cap
// matters only to a call made without that check.
int32_t table_count(const Args& a) {
  return a.list_size > kInt32Top ? INT32_MAX : static_cast<int32_t>(a.list_size);
}
// The sampler gets the caller's own pointer, so the list must stay alive for the length of the
// call.
double table_entry(SamplerStream* s, const Args& a) {
  return rand_table(s, table_count(a), a.list);
}
void table_array(SamplerStream* s, const Args& a, double* out, int64_t count) {
  through_slot(s, out, count, [s, &a] { fill_table(s, table_count(a), a.list); });
}

// The fallback marks the parameter as one that must be given. A parameter is a real number unless
// the row says that it is whole or a list.
constexpr ParameterSpec required(const char* name, Kind kind = Kind::real) {
  return {name, kind, kRequired};
}
// The fallback must be a number: required_count takes a NaN there as the sign of a required
// parameter.
constexpr ParameterSpec with_default(const char* name, double fallback) {
  return {name, Kind::real, fallback};
}

// clang-format off
constexpr DistributionRow kRows[] = {
    // The host's twenty, at their slots.
    {"bernoulli", "bernoulli", "", "1 with probability p, else 0",
     {required("p")}, 1, true, false, parameters_meet<kProbability>, QV_HOST_ROW_R(bernoulli),
     {0.3}, {}},
    {"beta", "beta", "beta", "beta distribution with shapes a and b",
     {required("a"), required("b")}, 2, false, false, parameters_meet<kPositive, kPositive>,
     QV_HOST_ROW_RR(beta),
     {0.5, 3}, {}},
    {"binomial", "binomial", "binomial", "successes in n trials of probability p",
     {required("n", Kind::whole), required("p")}, 2, true, false, parameters_meet<kCount, kProbability>,
     binomial_entry, binomial_array,
     {1000, 0.5}, {}},
    {"cauchy", "cauchy", "standard_cauchy", "standard Cauchy distribution",
     {}, 0, false, false, no_parameters, QV_HOST_ROW_0(cauchy),
     {}, {}},
    {"chisquare", "chi_square", "chisquare", "chi-square distribution with df degrees of freedom",
     {required("df")}, 1, false, false, parameters_meet<kPositive>, QV_HOST_ROW_R(chi_square),
     {3}, {}},
    {"erlang", "erlang", "", "sum of n standard exponentials",
     {required("n", Kind::whole)}, 1, false, false, parameters_meet<kCount>, erlang_entry, erlang_array,
     {3}, {}},
    {"exponential", "exponential", "standard_exponential", "standard exponential distribution (mean 1)",
     {}, 0, false, false, no_parameters, QV_HOST_ROW_0(exponential),
     {}, {}},
    {"f", "f", "f", "F distribution with dfnum and dfden degrees of freedom",
     {required("dfnum"), required("dfden")}, 2, false, false, parameters_meet<kPositive, kPositive>,
     QV_HOST_ROW_RR(f),
     {6, 8}, {}},
    {"gamma", "gamma", "standard_gamma", "gamma distribution with a shape and scale 1",
     {required("shape")}, 1, false, false, parameters_meet<kScale>, QV_HOST_ROW_R(gamma),
     {0.5}, {}},
    {"geometric", "geometric", "geometric", "trials up to and including the first success of probability p",
     {required("p")}, 1, true, false, parameters_meet<kSuccessProbability>, QV_HOST_ROW_R(geometric),
     {0.2}, {}},
    {"hypergeometric", "hypergeometric", "", "successes among n drawn without replacement from N with K successes",
     {required("N", Kind::whole), required("K", Kind::whole), required("n", Kind::whole)}, 3, true, false,
     hypergeometric_domain, hypergeometric_entry, hypergeometric_array,
     {50, 20, 10}, {}},
    {"lognormal", "lognormal", "", "exp of a standard normal variate",
     {}, 0, false, false, no_parameters, QV_HOST_ROW_0(lognormal),
     {}, {}},
    {"negbinomial", "neg_binomial", "", "failures before the r-th success of probability p",
     {required("p"), required("r")}, 2, true, false, parameters_meet<kSuccessProbability, kPositive>,
     QV_HOST_ROW_RR(neg_binomial),
     {0.3, 2.5}, {}},
    {"normal", "normal", "standard_normal", "standard normal distribution",
     {}, 0, false, false, no_parameters, QV_HOST_ROW_0(normal),
     {}, {}},
    {"poisson", "poisson", "poisson", "Poisson distribution with mean lam",
     {with_default("lam", 1.0)}, 1, true, false, poisson_domain, QV_HOST_ROW_R(poisson),
     {30.5}, {}},
    {"table", "table", "", "the place at which the running sum of the probabilities reaches a uniform",
     {required("p1 p2 ...", Kind::list)}, 1, true, false, table_domain, table_entry, table_array,
     {}, {0.2, 0.3, 0.4}},
    {"t", "t", "standard_t", "Student's t distribution with df degrees of freedom",
     {required("df")}, 1, false, false, t_domain, QV_HOST_ROW_R(t),
     {3}, {}},
    {"triangular", "triangular", "", "triangular distribution on [0, 1] with its peak at c",
     {required("c")}, 1, false, false, parameters_meet<kProbability>, QV_HOST_ROW_R(triangular),
     {0.3}, {}},
    {"uniform", "uniform_variate", "", "uniform distribution on (0, 1)",
     {}, 0, false, false, no_parameters, QV_HOST_ROW_0(uniform),
     {}, {}},
    {"weibull", "weibull", "", "Weibull distribution with a shape and a scale",
     {required("shape"), required("scale")}, 2, false, false, parameters_meet<kPositive, kPositive>,
     QV_HOST_ROW_RR(weibull),
     {1.5, 2}, {}},

    // Location and scale: the host's variate, then scaled.
    {"normal", "normal", "normal", "normal distribution with mean loc and standard deviation scale",
     {with_default("loc", 0.0), with_default("scale", 1.0)}, 2, false, false,
     location_scale_domain, QV_SCALED(location_scale_domain, normal_standard, location_scale),
     {5, 2}, {}},
    {"lognormal", "lognormal", "lognormal", "exp of a normal variate of mean `mean` and standard deviation sigma",
     {with_default("mean", 0.0), with_default("sigma", 1.0)}, 2, false, false,
     location_scale_domain, QV_SCALED(location_scale_domain, normal_standard, log_location_scale),
     {1, 0.5}, {}},
    {"exponential", "exponential", "exponential", "exponential distribution with mean scale",
     {with_default("scale", 1.0)}, 1, false, false,
     scale_domain, QV_SCALED(scale_domain, exponential_standard, scaled),
     {2.5}, {}},
    {"uniform", "uniform", "uniform", "uniform distribution from low to high",
     {with_default("low", 0.0), with_default("high", 1.0)}, 2, false, false,
     uniform_domain, QV_SCALED(uniform_domain, uniform_standard, low_high),
     {-2, 5}, {}},
    {"gamma", "gamma", "gamma", "gamma distribution with a shape and a scale",
     {required("shape"), with_default("scale", 1.0)}, 2, false, false,
     gamma_scale_domain, QV_SCALED(gamma_scale_domain, gamma_standard, scaled_by_second),
     {4, 3}, {}},

    // numpy's forms of the host's distributions.
    {"numpy_hypergeometric", "numpy_hypergeometric", "hypergeometric",
     "good items among nsample drawn without replacement from ngood good and nbad bad ones",
     {required("ngood", Kind::whole), required("nbad", Kind::whole), required("nsample", Kind::whole)}, 3, true,
     false, numpy_hypergeometric_domain,
     QV_SCALED(numpy_hypergeometric_domain, numpy_hypergeometric_standard, unchanged),
     {20, 30, 10}, {}},
    {"negative_binomial", "negative_binomial", "negative_binomial",
     "failures before the n-th success of probability p",
     {required("n"), required("p")}, 2, true, false, negative_binomial_domain,
     QV_SCALED(negative_binomial_domain, negative_binomial_standard, unchanged),
     {2.5, 0.3}, {}},
    {"triangular", "triangular", "triangular", "triangular distribution from left to right with its peak at mode",
     {required("left"), required("mode"), required("right")}, 3, false, false, numpy_triangular_domain,
     QV_SCALED(numpy_triangular_domain, triangular_standard, left_right),
     {-1, 0.5, 3}, {}},
    {"weibull", "weibull", "weibull", "Weibull distribution with shape a and scale 1",
     {required("a")}, 1, false, false, numpy_weibull_domain,
     QV_SCALED(numpy_weibull_domain, weibull_standard, unchanged),
     {1.5}, {}},

    // numpy's others.
    {"wald", "wald", "wald", "Wald (inverse Gaussian) distribution",
     {required("mean"), required("scale")}, 2, false, false, wald_domain, rand_wald, fill_wald,
     {1.5, 2}, {}},
    {"vonmises", "vonmises", "vonmises", "von Mises distribution on [-pi, pi] about mu",
     {required("mu"), required("kappa")}, 2, false, false, vonmises_domain, rand_vonmises, fill_vonmises,
     {0.5, 2}, {}},
    {"zipf", "zipf", "zipf", "Zipf distribution with exponent a",
     {required("a")}, 1, true, false, zipf_domain, rand_zipf, fill_zipf,
     {2.5}, {}},
    {"logseries", "logseries", "logseries", "logarithmic series distribution",
     {required("p")}, 1, true, false, logseries_domain, rand_logseries, fill_logseries,
     {0.6}, {}},
    {"gumbel", "gumbel", "gumbel", "Gumbel distribution of the maxima with mode loc and a scale",
     {with_default("loc", 0.0), with_default("scale", 1.0)}, 2, false, false,
     location_scale_domain, rand_gumbel, fill_gumbel,
     {1, 2}, {}},
    {"laplace", "laplace", "laplace", "Laplace distribution with mean loc and a scale",
     {with_default("loc", 0.0), with_default("scale", 1.0)}, 2, false, false,
     location_scale_domain, rand_laplace, fill_laplace,
     {1, 2}, {}},
    {"logistic", "logistic", "logistic", "logistic distribution with mean loc and a scale",
     {with_default("loc", 0.0), with_default("scale", 1.0)}, 2, false, false,
     location_scale_domain, rand_logistic, fill_logistic,
     {1, 2}, {}},
    {"pareto", "pareto", "pareto", "Pareto II (Lomax) distribution with shape a",
     {required("a")}, 1, false, false, positive_shape_domain, rand_pareto, fill_pareto,
     {3}, {}},
    {"power", "power", "power", "power distribution on [0, 1] with exponent a - 1",
     {required("a")}, 1, false, false, positive_shape_domain, rand_power, fill_power,
     {2.5}, {}},
    {"rayleigh", "rayleigh", "rayleigh", "Rayleigh distribution with a scale",
     {with_default("scale", 1.0)}, 1, false, false, scale_domain, rand_rayleigh, fill_rayleigh,
     {2}, {}},
    {"noncentral_chisquare", "noncentral_chisquare", "noncentral_chisquare",
     "noncentral chi-square distribution with df degrees of freedom and noncentrality nonc",
     {required("df"), required("nonc")}, 2, false, false, noncentral_chisquare_domain,
     rand_noncentral_chisquare, fill_noncentral_chisquare,
     {3, 1.5}, {}},
    {"noncentral_f", "noncentral_f", "noncentral_f",
     "noncentral F distribution with dfnum and dfden degrees of freedom and noncentrality nonc",
     {required("dfnum"), required("dfden"), required("nonc")}, 3, false, false, noncentral_f_domain,
     rand_noncentral_f, fill_noncentral_f,
     {5, 8, 1.5}, {}},
    {"dirichlet", "dirichlet", "dirichlet", "Dirichlet distribution with concentrations alpha (a vector)",
     {required("alpha", Kind::list)}, 1, false, true, dirichlet_domain, nullptr, fill_dirichlet,
     {}, {0.5, 2, 3}},
    {"multinomial", "multinomial", "multinomial", "counts of n trials over categories of probabilities pvals (a vector)",
     {required("n", Kind::whole), required("pvals", Kind::list)}, 2, true, true, multinomial_domain, nullptr,
     fill_multinomial,
     {20}, {0.2, 0.3, 0.5}},
};
// clang-format on

#undef QV_SCALED
#undef QV_HOST_ROW_0
#undef QV_HOST_ROW_R
#undef QV_HOST_ROW_RR

// Compares the characters. Comparing the two pointers would compare addresses, which need not
// agree for equal literals.
constexpr bool same_name(const char* a, const char* b) {
  return std::string_view(a) == std::string_view(b);
}
// The host's rows stand at their slots.
constexpr bool host_rows_at_their_slots() {
  // Covers only the leading rows, one for each slot. The rows after them have no slot and may
  // repeat a name, as normal and gamma do.
  for (size_t k = 0; k < kHostDistributionCount; ++k) {
    const char* cpp = kRows[k].cpp_name;
    const char* slot = kDistributionNames[k];
    // The one slot whose C++ name may differ. The name uniform belongs to the later row with low
    // and high.
    const bool uniform = same_name(slot, "uniform") && same_name(cpp, "uniform_variate");
    if (!uniform && !same_name(cpp, slot)) return false;
  }
  return true;
}
// Stops the build if a host row is moved, missing or renamed. The size is tested first, so that
// the loop is evaluated only for a table long enough to index.
static_assert(std::size(kRows) > kHostDistributionCount && host_rows_at_their_slots());

// Number parameters first, the list (if any) last, and a vector row takes a list.
constexpr bool rows_well_formed() {
  for (const DistributionRow& row : kRows) {
    // Looks at all parameters but the last, which is the one allowed to be a list. With one
    // parameter or none the loop does not run.
    for (int i = 0; i + 1 < row.parameter_count; ++i)
      if (row.parameters[i].kind == Kind::list) return false;
    // The count is tested first, since a row without parameters has no last one to look at.
    const bool has_list =
        row.parameter_count > 0 && row.parameters[row.parameter_count - 1].kind == Kind::list;
    if (row.vector && !has_list) return false;
  }
  return true;
}
// takes_list looks only at the last parameter, and takes_exactly counts the surplus arguments
// towards the list. Both would go wrong for a row with its list elsewhere.
static_assert(rows_well_formed());

// Every row's entry points (a scalar form unless it draws vectors, an array form, a domain) are
// checked by the table's tests, which call them all, not here: GCC's undefined-behaviour sanitizer
// makes the address of a function template no constant expression.
bool named(const DistributionRow& row, std::string_view name) {
  // A row answers to any of its three names, so one name can fit several rows and the argument
  // count has to decide. The test of the first character keeps an empty query from matching rows
  // that have no numpy name.
  return name == row.name || name == row.cpp_name || (row.numpy_name[0] != '\0' && name == row.numpy_name);
}
bool takes_list(const DistributionRow& row) {
  return row.parameter_count > 0 && row.parameters[row.parameter_count - 1].kind == Kind::list;
}
// Gives the position just after the last parameter that must be given, not the number of such
// parameters, because arguments are matched from the left: a default in front of a required
// parameter cannot be skipped. The gamma row with shape and scale gives 1, the normal row with loc
// and scale gives 0.
int required_count(const DistributionRow& row) {
  int required = 0;
  for (int i = 0; i < row.parameter_count; ++i)
    if (row.parameters[i].kind == Kind::list || std::isnan(row.parameters[i].fallback)) required = i + 1;
  return required;
}
// For a list row, count includes the list's entries, so the smallest fit is the number parameters
// plus one entry. Multinomial takes 2 or more: 20 with 0.2, 0.3 and 0.5 counts as 4.
bool takes_exactly(const DistributionRow& row, size_t count) {
  if (takes_list(row)) return count >= static_cast<size_t>(row.parameter_count);
  return count == static_cast<size_t>(row.parameter_count);
}
// List rows are left out because takes_exactly already accepts each count they can take. For gamma
// with shape and scale the range is 1 to 2.
bool takes_with_defaults(const DistributionRow& row, size_t count) {
  return !takes_list(row) && count >= static_cast<size_t>(required_count(row)) &&
         count <= static_cast<size_t>(row.parameter_count);
}

}  // namespace

// A view of the static table, valid for the whole run of the program. The host's rows come first,
// in slot order.
std::span<const DistributionRow> distribution_table() {
  return kRows;
}

// An exact count in any row wins over a row that would need defaults, hence two passes. gamma with
// 1 value finds the host's row and with 2 the scaled one. Within a pass the earlier row wins:
// hypergeometric with 3 values is the host's N, K, n, and numpy's form is reached as
// numpy_hypergeometric.
const DistributionRow* find_distribution_row(std::string_view name, size_t count) {
  for (const DistributionRow& row : kRows)
    if (named(row, name) && takes_exactly(row, count)) return &row;
  // normal with 1 value ends up here: no row takes exactly one, so it finds the row with loc and
  // scale. The row then has more parameters than values given, and filling in the fallbacks is
  // left to the caller.
  for (const DistributionRow& row : kRows)
    if (named(row, name) && takes_with_defaults(row, count)) return &row;
  // No row has this name with this count, as for beta with 3 values. The caller must test for null
  // before using the row.
  return nullptr;
}

// row must be an element of the table itself, as returned by find_distribution_row or seen through
// distribution_table. For a copy of a row the pointer difference is undefined.
size_t row_index(const DistributionRow& row) {
  return static_cast<size_t>(&row - kRows);
}

}  // namespace qv
