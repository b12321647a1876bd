// Every forced-seed, seed, key and key-offset value a host or user can pass (whole, huge, fractional,
// NaN, infinite, low 32 bits zero) gives a stream that repeats from one set-up to the next, or is
// refused with a message; none falls silently to an automatic seed, and no two accepted packings of key
// and key offset give the same stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"
#include "stream/rng_stream.h"
#include "support/missing_value.h"

namespace {

using qvtest::missing_value;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const std::vector<double>& hostile_values() {
  static const std::vector<double> values = {
      1,    12345, 0x1p32,          0x1p32 + 7, 0x1p53 + 2,   0x1p63,    0x1p64, 1e300,
      0.5,  1.5,   -0.25,           -5,         -0x1p32,      -0x1p70,   kInf,   -kInf,
      kNaN, -kNaN, missing_value(), 0x1p31,     4294967295.0, 0x1p-1074, -0.0,   0,
  };
  return values;
}

// Methods of every seed width and key form: key-offset slots (FRY2X32, MT64), packed keys (SUBKEY32,
// SUBKEY64, PCG32I, PCG64I), no key (XOR64), the default MTHYBRID.
const char* const kMethods[] = {"MTHYBRID", "MT64",   "FRY2X32", "SUBKEY32",
                                "SUBKEY64", "PCG32I", "PCG64I",  "XOR64"};

struct StreamDeleter {
  void operator()(qv::RngStream* stream) const { delete stream; }
};
using Stream = std::unique_ptr<qv::RngStream, StreamDeleter>;

struct Request {
  const char* method;
  double seed_value = 0;
  double key_value = 0;
  uint64_t key_offset = 0;
};

class SeedKeyValues : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::host_context = host.context();
    host.set_text(u"OSENV.NYX_RNG_MESSAGES", u"ALL");
  }
  void TearDown() override { qv::host_context = nullptr; }

  struct Outcome {
    std::vector<uint64_t> words;
    std::vector<uint32_t> problems;  // warnings and errors about seed, key and key offset
    uint32_t status;
  };
  Outcome run(const Request& request) {
    sink.clear();
    // The message limits count down in the store; every set-up here starts with room for its messages.
    host.set_integer(u"OSENV.NYX_RNG_ERROR_LIMIT", 1000);
    host.set_integer(u"OSENV.NYX_RNG_NOTE_LIMIT", 1000);
    Stream stream(new qv::RngStream{});
    stream->method_request = request.method;
    stream->seed_value = request.seed_value;
    stream->key_value = request.key_value;
    stream->key_offset = request.key_offset;
    qv::stream_init(stream.get());
    Outcome outcome{{}, {}, stream->status};
    for (int i = 0; i < 4; ++i)
      outcome.words.push_back(stream->method->next64(stream->engine_state));
    for (const qvhost::Message& message : sink.messages())
      if (message.code >= 0x8c7fe817u && message.code <= 0x8c7fe81cu)
        outcome.problems.push_back(message.code);
    return outcome;
  }

  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
};

std::string describe(double value) {
  return std::to_string(value);
}

// A seed of zero, a negative one or the missing value asks for an automatic seed; every other one names
// a fixed seed, as given or mapped with a warning.
bool asks_for_automatic_seed(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 48) == 0xFFFF || value <= 0;
}

TEST_F(SeedKeyValues, ForcedSeedAlwaysForces) {
  for (const char* method : kMethods) {
    for (double forced : hostile_values()) {
      if (forced == 0) continue;  // no forced seed
      SCOPED_TRACE(std::string(method) + " forced " + describe(forced));
      host.set_double(u"qvbug.RNGSEED", forced);
      const Outcome first = run({method});
      const Outcome second = run({method});
      EXPECT_EQ(first.words, second.words);
    }
  }
}

TEST_F(SeedKeyValues, SeedRepeatsOrAsksForAnAutomaticOne) {
  host.erase(u"qvbug.RNGSEED");
  for (const char* method : kMethods) {
    for (double seed : hostile_values()) {
      SCOPED_TRACE(std::string(method) + " seed " + describe(seed));
      const Outcome first = run({method, seed});
      const Outcome second = run({method, seed});
      if (asks_for_automatic_seed(seed)) {
        EXPECT_NE(first.words, second.words);
      } else {
        EXPECT_EQ(first.words, second.words);
      }
      for (uint32_t problem : first.problems)
        EXPECT_EQ(problem, 0x8c7fe818u) << "only the mapping of the seed may be reported";
    }
  }
}

TEST_F(SeedKeyValues, KeyIsTakenOrRefusedWithAMessage) {
  for (const char* method : kMethods) {
    for (double key : hostile_values()) {
      SCOPED_TRACE(std::string(method) + " key " + describe(key));
      const Outcome first = run({method, 99, key});
      const Outcome second = run({method, 99, key});
      EXPECT_EQ(first.words, second.words);
      if (first.problems.empty()) {
        EXPECT_EQ(first.status, 0u);
      } else {
        EXPECT_NE(first.status, 0u);
      }
    }
  }
}

// Packed keys: the key offset has the bits below the key. Offsets beyond their field are refused with a
// warning and ignored; every accepted (key, offset) gives its own stream.
TEST_F(SeedKeyValues, KeyOffsetNeverMergesWithTheKey) {
  const uint64_t offsets[] = {0,
                              1,
                              2,
                              (uint64_t{1} << 21) - 1,
                              uint64_t{1} << 21,
                              uint64_t{2} << 21,
                              0xffffffff,
                              (uint64_t{1} << 43) - 1,
                              uint64_t{1} << 43,
                              uint64_t{1} << 63};
  for (const char* method : {"SUBKEY32", "SUBKEY64", "PCG32I", "PCG64I"}) {
    const bool narrow = std::strcmp(method, "SUBKEY32") == 0 || std::strcmp(method, "PCG32I") == 0;
    const uint64_t field = narrow ? uint64_t{1} << 21 : uint64_t{1} << 43;
    std::set<std::vector<uint64_t>> streams;
    int accepted = 0;
    for (double key : {0.0, 1.0, 2.0}) {
      for (uint64_t offset : offsets) {
        SCOPED_TRACE(std::string(method) + " key " + describe(key) + " offset " + std::to_string(offset));
        const Outcome outcome = run({method, 99, key, offset});
        if (offset < field) {
          EXPECT_TRUE(outcome.problems.empty());
          streams.insert(outcome.words);
          ++accepted;
        } else {
          EXPECT_EQ(outcome.problems, std::vector<uint32_t>{0x8c7fe81cu});
          EXPECT_EQ(outcome.status, 0x8c7fe810u);
          // Refused and ignored: the stream of the same key without an offset.
          EXPECT_EQ(outcome.words, run({method, 99, key}).words);
        }
      }
    }
    EXPECT_EQ(streams.size(), static_cast<size_t>(accepted)) << method << ": two packings gave one stream";
  }
}

}  // namespace
