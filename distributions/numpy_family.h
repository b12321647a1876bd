// numpy's distributions beyond the host's twenty, as entry points of their table rows: rand_<name> one
// value, fill_<name> count draws into out (for dirichlet and multinomial count vectors). The
// parameters come in the row's order; outside the row's domain every value is the missing value.
#pragma once

#include <cstdint>

#include "distributions/distribution_table.h"
#include "distributions/domain_rules.h"

namespace qv {

#define QV_DECLARE_ENTRIES(name)                                                \
  double rand_##name(SamplerStream* stream, const SamplerArguments& arguments); \
  void fill_##name(SamplerStream* stream, const SamplerArguments& arguments, double* out, int64_t count);

QV_DECLARE_ENTRIES(wald)
QV_DECLARE_ENTRIES(vonmises)
QV_DECLARE_ENTRIES(zipf)
QV_DECLARE_ENTRIES(logseries)
QV_DECLARE_ENTRIES(gumbel)
QV_DECLARE_ENTRIES(laplace)
QV_DECLARE_ENTRIES(logistic)
QV_DECLARE_ENTRIES(pareto)
QV_DECLARE_ENTRIES(power)
QV_DECLARE_ENTRIES(rayleigh)
QV_DECLARE_ENTRIES(noncentral_chisquare)
QV_DECLARE_ENTRIES(noncentral_f)
#undef QV_DECLARE_ENTRIES
// The vector rows have only the array entry.
void fill_dirichlet(SamplerStream* stream, const SamplerArguments& arguments, double* out, int64_t count);
void fill_multinomial(SamplerStream* stream, const SamplerArguments& arguments, double* out, int64_t count);

// Their domains, for the rows.
inline constexpr DomainCheck wald_domain = parameters_meet<kPositive, kPositive>;
inline constexpr DomainCheck vonmises_domain = parameters_meet<kFinite, kScale>;
DomainProblem zipf_domain(const SamplerArguments& arguments);
DomainProblem logseries_domain(const SamplerArguments& arguments);
inline constexpr DomainCheck location_scale_domain =
    parameters_meet<kFinite, kScale>;                                             // gumbel, laplace, logistic
inline constexpr DomainCheck positive_shape_domain = parameters_meet<kPositive>;  // pareto, power
inline constexpr DomainCheck scale_domain = parameters_meet<kScale>;              // rayleigh
inline constexpr DomainCheck noncentral_chisquare_domain = parameters_meet<kPositive, kScale>;
inline constexpr DomainCheck noncentral_f_domain = parameters_meet<kPositive, kPositive, kScale>;
DomainProblem dirichlet_domain(const SamplerArguments& arguments);
DomainProblem multinomial_domain(const SamplerArguments& arguments);

}  // namespace qv
