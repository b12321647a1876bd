// Elementary functions from the classic argument-reduction and minimax-polynomial methods (Cody and
// Waite; the kernels and coefficients of the freely published Sun fdlibm). Only +, -, *, /, sqrt,
// comparisons, bit access and exact scaling are used, so any IEEE-754 double platform returns the
// same bits. Extra precision comes from splitting doubles by clearing low bits (Dekker), never from
// fused multiply-add.
#include "math/math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qv::math {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// High and low 32-bit words of a double's representation.
int32_t high_word(double x) {
  return static_cast<int32_t>(std::bit_cast<uint64_t>(x) >> 32);
}
uint32_t low_word(double x) {
  return static_cast<uint32_t>(std::bit_cast<uint64_t>(x));
}

double from_words(int32_t high, uint32_t low) {
  return std::bit_cast<double>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}

// y * 2^k, exact while the result is normal; adding to the exponent field is much cheaper than
// std::ldexp, which handles the subnormal and overflowing results.
double scale_by_power_of_two(double y, int32_t k) {
  const int32_t biased = static_cast<int32_t>((std::bit_cast<uint64_t>(y) >> 52) & 0x7ff) + k;
  if (biased <= 0 || biased >= 0x7ff) return std::ldexp(y, k);
  return std::bit_cast<double>(std::bit_cast<uint64_t>(y) +
                               (static_cast<uint64_t>(static_cast<int64_t>(k)) << 52));
}

// The leading 21 significant bits of x: products of such halves are exact.
double clear_low_word(double x) {
  return from_words(high_word(x), 0);
}

// ---- log ------------------------------------------------------------------------------------------
// log(x) = k*ln2 + log(1+f) with x = 2^k * (1+f), sqrt(2)/2 < 1+f < sqrt(2); log(1+f) = 2s + s*R(s^2)
// with s = f/(2+f) and R a minimax polynomial.
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 0x3fe62e42fee00000, k*kLn2Hi is exact
constexpr double kLn2Lo = 1.90821492927058770002e-10;  // 0x3dea39ef35793c76
constexpr double kTwo54 = 1.80143985094819840000e+16;
constexpr double kLg1 = 6.666666666666735130e-01;
constexpr double kLg2 = 3.999999999940941908e-01;
constexpr double kLg3 = 2.857142874366239149e-01;
constexpr double kLg4 = 2.222219843214978396e-01;
constexpr double kLg5 = 1.818357216161805012e-01;
constexpr double kLg6 = 1.531383769920937332e-01;
constexpr double kLg7 = 1.479819860511658591e-01;

// log(1+f) for |f| < 2^-20, plus k*ln2.
double log_near_power_of_two(double f, int32_t k) {
  const double dk = k;
  if (f == 0) return k == 0 ? 0.0 : dk * kLn2Hi + dk * kLn2Lo;
  const double r = f * f * (0.5 - 0.33333333333333333 * f);
  if (k == 0) return f - r;
  return dk * kLn2Hi - ((r - dk * kLn2Lo) - f);
}

// ---- exp ------------------------------------------------------------------------------------------
// exp(x) = 2^k * exp(r) with r = x - k*ln2 in [-ln2/2, ln2/2] (ln2 in two parts, r = hi - lo);
// exp(r) = 1 + r + r^2*Q(r) with Q the Taylor series to r^13 (truncation below 2^-57 relative), in
// Estrin's scheme for a short dependency chain; no division.
constexpr double kExpOverflow = 7.09782712893383973096e+02;    // above: +inf
constexpr double kExpUnderflow = -7.45133219101941108420e+02;  // below: 0
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kE2 = 0.5;  // 1/n!
constexpr double kE3 = 0.16666666666666666;
constexpr double kE4 = 0.041666666666666664;
constexpr double kE5 = 0.008333333333333333;
constexpr double kE6 = 0.001388888888888889;
constexpr double kE7 = 0.0001984126984126984;
constexpr double kE8 = 2.48015873015873e-05;
constexpr double kE9 = 2.7557319223985893e-06;
constexpr double kE10 = 2.755731922398589e-07;
constexpr double kE11 = 2.505210838544172e-08;
constexpr double kE12 = 2.08767569878681e-09;
constexpr double kE13 = 1.6059043836821613e-10;

