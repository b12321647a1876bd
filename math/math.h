// The module's own elementary functions. The platform C runtimes round log, exp, pow and cos
// differently in the last bit, so every sampler calls these instead: they use only IEEE-754 basic
// arithmetic, comparisons, bit manipulation and exact scaling, and return the same bits everywhere.
// sqrt, floor, ceil, fmod, ldexp and frexp are exact by definition and stay with std::.
#ifndef QVALEA_RUNTIME_MATH_H
#define QVALEA_RUNTIME_MATH_H

namespace qv::math {

// Natural logarithm, error below 0.52 ulp. log(0) = -inf, log(x < 0) = NaN, log(+inf) = +inf.
double log(double x);

// e^x, error below 0.52 ulp; overflows to +inf above 709.78, underflows through subnormals (rounded
// once) to 0.
double exp(double x);

// x^y with the C special cases; error below 0.6 ulp (log x and the product y * log x are carried in
// double-double). y = 1, -1 and 2 give x, 1/x and x*x, and y = 0.5 gives sqrt(x) for x >= +0, all
// correctly rounded.
double pow(double x, double y);

// Cosine, error below 1 ulp for |x| < 2^20 * pi/2; larger arguments are reduced modulo the double
// nearest 2*pi first, which keeps the result deterministic and in [-1, 1] but not accurate.
double cos(double x);

}  // namespace qv::math

#endif  // QVALEA_RUNTIME_MATH_H
