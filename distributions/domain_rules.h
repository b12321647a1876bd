// The domain tests the table's rows share, and the requirements they name.
#pragma once

#include <cmath>

#include "distributions/distribution_table.h"

namespace qv {

inline constexpr char kMustBeFinite[] = "must be finite";
inline constexpr char kMustBePositive[] = "must be finite and above 0";
inline constexpr char kMustBeScale[] = "must be finite and at least 0";
inline constexpr char kMustBeProbability[] = "must be from 0 to 1";

inline constexpr DomainProblem kInDomain{};

inline DomainProblem outside(int parameter, const char* requirement) {
  return DomainProblem{parameter, requirement};
}

inline bool finite_above_zero(double x) {
  return x > 0 && x < HUGE_VAL;
}
inline bool finite_from_zero(double x) {
  return x >= 0 && x < HUGE_VAL;
}
inline bool probability(double x) {
  return x >= 0 && x <= 1;
}
// A whole number from low to high (NaN is none).
inline bool whole_between(double x, double low, double high) {
  return x >= low && x <= high && std::floor(x) == x;
}

inline constexpr double kInt32Top = 2147483647.0;

inline bool is_finite(double x) {
  return std::isfinite(x);
}
inline bool whole_count(double x) {
  return whole_between(x, 0, kInt32Top);
}
inline bool success_probability(double x) {
  return x > 0 && x <= 1;
}

inline constexpr char kMustBeCount[] = "must be a whole number from 0 to 2147483647";
inline constexpr char kMustBeSuccessProbability[] = "must be above 0 and at most 1";

// What one parameter must be on its own: the test and the words that name it.
struct Requirement {
  bool (*holds)(double x);
  const char* text;
};
inline constexpr Requirement kFinite{is_finite, kMustBeFinite};
inline constexpr Requirement kPositive{finite_above_zero, kMustBePositive};
inline constexpr Requirement kScale{finite_from_zero, kMustBeScale};
inline constexpr Requirement kProbability{probability, kMustBeProbability};
inline constexpr Requirement kSuccessProbability{success_probability, kMustBeSuccessProbability};
inline constexpr Requirement kCount{whole_count, kMustBeCount};

// The domain of a row whose parameters each meet a requirement of their own, Each in the row's order:
// the first parameter that misses its requirement.
template <const Requirement&... Each>
DomainProblem parameters_meet(const SamplerArguments& a) {
  const Requirement* requirements[] = {&Each...};
  for (int i = 0; i < static_cast<int>(sizeof...(Each)); ++i)
    if (!requirements[i]->holds(a.value[i])) return outside(i, requirements[i]->text);
  return kInDomain;
}

}  // namespace qv