// exp(hi - lo) for |hi - lo| <= ln2/2, with lo much smaller than hi.
double exp_reduced(double hi, double lo) {
  const double r = hi - lo;
  const double r2 = r * r;
  const double r4 = r2 * r2;
  const double r8 = r4 * r4;
  const double q01 = (kE2 + r * kE3) + r2 * (kE4 + r * kE5);
  const double q23 = (kE6 + r * kE7) + r2 * (kE8 + r * kE9);
  const double q45 = (kE10 + r * kE11) + r2 * (kE12 + r * kE13);
  const double q = r2 * ((q01 + r4 * q23) + r8 * q45);
  return 1.0 + (hi - (lo - q));
}

// 2^(p_h + p_l) in pow reuses the rational form 1 + r + r*c/(2-c), c = r - r^2*P(r^2).
constexpr double kP1 = 1.66666666666666019037e-01;
constexpr double kP2 = -2.77777777770155933842e-03;
constexpr double kP3 = 6.61375632143793436117e-05;
constexpr double kP4 = -1.65339022054652515390e-06;
constexpr double kP5 = 4.13813679705723846039e-08;

// ---- cos ------------------------------------------------------------------------------------------
// Kernels on [-pi/4, pi/4] for x + y, y the tail of the reduced argument.
constexpr double kC1 = 4.16666666666666019037e-02;
constexpr double kC2 = -1.38888888888741095749e-03;
constexpr double kC3 = 2.48015872894767294178e-05;
constexpr double kC4 = -2.75573143513906633035e-07;
constexpr double kC5 = 2.08757232129817482790e-09;
constexpr double kC6 = -1.13596475577881948265e-11;
constexpr double kS1 = -1.66666666666666324348e-01;
constexpr double kS2 = 8.33333333332248946124e-03;
constexpr double kS3 = -1.98412698298579493134e-04;
constexpr double kS4 = 2.75573137070700676789e-06;
constexpr double kS5 = -2.50507602534068634195e-08;
constexpr double kS6 = 1.58969099521155010221e-10;

double cos_kernel(double x, double y) {
  const int32_t ix = high_word(x) & 0x7fffffff;
  if (ix < 0x3e400000) return 1.0;  // |x| < 2^-27
  const double z = x * x;
  const double r = z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6)))));
  if (ix < 0x3fd33333) return 1.0 - (0.5 * z - (z * r - x * y));  // |x| < 0.3
  // 1 - z/2 loses bits for larger x: take qx (about x^2/8) out of both terms exactly.
  const double qx = ix > 0x3fe90000 ? 0.28125 : from_words(ix - 0x00200000, 0);
  const double hz = 0.5 * z - qx;
  const double a = 1.0 - qx;
  return a - (hz - (z * r - x * y));
}

double sin_kernel(double x, double y) {
  const int32_t ix = high_word(x) & 0x7fffffff;
  if (ix < 0x3e400000) return x;  // |x| < 2^-27
  const double z = x * x;
  const double v = z * x;
  const double r = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
  return x - ((z * (0.5 * y - v * r) - y) - v * kS1);
}

// pi/2 in parts of 33 significant bits, each with the tail beyond it (Cody and Waite).
constexpr double kInvPio2 = 6.36619772367581382433e-01;
constexpr double kPio2_1 = 1.57079632673412561417e+00;   // 0x3ff921fb54400000
constexpr double kPio2_1t = 6.07710050650619224932e-11;  // pi/2 - kPio2_1
constexpr double kPio2_2 = 6.07710050630396597660e-11;   // 0x3dd0b4611a600000
constexpr double kPio2_2t = 2.02226624879595063154e-21;  // pi/2 - kPio2_1 - kPio2_2
constexpr double kPio2_3 = 2.02226624871116645580e-21;   // 0x3ba3198a2e000000
constexpr double kPio2_3t = 8.47842766036889956997e-32;  // pi/2 - kPio2_1 - kPio2_2 - kPio2_3
constexpr double kTwoPi = 6.28318530717958647693e+00;
// Below 2^20 * pi/2 the quotient n has at most 20 bits, so n * kPio2_k is exact.
constexpr int32_t kMediumLimitHighWord = 0x413921fb;

struct Reduced {
  int32_t quadrant;
  double head;
  double tail;
};

