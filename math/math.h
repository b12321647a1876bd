// The module's own elementary functions. The platform C runtimes round log, exp, pow and cos
// differently in the last bit, so every sampler calls these instead: they use only IEEE-754 basic
// arithmetic, comparisons, bit manipulation and exact scaling, and return the same bits everywhere.
// sqrt, floor, ceil, fmod, ldexp and frexp are exact by definition and stay with std::.
//
// log and exp are inline, tables included, so that a sampler's rejection loop keeps its values in
// registers across them instead of spilling them around calls; their rare cases (log next to 1 and
// outside the normal range, exp's results beyond the normal range) stay out of line in math.cpp.
#ifndef QVALEA_RUNTIME_MATH_H
#define QVALEA_RUNTIME_MATH_H

#include <bit>
#include <cstdint>
#include <limits>

namespace qv::math {

// Natural logarithm, error below 0.52 ulp. log(0) = -inf, log(x < 0) = NaN, log(+inf) = +inf.
inline double log(double x);

// e^x, error below 0.52 ulp; overflows to +inf above 709.78, underflows through subnormals (rounded
// once) to 0.
inline double exp(double x);

// x^y with the C special cases; error below 0.6 ulp (log x and the product y * log x are carried in
// double-double). y = 1, -1 and 2 give x, 1/x and x*x, and y = 0.5 gives sqrt(x) for x >= +0, all
// correctly rounded.
double pow(double x, double y);

// Cosine, error below 1 ulp for |x| < 2^20 * pi/2; larger arguments are reduced modulo the double
// nearest 2*pi first, which keeps the result deterministic and in [-1, 1] but not accurate.
double cos(double x);

// Arc cosine in [0, pi] for x in [-1, 1] (NaN outside), from fdlibm's arctangent kernel: error below
// 2 ulp.
double acos(double x);

// log(1 + x) and e^x - 1 without the cancellation near 0 (Kahan's forms over log and exp): error below
// 3 ulp.
double log1p(double x);
double expm1(double x);

// The parts of log and exp that their inline bodies and pow share.
namespace detail {

#include "math/math_tables.inc"

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline uint64_t bits_of(double x) {
  return std::bit_cast<uint64_t>(x);
}

inline double from_bits(uint64_t bits) {
  return std::bit_cast<double>(bits);
}

// Sign and exponent field of a double.
inline uint32_t top12(double x) {
  return static_cast<uint32_t>(bits_of(x) >> 52);
}

// ---- log ------------------------------------------------------------------------------------------
// x = 2^k * z, z in [OFF, 2*OFF) near one of 2048 table points c = 1/invc:
//   log(x) = k*ln2 + log(c) + log1p(r), r = z*invc - 1, |r| < 0.00037,
//   log1p(r) = r - r^2/2 + r^3 * P(r).
// invc has 12 significant bits, so r is a double, and it comes out exact: with z = z_hi + z_lo, z_hi
// the leading 31 bits (21 in pow), r_head = z_hi*invc - 1 and r_tail = z_lo*invc are exact and so is
// their sum. r_head is a multiple of 2^-42, so k*ln2_hi + log(c)_hi + r_head is exact too; pow's has
// at most 21 significant bits, so its square is also exact. The 31-bit head keeps r_tail below 2^-30,
// where rounding r_tail + r^2/2 costs nothing. Next to 1 (c = 1, k = 0) log takes r = x - 1 itself
// and pow a z_hi of 37 bits (r_head a multiple of 2^-37 below 2^-12, its square exact).
// k*ln2 comes from a table by k (hi exact, lo rounded once), which spares the conversion of k and two
// products.

inline constexpr uint64_t kLogNearOneSlot = (std::bit_cast<uint64_t>(1.0) - kLogOff) >> (52 - kLogTableBits);
inline constexpr uint64_t kLogHeadMask = ~uint64_t{0} << (53 - kLogHeadBits);

// The five intervals around 1.0 (k = 0), where log(x) is below 2^-10 and the short polynomial's
// error would show: the longer one, and r = x - 1 itself in the interval of 1.0 (c = 1).
inline constexpr uint64_t kLogNearOneSlots = 2;

// log(x) in those intervals.
double log_near_one(double x, uint64_t ix, uint64_t slot);

// log(x) for x <= 0, subnormal, +inf or NaN; a positive subnormal comes back normalized through ix
// and a positive normal x unchanged.
bool log_special(double x, uint64_t& ix, double& result);

// ---- exp ------------------------------------------------------------------------------------------
// x = (k*ln2)/N + r with k = round(x*N/ln2), |r| <= ln2/(2N) = 0.0027: exp(x) = 2^(k/N) * exp(r),
// 2^(k/N) = 2^floor(k/N) * s * (1 + tail) from the table, exp(r) = 1 + r + r^2 * C(r).
constexpr double kRoundShift = 0x1.8p52;  // adding it rounds a double below 2^51 to an integer

// 2^(k/N) * (1 + tmp) when 2^(k/N)'s exponent may be out of range (512 <= |x| < 1024).
double exp_scaled_out_of_range(double tmp, uint64_t scale_bits, int64_t k);

// exp(x + x_tail), |x_tail| much smaller than |x|; without kWithTail x_tail is ignored.
template <bool kWithTail>
inline double exp_with_tail(double x, double x_tail) {
  uint32_t abstop = top12(x) & 0x7ff;
  if (abstop - top12(0x1p-54) >= top12(512.0) - top12(0x1p-54)) [[unlikely]] {
    if (abstop < top12(0x1p-54)) return 1.0 + x;
    if (abstop >= top12(1024.0)) {
      if (bits_of(x) == bits_of(-kInfinity)) return 0.0;
      if (abstop == 0x7ff) return 1.0 + x;  // +inf, NaN
      return x < 0 ? 0.0 : kInfinity;
    }
    abstop = 0;  // 512 <= |x| < 1024
  }
  const double shifted = kInvLn2N * x + kRoundShift;
  const uint64_t k_bits = bits_of(shifted);  // k in the low bits
  const double kd = shifted - kRoundShift;
  // x - kd * kLn2NHi is exact (both products of short factors, and close to each other).
  double r = (x - kd * kLn2NHi) - kd * kLn2NLo;
  if constexpr (kWithTail) r = r + x_tail;
  const ExpEntry& entry = kExpTable[k_bits % (uint64_t{1} << kExpTableBits)];
  const uint64_t scale_bits = entry.head_bits + (k_bits << (52 - kExpTableBits));
  const double r2 = r * r;
  const double tmp =
      entry.tail + r + r2 * (kExpPoly[0] + r * kExpPoly[1]) + (r2 * r2) * (kExpPoly[2] + r * kExpPoly[3]);
  if (abstop == 0) [[unlikely]] {
    return exp_scaled_out_of_range(tmp, scale_bits, static_cast<int64_t>(k_bits - bits_of(kRoundShift)));
  }
  const double scale = from_bits(scale_bits);
  return scale + scale * tmp;
}

}  // namespace detail

inline double log(double x) {
  using namespace detail;
  uint64_t ix = bits_of(x);
  uint64_t offset = ix - kLogOff;
  int64_t k = static_cast<int64_t>(offset) >> 52;  // arithmetic shift
  // Outside -1021 <= k <= 1023: x <= 0, subnormal, +inf, NaN, or a normal x next to 2^-1022 or DBL_MAX.
  if (static_cast<uint64_t>(k + 1021) > 2044) [[unlikely]] {
    double result;
    if (log_special(x, ix, result)) return result;
    offset = ix - kLogOff;
    k = static_cast<int64_t>(offset) >> 52;
  }
  const uint64_t slot = offset >> (52 - kLogTableBits);
  if (slot - (kLogNearOneSlot - kLogNearOneSlots) <= 2 * kLogNearOneSlots) [[unlikely]] {
    return log_near_one(x, ix, slot);
  }
  const uint64_t index = slot % (uint64_t{1} << kLogTableBits);
  const uint64_t iz = ix - (offset & (uint64_t{0xfff} << 52));
  const double z = from_bits(iz);
  const double z_hi = from_bits(iz & kLogHeadMask);
  const double invc = kLogTable.invc[index];
  const LogC& logc = kLogTable.logc[index];
  const double r_head = z_hi * invc - 1.0;
  const double r_tail = (z - z_hi) * invc;
  const double r = r_head + r_tail;
  const double hi = (kLogTable.k_ln2_hi[k - kLogKMin] + logc.hi) + r_head;  // exact
  const double lo = r_tail + (kLogTable.k_ln2_lo[k - kLogKMin] + logc.lo);
  const double r2 = r * r;
  const double q = (-0.5 + r * kLogPoly[0]) + r2 * (kLogPoly[1] + r * kLogPoly[2]);
  return (lo + r2 * q) + hi;
}

inline double exp(double x) {
  return detail::exp_with_tail<false>(x, 0.0);
}

}  // namespace qv::math

#endif  // QVALEA_RUNTIME_MATH_H
