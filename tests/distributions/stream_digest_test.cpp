// Every sampler's output, bit for bit, on real streams of every reproducible engine: a digest per case
// and engine of scalar draws, then array draws, then the engine's next uniform (which shows how many
// uniforms the case took). The digests were taken once and hold on every platform; a change that
// moves one bit of one variate of one engine shows here, with the case and engine it is in. Each
// engine's digests sit in its known answers file (tests/engines/known_answers/<ENGINE>.txt, lines
// "digest 0x... <case>"), so a new engine brings its own and changes none; an engine without them
// fails with the lines to add.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/engine_table.h"
#include "stream/rng_stream.h"
#include "support/hosted_test.h"
#include "support/known_answers.h"

namespace qvtest {
namespace {

using qv::RngStream;

constexpr int64_t kDraws = 2000;  // scalar draws, then as many array draws, per case and engine

struct DigestCase {
  const char* name;
  std::function<double(RngStream*)> scalar;
  std::function<int32_t(RngStream*)> fill;
};

#define QV_CASE(label, call)                                 \
  DigestCase {                                               \
    label, [](RngStream* s) { return s->dist.rand_##call; }, \
        [](RngStream* s) { return s->dist.fill_##call; }     \
  }

const double kTable[] = {0.2, 0.5, 0.3};

// One case per method of each sampler: the regions of beta and gamma, the binomial's and the
// Poisson's methods, the limits where a sampler changes its way.
std::vector<DigestCase> digest_cases() {
  return {
      QV_CASE("bernoulli(0.3)", bernoulli(s, 0.3)),
      QV_CASE("beta(0.5, 0.5)", beta(s, 0.5, 0.5)),
      QV_CASE("beta(0.2, 0.9)", beta(s, 0.2, 0.9)),
      QV_CASE("beta(2, 3)", beta(s, 2, 3)),
      QV_CASE("beta(40, 1.5)", beta(s, 40, 1.5)),
      QV_CASE("beta(0.5, 3)", beta(s, 0.5, 3)),
      QV_CASE("beta(7, 0.3)", beta(s, 7, 0.3)),
      QV_CASE("beta(1, 2.5)", beta(s, 1, 2.5)),
      QV_CASE("binomial(10, 0.3)", binomial(s, 10, 0.3)),
      QV_CASE("binomial(1000, 0.5)", binomial(s, 1000, 0.5)),
      QV_CASE("binomial(200000, 0.9)", binomial(s, 200000, 0.9)),
      QV_CASE("cauchy", cauchy(s)),
      QV_CASE("chi_square(0.7)", chi_square(s, 0.7)),
      QV_CASE("chi_square(5)", chi_square(s, 5)),
      QV_CASE("erlang(3)", erlang(s, 3)),
      QV_CASE("exponential", exponential(s)),
      QV_CASE("f(3, 5)", f(s, 3, 5)),
      QV_CASE("gamma(0.5)", gamma(s, 0.5)),
      QV_CASE("gamma(1)", gamma(s, 1)),
      QV_CASE("gamma(2.5)", gamma(s, 2.5)),
      QV_CASE("gamma(3)", gamma(s, 3)),
      QV_CASE("gamma(1000)", gamma(s, 1000)),
      QV_CASE("geometric(0.2)", geometric(s, 0.2)),
      QV_CASE("geometric(0.002)", geometric(s, 0.002)),
      QV_CASE("hypergeometric(50, 20, 10)", hypergeometric(s, 50, 20, 10)),
      QV_CASE("lognormal", lognormal(s)),
      QV_CASE("neg_binomial(0.4, 3.5)", neg_binomial(s, 0.4, 3.5)),
      QV_CASE("normal", normal(s)),
      QV_CASE("poisson(3)", poisson(s, 3)),
      QV_CASE("poisson(100)", poisson(s, 100)),
      QV_CASE("poisson(1e6)", poisson(s, 1e6)),
      QV_CASE("table", table(s, 3, kTable)),
      QV_CASE("t(0.5)", t(s, 0.5)),
      QV_CASE("t(4)", t(s, 4)),
      QV_CASE("triangular(0.3)", triangular(s, 0.3)),
      QV_CASE("uniform", uniform(s)),
      QV_CASE("weibull(1.5, 2)", weibull(s, 1.5, 2)),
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

  uint64_t digest_of(const DigestCase& c, const std::string& engine, uint64_t digest) {
    std::vector<double> values(kDraws);
    const std::unique_ptr<RngStream> stream = stream_of(engine);
    for (int64_t i = 0; i < kDraws; ++i)
      fold(digest, c.scalar(stream.get()));
    stream->fill_array = values.data();
    stream->fill_count = kDraws;
    c.fill(stream.get());
    for (double value : values)
      fold(digest, value);
    fold(digest, stream->uniform(stream->engine_state));
    return digest;
  }
};

// The digests an engine's file lists, by case.
std::map<std::string, uint64_t> known_digests(const std::string& engine) {
  std::map<std::string, uint64_t> digests;
  for (const std::string& line : known_answer_lines(engine, "digest")) {
    const size_t space = line.find(' ');
    digests[line.substr(space + 1)] = std::stoull(line.substr(0, space), nullptr, 16);
  }
  return digests;
}

TEST_F(SamplerDigests, EveryCaseGivesTheBitsItAlwaysGaveOnEveryEngine) {
  const std::vector<DigestCase> cases = digest_cases();
  for (const std::string& engine : reproducible_engines()) {
    std::map<std::string, uint64_t> known = known_digests(engine);
    std::string missing;
    for (const DigestCase& c : cases) {
      const uint64_t digest = digest_of(c, engine, 0xcbf29ce484222325ULL);
      char line[160];
      std::snprintf(line, sizeof line, "digest 0x%016" PRIx64 " %s\n", digest, c.name);
      const auto listed = known.find(c.name);
      if (listed == known.end()) {
        missing += line;
        continue;
      }
      EXPECT_EQ(digest, listed->second) << engine << ", " << line;
      known.erase(listed);
    }
    EXPECT_TRUE(missing.empty()) << engine << " has no digests for these cases; its known answers take:\n"
                                 << missing;
    for (const auto& [name, digest] : known)
      ADD_FAILURE() << engine << " lists a digest of no case: " << name;
  }
}

}  // namespace
}  // namespace qvtest
