// Every reproducible engine's first words, against its known answers file
// (tests/engines/known_answers/<ENGINE>.txt): next64, next32 and the uniform slot of fresh streams set up
// as the module sets them up, for two seeds and, where the engine takes one, a key. The values were
// taken once and hold on every platform. An engine without a file fails with the lines to put in it.
#include "support/known_answers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engines/engine_table.h"
#include "stream/rng_stream.h"
#include "support/hosted_test.h"

namespace qvtest {
namespace {

using qv::RngStream;

constexpr int kWords = 6;

struct Origin {
  double seed;
  double key;  // 0: none
};

constexpr Origin kOrigins[] = {{1, 0}, {20261226, 0}, {20261226, 7}};

std::string hex(uint64_t word) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, word);
  return text;
}

class KnownAnswers : public HostedTest {
 protected:
  std::unique_ptr<RngStream> stream_of(const char* engine, const Origin& origin) {
    auto stream = std::make_unique<RngStream>();
    stream->method_request = engine;
    stream->seed_value = origin.seed;
    stream->key_value = origin.key;
    EXPECT_EQ(qv::stream_init(stream.get()), 0) << engine;
    return stream;
  }

  // The lines of one origin: "next64 seed=.. key=.. w...", then next32 and the uniform's bits.
  std::vector<std::string> lines_of(const char* engine, const Origin& origin) {
    const std::string label = "seed=" + std::to_string(static_cast<uint64_t>(origin.seed)) +
                              " key=" + std::to_string(static_cast<uint64_t>(origin.key));
    std::vector<std::string> lines;
    for (const char* kind : {"next64", "next32", "uniform"}) {
      const std::unique_ptr<RngStream> stream = stream_of(engine, origin);
      const qv::RngMethod& method = *stream->method;
      std::string line = std::string(kind) + " " + label;
      for (int i = 0; i < kWords; ++i) {
        const std::string_view k = kind;
        const uint64_t word = k == "next64"   ? method.next64(stream->engine_state)
                              : k == "next32" ? method.next32(stream->engine_state)
                                              : std::bit_cast<uint64_t>(method.uniform(stream->engine_state));
        line += " " + hex(word);
      }
      lines.push_back(line);
    }
    return lines;
  }
};

bool takes_key(const qv::EngineRegistration& values) {
  return (values.flags & (qv::RNGF_KEY32 | qv::RNGF_KEY64)) != 0;
}

TEST_F(KnownAnswers, EveryEngineGivesTheWordsItAlwaysGave) {
  for (int32_t row = 0; row < qv::kSeededEngineCount; ++row) {
    const qv::EngineRegistration& values = *qv::kEngineTable[row].values;
    std::vector<std::string> expected;
    for (const Origin& origin : kOrigins) {
      if (origin.key != 0 && !takes_key(values)) continue;
      for (const std::string& line : lines_of(values.name, origin))
        expected.push_back(line);
    }
    std::vector<std::string> known;
    for (const char* kind : {"next64", "next32", "uniform"})
      for (const std::string& line : known_answer_lines(values.name, kind))
        known.push_back(std::string(kind) + " " + line);
    std::string missing;
    for (const std::string& line : expected) {
      bool listed = false;
      for (const std::string& k : known)
        listed = listed || k == line;
      if (!listed) missing += line + "\n";
    }
    EXPECT_EQ(known.size(), expected.size()) << values.name << ": the file holds other lines";
    EXPECT_TRUE(missing.empty()) << values.name << " gives words its known answers do not list:\n" << missing;
  }
}

}  // namespace
}  // namespace qvtest
