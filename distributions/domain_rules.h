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

}  // namespace qv
