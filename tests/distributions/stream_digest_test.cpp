// Every sampler's output, bit for bit, on real streams of every reproducible engine: a digest per
// case of scalar draws, then array draws, then the engine's next uniform (which shows how many
// uniforms the case took). The digests were taken once and hold on every platform; a change that
// moves one bit of one variate of one engine shows here, with the case it is in.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engines/engine_table.h"
#include "stream/rng_stream.h"
#include "support/hosted_test.h"

namespace qvtest {
namespace {

using qv::RngStream;

constexpr int64_t kDraws = 2000;  // scalar draws, then as many array draws, per case and engine

struct DigestCase {
  const char* name;
  std::function<double(RngStream*)> scalar;
  std::function<int32_t(RngStream*)> fill;
  uint64_t digest;
};

#define QV_CASE(label, call, digest)                             \
  DigestCase {                                                   \
    label, [](RngStream* s) { return s->dist.rand_##call; },     \
        [](RngStream* s) { return s->dist.fill_##call; }, digest \
  }

const double kTable[] = {0.2, 0.5, 0.3};

// One case per method of each sampler: the regions of beta and gamma, the binomial's and the
// Poisson's methods, the limits where a sampler changes its way.
std::vector<DigestCase> digest_cases() {
  return {
      QV_CASE("bernoulli(0.3)", bernoulli(s, 0.3), 0x190168bebf2d537f),
      QV_CASE("beta(0.5, 0.5)", beta(s, 0.5, 0.5), 0x9386cd304eddcf51),
      QV_CASE("beta(0.2, 0.9)", beta(s, 0.2, 0.9), 0x4cd91d1523bddcdd),
      QV_CASE("beta(2, 3)", beta(s, 2, 3), 0x6e11bf8c9ab5bb5f),
      QV_CASE("beta(40, 1.5)", beta(s, 40, 1.5), 0x96db508c2599fc38),
      QV_CASE("beta(0.5, 3)", beta(s, 0.5, 3), 0xf151cd3deb72a93a),
      QV_CASE("beta(7, 0.3)", beta(s, 7, 0.3), 0xd2c071f1e59eac07),
      QV_CASE("beta(1, 2.5)", beta(s, 1, 2.5), 0xc4a617f39560f85),
      QV_CASE("binomial(10, 0.3)", binomial(s, 10, 0.3), 0x71a9de2cfae44639),
      QV_CASE("binomial(1000, 0.5)", binomial(s, 1000, 0.5), 0x38fc60b1cb895c42),
      QV_CASE("binomial(200000, 0.9)", binomial(s, 200000, 0.9), 0xe6f12330addf2f16),
      QV_CASE("cauchy", cauchy(s), 0x25cc58ed5638b45a),
      QV_CASE("chi_square(0.7)", chi_square(s, 0.7), 0xcfb02a52a202d524),
      QV_CASE("chi_square(5)", chi_square(s, 5), 0x2d0dee23b3b973aa),
      QV_CASE("erlang(3)", erlang(s, 3), 0xcd9c0cde286ef55),
      QV_CASE("exponential", exponential(s), 0xf8c0dc6d1acf8bb3),
      QV_CASE("f(3, 5)", f(s, 3, 5), 0x2e6724c76344d30d),
      QV_CASE("gamma(0.5)", gamma(s, 0.5), 0x1a4b07413389f36),
      QV_CASE("gamma(1)", gamma(s, 1), 0xf8c0dc6d1acf8bb3),
      QV_CASE("gamma(2.5)", gamma(s, 2.5), 0x347f232ac6761862),
      QV_CASE("gamma(3)", gamma(s, 3), 0xcd9c0cde286ef55),
      QV_CASE("gamma(1000)", gamma(s, 1000), 0x3858713b8642ea18),
      QV_CASE("geometric(0.2)", geometric(s, 0.2), 0x3965c743606a538c),
      QV_CASE("geometric(0.002)", geometric(s, 0.002), 0xc4ea42dbadd1b86d),
      QV_CASE("hypergeometric(50, 20, 10)", hypergeometric(s, 50, 20, 10), 0x866a17ae9ef7451f),
      QV_CASE("lognormal", lognormal(s), 0x7caae69fc8d8ddc0),
      QV_CASE("neg_binomial(0.4, 3.5)", neg_binomial(s, 0.4, 3.5), 0x4b4f8f0cfd37f77a),
      QV_CASE("normal", normal(s), 0xd3504a2061010f2c),
      QV_CASE("poisson(3)", poisson(s, 3), 0x17690af0fb889b87),
      QV_CASE("poisson(100)", poisson(s, 100), 0xc136e713e215452),
      QV_CASE("poisson(1e6)", poisson(s, 1e6), 0x4a7b1ce666c84170),
      QV_CASE("table", table(s, 3, kTable), 0x9388c0bf6262bc4),
      QV_CASE("t(0.5)", t(s, 0.5), 0x8c537eb35e07345a),
      QV_CASE("t(4)", t(s, 4), 0xd658507be2e4bc3a),
      QV_CASE("triangular(0.3)", triangular(s, 0.3), 0x1e646e468e5139f2),
      QV_CASE("uniform", uniform(s), 0x45b34481d4200e8c),
      QV_CASE("weibull(1.5, 2)", weibull(s, 1.5, 2), 0x78c001c60a834e59),
  };
}
#undef QV_CASE

// Every engine whose stream repeats, by its name.
std::vector<std::string> reproducible_engines() {
  std::vector<std::string> names;
  for (const qv::EngineEntry& engine : qv::kEngineTable)
    if ((engine.values->flags & qv::RNGF_REPRODUCIBLE) != 0) names.emplace_back(engine.values->name);
  return names;
}

void fold(uint64_t& digest, double value) {
  digest = (digest ^ std::bit_cast<uint64_t>(value)) * 0x9e3779b97f4a7c15ULL;
  digest ^= digest >> 32;  // carries the high bits down, so that whole numbers reach every bit
}

class SamplerDigests : public HostedTest {
 protected:
  // A fresh stream of the engine, seeded 20261226.
  std::unique_ptr<RngStream> stream_of(const std::string& engine) {
    auto stream = std::make_unique<RngStream>();
    stream->method_request = engine.c_str();
    stream->seed_value = 20261226;
    EXPECT_EQ(qv::stream_init(stream.get()), 0) << engine;
    return stream;
  }

  uint64_t digest_of(const DigestCase& c) {
    uint64_t digest = 0xcbf29ce484222325ULL;
    std::vector<double> values(kDraws);
    for (const std::string& engine : reproducible_engines()) {
      const std::unique_ptr<RngStream> stream = stream_of(engine);
      for (int64_t i = 0; i < kDraws; ++i)
        fold(digest, c.scalar(stream.get()));
      stream->fill_array = values.data();
      stream->fill_count = kDraws;
      c.fill(stream.get());
      for (double value : values)
        fold(digest, value);
      fold(digest, stream->uniform(stream->engine_state));
    }
    return digest;
  }
};

TEST_F(SamplerDigests, EveryCaseGivesTheBitsItAlwaysGave) {
  for (const DigestCase& c : digest_cases()) {
    const uint64_t digest = digest_of(c);
    EXPECT_EQ(digest, c.digest) << c.name << ": 0x" << std::hex << digest;
  }
}

}  // namespace
}  // namespace qvtest