// |x| - n*pi/2 as head + tail for 0 <= |x| < 2^20 * pi/2; a second and third part of pi/2 join in
// when the first subtraction cancels many bits (x close to a multiple of pi/2).
Reduced reduce_medium(double ax) {
  const int32_t n = static_cast<int32_t>(ax * kInvPio2 + 0.5);
  const double fn = n;
  double r = ax - fn * kPio2_1;
  double w = fn * kPio2_1t;
  double head = r - w;
  const int32_t exponent = high_word(ax) >> 20;
  if (exponent - ((high_word(head) >> 20) & 0x7ff) > 16) {
    double t = r;
    w = fn * kPio2_2;
    r = t - w;
    w = fn * kPio2_2t - ((t - r) - w);
    head = r - w;
    if (exponent - ((high_word(head) >> 20) & 0x7ff) > 49) {
      t = r;
      w = fn * kPio2_3;
      r = t - w;
      w = fn * kPio2_3t - ((t - r) - w);
      head = r - w;
    }
  }
  return {n, head, (r - head) - w};
}

// ---- pow ------------------------------------------------------------------------------------------
// log2|x| in about 70 bits as t1 + t2, then y*log2|x| as p_h + p_l, then 2^(p_h + p_l).
constexpr double kBp[2] = {1.0, 1.5};
constexpr double kDpH[2] = {0.0, 5.84962487220764160156e-01};  // log2(1.5) head, 0x3fe2b80340000000
constexpr double kDpL[2] = {0.0, 1.35003920212974897128e-08};  // log2(1.5) tail
constexpr double kTwo53 = 9007199254740992.0;
constexpr double kL1 = 5.99999999999994648725e-01;
constexpr double kL2 = 4.28571428578550184252e-01;
constexpr double kL3 = 3.33333329818377432918e-01;
constexpr double kL4 = 2.72728123808534006489e-01;
constexpr double kL5 = 2.30660745775561754067e-01;
constexpr double kL6 = 2.06975017800338417784e-01;
constexpr double kLn2 = 6.93147180559945286227e-01;
constexpr double kLg2H = 6.93147182464599609375e-01;   // 0x3fe62e4300000000
constexpr double kLg2L = -1.90465429995776804525e-09;  // ln2 - kLg2H
constexpr double kOvt = 8.0085662595372944372e-17;     // -(1024 - log2(largest + half ulp))
constexpr double kCp = 9.61796693925975554329e-01;     // 2/(3 ln2)
constexpr double kCpH = 9.61796700954437255859e-01;    // 0x3feec709e0000000
constexpr double kCpL = -7.02846165095275826516e-09;   // kCp - kCpH
constexpr double kIvLn2 = 1.44269504088896338700e+00;
constexpr double kIvLn2H = 1.44269502162933349609e+00;  // 0x3ff7154760000000
constexpr double kIvLn2L = 1.92596299112661746887e-08;  // 1/ln2 - kIvLn2H

struct DoubleDouble {
  double hi;
  double lo;
};

// 0 when y is not an integer, 1 when odd, 2 when even.
int integer_kind(double y) {
  if (std::floor(y) != y) return 0;
  if (std::fabs(y) >= kTwo53) return 2;
  return std::fmod(y, 2.0) == 0 ? 2 : 1;
}

// log2(ax) for ax within 2^-20 of 1, where the series x - x^2/2 + x^3/3 - x^4/4 suffices.
DoubleDouble log2_near_one(double ax) {
  const double t = ax - 1.0;
  const double w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
  const double u = kIvLn2H * t;
  const double v = t * kIvLn2L - w * kIvLn2;
  const double t1 = clear_low_word(u + v);
  return {t1, v - (t1 - u)};
}

