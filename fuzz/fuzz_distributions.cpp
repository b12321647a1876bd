// Every distribution with arbitrary parameters: each call ends (the fuzzer's time-out catches a hang),
// and for parameters inside a distribution's domain the variate lies in its support.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "distributions/distributions.h"
#include "engines/engine_table.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "stream/rng_stream.h"

namespace {

// Every engine of the engine table but the hardware engine, whose draws are not reproducible.
constexpr int32_t kSeededEngines = qv::kEngineCount - 1;
static_assert(qv::kEngineTable[kSeededEngines].values->seed_bits == 0, "the hardware engine comes last");

bool is_missing(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits == qv::kMissingValueBits;
}

bool whole_in(double value, double low, double high) {
  return value == std::floor(value) && value >= low && value <= high;
}

void require(bool condition) {
  if (!condition) std::abort();
}

// Checks one variate of distribution `which` against its support when the parameters are valid.
void check_support(int which, double value, double p1, double p2, int32_t n1, int32_t n2, int32_t n3) {
  if (is_missing(value)) return;
  const bool finite = std::isfinite(p1) && std::isfinite(p2);
  switch (which) {
    case 0:
      require(value == 0 || value == 1);
      break;
    case 1:
      if (finite && p1 > 0 && p2 > 0) require(value >= 0 && value <= 1);
      break;
    case 2:
      if (n1 >= 0 && p1 >= 0 && p1 <= 1) require(whole_in(value, 0, n1));
      break;
    case 6:
      require(value >= 0);
      break;
    case 9:
      if (p1 > 0 && p1 <= 1) require(value >= 1 && value == std::floor(value));
      break;
    case 10:
      if (n1 > 0 && n2 >= 0 && n2 <= n1 && n3 % 100000 <= n1)
        require(whole_in(value, 0, n3 > 0 ? n3 % 100000 : 0));
      break;
    case 14:
      if (finite && p1 >= 0 && p1 < 1e9) require(value >= 0 && value == std::floor(value));
      break;
    case 17:
      if (p1 >= 0 && p1 <= 1) require(value >= 0 && value <= 1);
      break;
    case 18:
      require(value > 0 && value < 1);
      break;
    default:
      break;
  }
}

double draw_one(qv::RngStream* s, int which, double p1, double p2, int32_t n1, int32_t n2, int32_t n3,
                const std::vector<double>& table) {
  const qv::DistributionSlots& d = s->dist;
  switch (which) {
    case 0:
      return d.rand_bernoulli(s, p1);
    case 1:
      return d.rand_beta(s, p1, p2);
    case 2:
      return d.rand_binomial(s, n1, p1);
    case 3:
      return d.rand_cauchy(s);
    case 4:
      return d.rand_chi_square(s, p1);
    case 5:
      return d.rand_erlang(s, n1);
    case 6:
      return d.rand_exponential(s);
    case 7:
      return d.rand_f(s, p1, p2);
    case 8:
      return d.rand_gamma(s, p1);
    case 9:
      return d.rand_geometric(s, p1);
    case 10:
      return d.rand_hypergeometric(s, n1, n2, n3 % 100000);  // one draw per item drawn
    case 11:
      return d.rand_lognormal(s);
    case 12:
      return d.rand_neg_binomial(s, p1, p2);
    case 13:
      return d.rand_normal(s);
    case 14:
      return d.rand_poisson(s, p1);
    case 15:
      return d.rand_table(s, static_cast<int32_t>(table.size()), table.data());
    case 16:
      return d.rand_t(s, p1);
    case 17:
      return d.rand_triangular(s, p1);
    case 18:
      return d.rand_uniform(s);
    default:
      return d.rand_weibull(s, p1, p2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::FuzzInput input(data, size);
  qvfuzz::fuzz_host();
  static qv::RngStream stream;
  std::memset(&stream, 0, sizeof stream);
  stream.method_request = qv::kEngineTable[input.byte() % kSeededEngines].values->name;
  stream.seed_value = 1 + input.byte();
  // A subtract-with-key engine needs a key to move at all; without one every rejection sampler runs to
  // its round limit, which a unit test covers.
  stream.key_value = 1 + input.byte() % 100;
  if (qv::stream_init(&stream) != 0) std::abort();

  for (int call = 0; call < 4 && !input.empty(); ++call) {
    const int which = input.byte() % 20;
    const double p1 = input.interesting_double();
    const double p2 = input.interesting_double();
    // Integer parameters: small values mostly, the int32 extremes sometimes.
    auto integer = [&] {
      const uint8_t kind = input.byte();
      if (kind < 200) return static_cast<int32_t>(input.byte()) - 20;
      return input.value<int32_t>();
    };
    const int32_t n1 = integer(), n2 = integer(), n3 = integer();
    std::vector<double> table(input.byte() % 6);
    for (double& p : table)
      p = input.interesting_double();
    const double value = draw_one(&stream, which, p1, p2, n1, n2, n3, table);
    check_support(which, value, p1, p2, n1, n2, n3);
  }
  return 0;
}
