// The module's own log, exp and pow side by side with the platform's (std::log etc., glibc's on Linux,
// which may use FMA), on the same argument arrays: independent calls over an array, so the figures
// are throughputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "math/math.h"

namespace {

// Each array is 4096 doubles, 32 KiB.
constexpr int kCount = 4096;

// All arrays have kCount elements, which lets binary() index two of them together. The fixed seed
// gives every run the same arguments.
struct Arguments {
  std::vector<double> log_x, exp_x, pow_x, pow_y, shape_u, shape_inv_a;
  Arguments() {
    std::mt19937_64 engine(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < kCount; ++i) {
      // The exponent is uniform in [-40, 40), so the arguments spread evenly over magnitudes
      // instead of crowding at the top.
      log_x.push_back(std::exp(unit(engine) * 80 - 40));  // 4e-18 to 2e17
      // Results stay between about e^-50 and e^50, far from overflow and underflow.
      exp_x.push_back(unit(engine) * 100 - 50);
      pow_x.push_back(unit(engine) * 10);
      pow_y.push_back(unit(engine) * 10 - 5);
      // The shift keeps 53 bits, which a double holds exactly. Setting the lowest bit rules out
      // zero, so the values run from 2^-53 to 1 - 2^-53.
      shape_u.push_back(std::ldexp(static_cast<double>((engine() >> 11) | 1), -53));  // u^(1/a)
      // The divisor lies in [0.1, 10.1), so 1/a runs from about 0.099 up to 10.
      shape_inv_a.push_back(1 / (0.1 + unit(engine) * 10));
    }
  }
};

// Built on the first call, which happens while a benchmark passes its arrays to unary() or
// binary(), before the timed loop.
const Arguments& arguments() {
  static const Arguments args;
  return args;
}

// These wrappers have one plain signature each, so they can be template arguments; std::log and
// its kin are overloaded.
double own_log(double x) {
  return qv::math::log(x);
}
double own_exp(double x) {
  return qv::math::exp(x);
}
double own_pow(double x, double y) {
  return qv::math::pow(x, y);
}
double libm_log(double x) {
  return std::log(x);
}
double libm_exp(double x) {
  return std::exp(x);
}
double libm_pow(double x, double y) {
  return std::pow(x, y);
}

// F is a template argument, not a runtime pointer, so the compiler can call it directly or inline
// it.
template <double (*F)(double)>
void unary(benchmark::State& state, const std::vector<double>& xs) {
  std::vector<double> out(xs.size());
  for (auto _ : state) {
    for (size_t i = 0; i < xs.size(); ++i)
      out[i] = F(xs[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}

// ys must be at least as long as xs, whose size alone bounds the loop.
template <double (*F)(double, double)>
void binary(benchmark::State& state, const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<double> out(xs.size());
  for (auto _ : state) {
    for (size_t i = 0; i < xs.size(); ++i)
      out[i] = F(xs[i], ys[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}

void MathLog_Own(benchmark::State& state) {
  unary<own_log>(state, arguments().log_x);
}
void MathLog_Libm(benchmark::State& state) {
  unary<libm_log>(state, arguments().log_x);
}
void MathExp_Own(benchmark::State& state) {
  unary<own_exp>(state, arguments().exp_x);
}
void MathExp_Libm(benchmark::State& state) {
  unary<libm_exp>(state, arguments().exp_x);
}
void MathPow_Own(benchmark::State& state) {
  binary<own_pow>(state, arguments().pow_x, arguments().pow_y);
}
void MathPow_Libm(benchmark::State& state) {
  binary<libm_pow>(state, arguments().pow_x, arguments().pow_y);
}
// The samplers' u^(1/a): u in (0, 1), 1/a in (0.1, 10).
void MathPowShape_Own(benchmark::State& state) {
  binary<own_pow>(state, arguments().shape_u, arguments().shape_inv_a);
}
void MathPowShape_Libm(benchmark::State& state) {
  binary<libm_pow>(state, arguments().shape_u, arguments().shape_inv_a);
}

BENCHMARK(MathLog_Own);
BENCHMARK(MathLog_Libm);
BENCHMARK(MathExp_Own);
BENCHMARK(MathExp_Libm);
BENCHMARK(MathPow_Own);
BENCHMARK(MathPow_Libm);
BENCHMARK(MathPowShape_Own);
BENCHMARK(MathPowShape_Libm);

}  // namespace