// log2(ax) for finite positive ax: ax = 2^n * m with m in [sqrt(2)/2, sqrt(2)) relative to 1 or 1.5,
// log2 m from s = (m - b)/(m + b) with s carried as s_h + s_l.
DoubleDouble log2_extended(double ax) {
  int32_t n = 0;
  int32_t ix = high_word(ax);
  if (ix < 0x00100000) {  // subnormal
    ax *= kTwo53;
    n -= 53;
    ix = high_word(ax);
  }
  n += (ix >> 20) - 0x3ff;
  const int32_t j = ix & 0x000fffff;
  ix = j | 0x3ff00000;
  int k;
  if (j <= 0x3988e) {  // m < sqrt(3/2)
    k = 0;
  } else if (j < 0xbb67a) {  // m < sqrt(3)
    k = 1;
  } else {
    k = 0;
    n += 1;
    ix -= 0x00100000;
  }
  ax = from_words(ix, low_word(ax));

  double u = ax - kBp[k];
  double v = 1.0 / (ax + kBp[k]);
  const double ss = u * v;
  const double s_h = clear_low_word(ss);
  // t_h: ax + kBp[k] rounded to its high word.
  double t_h = from_words(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18), 0);
  double t_l = ax - (t_h - kBp[k]);
  const double s_l = v * ((u - s_h * t_h) - s_h * t_l);
  double s2 = ss * ss;
  const double s4 = s2 * s2;  // Estrin's scheme: three independent pairs
  double r = s4 * (((kL1 + s2 * kL2) + s4 * (kL3 + s2 * kL4)) + (s4 * s4) * (kL5 + s2 * kL6));
  r += s_l * (s_h + ss);
  s2 = s_h * s_h;
  t_h = clear_low_word(3.0 + s2 + r);
  t_l = r - ((t_h - 3.0) - s2);
  u = s_h * t_h;
  v = s_l * t_h + t_l * ss;
  const double p_h = clear_low_word(u + v);
  const double p_l = v - (p_h - u);
  const double z_h = kCpH * p_h;
  const double z_l = kCpL * p_h + p_l * kCp + kDpL[k];
  const double t = n;
  const double t1 = clear_low_word(((z_h + z_l) + kDpH[k]) + t);
  return {t1, z_l - (((t1 - t) - kDpH[k]) - z_h)};
}

// 2^(p_h + p_l) for |p_h + p_l| <= 1075, result not yet signed.
double exp2_extended(double p_h, double p_l) {
  const double z0 = p_l + p_h;
  const int32_t j = high_word(z0);
  const int32_t i = j & 0x7fffffff;
  int32_t n = 0;
  if (i > 0x3fe00000) {  // |z| > 0.5: n = nearest integer, taken off p_h exactly
    const int32_t rounded = j + (0x00100000 >> (((i >> 20) - 0x3ff) + 1));
    const int32_t k = ((rounded & 0x7fffffff) >> 20) - 0x3ff;
    const double t = from_words(rounded & ~(0x000fffff >> k), 0);
    n = ((rounded & 0x000fffff) | 0x00100000) >> (20 - k);
    if (j < 0) n = -n;
    p_h -= t;
  }
  const double t = clear_low_word(p_l + p_h);
  const double u = t * kLg2H;
  const double v = (p_l - (t - p_h)) * kLn2 + t * kLg2L;
  const double z = u + v;
  const double w = v - (z - u);
  const double tt = z * z;
  const double tt2 = tt * tt;
  const double t1 = z - tt * ((kP1 + tt * kP2) + tt2 * ((kP3 + tt * kP4) + tt2 * kP5));
  const double r = (z * t1) / (t1 - 2.0) - (w + z * w);
  return scale_by_power_of_two(1.0 - (r - z), n);
}

// x^y for x = +-0, +-inf or +-1 (|x| exactly one of these).
double pow_of_special_base(double x, double y, int yisint) {
  double z = std::fabs(x);
  if (y < 0) z = 1.0 / z;
  if (x < 0 || std::signbit(x)) {
    if (z == 1.0 && yisint == 0) return kNaN;  // (-1)^non-integer
    if (yisint == 1) z = -z;
  }
  return z;
}

// x^y for |y| = +inf.
double pow_infinite_exponent(double ax, double y) {
  if (ax == 1.0) return 1.0;
  if (ax > 1.0) return y > 0 ? kInfinity : 0.0;
  return y < 0 ? kInfinity : 0.0;
}

}  // namespace

double log(double x) {
  int32_t hx = high_word(x);
  int32_t k = 0;
  if (hx < 0x00100000) {  // x < 2^-1022, zero or negative
    if (((hx & 0x7fffffff) | low_word(x)) == 0) return -kInfinity;
    if (hx < 0) return kNaN;
    k -= 54;  // subnormal: scale into the normal range
    x *= kTwo54;
    hx = high_word(x);
  }
  if (hx >= 0x7ff00000) return x + x;  // +inf or NaN
  k += (hx >> 20) - 1023;
  hx &= 0x000fffff;
  const int32_t i = (hx + 0x95f64) & 0x100000;
  x = from_words(hx | (i ^ 0x3ff00000), low_word(x));  // normalize to [sqrt(2)/2, sqrt(2))
  k += i >> 20;
  const double f = x - 1.0;
  if ((0x000fffff & (2 + hx)) < 3) return log_near_power_of_two(f, k);
  const double s = f / (2.0 + f);
  const double dk = k;
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (kLg2 + w * (kLg4 + w * kLg6));
  const double t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
  const double r = t2 + t1;
  if (((hx - 0x6147a) | (0x6b851 - hx)) > 0) {  // 1+f far from 1: keep f^2/2 separate
    const double hfsq = 0.5 * f * f;
    if (k == 0) return f - (hfsq - s * (hfsq + r));
    return dk * kLn2Hi - ((hfsq - (s * (hfsq + r) + dk * kLn2Lo)) - f);
  }
  if (k == 0) return f - s * (f - r);
  return dk * kLn2Hi - ((s * (f - r) - dk * kLn2Lo) - f);
}

