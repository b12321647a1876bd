// The one request through which streams are set up: the routines' lenient request without seed is
// exactly the module's own set-up, and a strict request names what it refused, with the bound.
#include "stream/stream_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engines/hardware.h"
#include "stream/rng_stream.h"
#include "support/hosted_test.h"
#include "support/request_values.h"

namespace {

using StreamRequestTest = qvtest::HostedTest;

using qvtest::integer;

// Opens one stream with stream_init and another with stream_open under the same settings, then
// compares messages, status, seed, method and output, so a change to one path alone shows up here.
TEST_F(StreamRequestTest, TheRoutinesRequestIsTheModulesSetUp) {
  // Both streams must start from the same seed, or the comparison of their words below would mean
  // nothing.
  host_.set_double(u"qvbug.RNGSEED", 4242);
  show_all_messages();
  // The empty text leaves the built-in default in force, and NOSUCH is an unusable name, so the
  // fallback and its message are compared too.
  for (const char* configured : {"", "MT64", "PCG32I", "NOSUCH"}) {
    SCOPED_TRACE(configured);
    host_.set_text(u"OSENV.NYX_RNG_METHOD", std::u16string(configured, configured + std::strlen(configured)));
    sink_.clear();
    auto direct = std::make_unique<qv::RngStream>();
    // Set before stream_init, matching the request's key_offset of 9 below.
    direct->key_offset = 9;
    qv::stream_init(direct.get());
    const std::vector<std::string> direct_messages = texts();
    // Cleared again so that texts() holds only the second opening's messages.
    sink_.clear();
    auto requested = std::make_unique<qv::RngStream>();
    qv::StreamRequest request;
    request.key_offset = 9;
    request.lenient = true;
    const qv::StreamOutcome outcome = qv::stream_open(requested.get(), request);
    EXPECT_EQ(texts(), direct_messages);
    EXPECT_EQ(outcome.status, direct->status);
    EXPECT_EQ(outcome.seed, direct->seed);
    EXPECT_STREQ(outcome.method->name, direct->method->name);
    EXPECT_EQ(requested->ready, 1);
    // Both engines advance in step, one word each per round; the first mismatch ends the test.
    for (int i = 0; i < 20; ++i)
      ASSERT_EQ(requested->method->next64(requested->engine_state),
                direct->method->next64(direct->engine_state));
  }
}

TEST_F(StreamRequestTest, StrictRefusalsNameWhatAndTheBound) {
  // limit is the bound reported with the refusal, which need not be what the value broke: SUBKEY32
  // refuses seed 0 yet reports 0xffffffff.
  struct Case {
    const char* method;
    qv::RequestValue seed;
    qv::RequestValue key;
    uint64_t key_offset;
    qv::Refusal refusal;
    uint64_t limit;
  };
  // Several rows sit one past the bound: 2^32 against 0xffffffff for MT32, key 1024 against 1023
  // for PCG32I. The last row is accepted, showing that seed 0 is refused per engine.
  const Case cases[] = {
      {"MT32", integer(uint64_t{1} << 32), {}, 0, qv::Refusal::kSeed, 0xffffffffu},
      {"MT64", integer(~uint64_t{0}, true), {}, 0, qv::Refusal::kSeed, ~uint64_t{0}},
      {"SUBKEY32", integer(0), {}, 0, qv::Refusal::kSeedZero, 0xffffffffu},
      {"RANUNI", integer(2147483647), {}, 0, qv::Refusal::kSeedStuck, 0xffffffffu},
      {"RDRAND", integer(0), {}, 0, qv::Refusal::kSeedNotTaken, 0},
      {"PCG32I", integer(1), integer(1024), 0, qv::Refusal::kKey, 1023},
      {"MT1998", integer(1), {}, uint64_t{1} << 32, qv::Refusal::kKeyOffset, 0xffffffffu},
      {"SUBKEY32", integer(1), {}, uint64_t{1} << 21, qv::Refusal::kKeyOffset, (uint64_t{1} << 21) - 1},
      {"MT64", integer(0), {}, 0, qv::Refusal::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Without the hardware instruction RDRAND cannot be selected, so its seed refusal could not be
    // reached.
    if (std::strcmp(c.method, "RDRAND") == 0 && qv::hw_available() != 1) continue;
    auto stream = std::make_unique<qv::RngStream>();
    // lenient stays unset here, unlike in the test above.
    qv::StreamRequest request;
    request.method = c.method;
    request.seed = c.seed;
    request.key = c.key;
    request.key_offset = c.key_offset;
    const qv::StreamOutcome outcome = qv::stream_open(stream.get(), request);
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_EQ(outcome.limit, c.limit);
    // The outcome names the requested method even when the request is refused, while the stream
    // stays not ready.
    EXPECT_STREQ(outcome.method->name, c.method);
    EXPECT_EQ(stream->ready, c.refusal == qv::Refusal::kNone ? 1 : 0);
  }
}

}  // namespace