double exp(double x) {
  const int32_t hx = high_word(x) & 0x7fffffff;
  const bool negative = x < 0;
  if (hx >= 0x40862e42) {  // |x| >= 709.78 or not finite
    if (hx >= 0x7ff00000) {
      if (x != x) return x + x;
      return negative ? 0.0 : x;
    }
    if (x > kExpOverflow) return kInfinity;
    if (x < kExpUnderflow) return 0.0;
  }
  if (hx < 0x3e300000) return 1.0 + x;               // |x| < 2^-28
  if (hx <= 0x3fd62e42) return exp_reduced(x, 0.0);  // |x| <= ln2/2: no reduction
  const int32_t k = static_cast<int32_t>(kInvLn2 * x + (negative ? -0.5 : 0.5));
  const double t = k;
  // t * kLn2Hi is exact: kLn2Hi has 32 significant bits and |k| < 1100.
  return scale_by_power_of_two(exp_reduced(x - t * kLn2Hi, t * kLn2Lo), k);
}

double cos(double x) {
  const int32_t ix = high_word(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return cos_kernel(x, 0.0);  // |x| <= pi/4
  if (ix >= 0x7ff00000) return x - x;               // NaN for +-inf and NaN
  double ax = std::fabs(x);
  if (ix >= kMediumLimitHighWord) ax = std::fmod(ax, kTwoPi);
  const Reduced reduced = reduce_medium(ax);
  switch (reduced.quadrant & 3) {
    case 0:
      return cos_kernel(reduced.head, reduced.tail);
    case 1:
      return -sin_kernel(reduced.head, reduced.tail);
    case 2:
      return -cos_kernel(reduced.head, reduced.tail);
    default:
      return sin_kernel(reduced.head, reduced.tail);
  }
}

double pow(double x, double y) {
  if (y == 0 || x == 1.0) return 1.0;
  if (x != x || y != y) return x + y;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (ay == kInfinity) return pow_infinite_exponent(ax, y);
  if (y == 1.0) return x;
  if (y == -1.0) return 1.0 / x;
  if (y == 2.0) return x * x;
  if (y == 0.5 && x >= 0 && !std::signbit(x)) return std::sqrt(x);
  const int yisint = x < 0 || std::signbit(x) ? integer_kind(y) : 0;
  if (ax == 0 || ax == kInfinity || ax == 1.0) return pow_of_special_base(x, y, yisint);
  if (x < 0 && yisint == 0) return kNaN;
  const double sign = x < 0 && yisint == 1 ? -1.0 : 1.0;

  const int32_t ix = high_word(ax);
  DoubleDouble log2x;
  if (ay > 2147483648.0) {  // |y| > 2^31: the result over/underflows unless x is very close to 1
    const bool grows = (ax > 1.0) == (y > 0);
    if (ay > 18446744073709551616.0 || ix < 0x3fefffff || ix > 0x3ff00000) {
      return grows ? sign * kInfinity : sign * 0.0;
    }
    log2x = log2_near_one(ax);
  } else {
    log2x = log2_extended(ax);
  }

  // y * log2x as p_h + p_l, y split so that y1 * log2x.hi is exact.
  const double y1 = clear_low_word(y);
  const double p_l = (y - y1) * log2x.hi + y * log2x.lo;
  const double p_h = y1 * log2x.hi;
  const double z = p_l + p_h;
  if (z >= 1024.0) {
    if (z > 1024.0 || p_l + kOvt > z - p_h) return sign * kInfinity;
  } else if (z <= -1075.0) {
    if (z < -1075.0 || p_l <= z - p_h) return sign * 0.0;
  }
  return sign * exp2_extended(p_h, p_l);
}

}  // namespace qv::math
