// qvalea::Stream against the module's own stream: draws, the standard-library peer, algorithms,
// statuses and fallbacks, settings and array forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "api/stream_access.h"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"
#include "stream/stream_request.h"
#include "support/raw_stream.h"

namespace {

using qvtest::RawStream;

// Most tests here build two sources of the same numbers, draw from both in step and require exact
// equality: the second source is a RawStream, std::mt19937_64, or another Stream with the same
// arguments. A draw advances the engine, so both sides must make the same calls in the same order.
// The last test instead compares differently keyed streams statistically. These three assertions
// come first and fail the build if Stream loses a trait that the standard algorithms or moves rely
// on.
static_assert(std::uniform_random_bit_generator<qvalea::Stream>);
static_assert(std::is_copy_constructible_v<qvalea::Stream>);
static_assert(std::is_nothrow_move_constructible_v<qvalea::Stream>);

TEST(StreamApi, DrawsEqualTheModulesOwnStream) {
  for (const char* method : {"MTHYBRID", "FRY4X64", "PCG32I", "XOR1024", "RANUNI", "MT64"}) {
    SCOPED_TRACE(method);
    qvalea::Stream stream(method, 987654, 0);
    RawStream raw(method, 987654, 0);
    EXPECT_EQ(stream.method_name(), method);
    // The three loops share one pair of streams, so each kind of draw starts where the previous
    // kind left the engine; a mismatch in how many words a uniform uses would also break the
    // next64 loop.
    for (int i = 0; i < 1000; ++i)
      ASSERT_EQ(stream.uniform(), raw.record.uniform(raw.record.engine_state));
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(stream(), raw.record.method->next64(raw.record.engine_state));
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(stream.normal(), raw.record.dist.rand_normal(&raw.record));
  }
}

TEST(StreamApi, Mt64IsTheStandardLibrarysMersenneTwister) {
  qvalea::Stream stream("MT64", 5489);
  std::mt19937_64 reference;  // default seed 5489
  for (int i = 0; i < 20000; ++i)
    ASSERT_EQ(stream(), reference());
}

TEST(StreamApi, WorksWithStandardAlgorithmsAndIsReproducible) {
  auto shuffled = [] {
    qvalea::Stream stream("FRY2X64", 31337);
    std::vector<int> values(50);
    std::iota(values.begin(), values.end(), 0);
    std::shuffle(values.begin(), values.end(), stream);
    std::uniform_int_distribution<int> die(1, 6);
    values.push_back(die(stream));
    return values;
  };
  const std::vector<int> first = shuffled();
  EXPECT_EQ(first, shuffled());
  // The last element is the die roll, not part of the shuffle, so it is left out before checking
  // that 0 to 49 each occur once.
  std::vector<int> sorted(first.begin(), first.end() - 1);
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(sorted[i], i);
}

TEST(StreamApi, ReportsStatusAndFallsBackLikeTheModule) {
  std::vector<qvalea::Message> seen;
  qvalea::set_message_handler([&](const qvalea::Message& m) { seen.push_back(m); });
  qvalea::Stream unknown(qvalea::StreamOptions{"NOSUCHMETHOD", 5, {}, 0, /*lenient=*/true});
  EXPECT_EQ(unknown.status(), 0x8c7fe80bu);
  EXPECT_EQ(unknown.method_name(), "MTHYBRID");

  qvalea::Stream bad_key(qvalea::StreamOptions{"FRY4X64", 5, 2.5, 0, /*lenient=*/true});
  EXPECT_EQ(bad_key.status(), 0x8c7fe810u);
  // Stops the test here when no message arrived, because back() on an empty vector is undefined.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().code, 0x8c7fe81bu);
  EXPECT_EQ(seen.back().level, 4);
  qvalea::set_message_handler({});
}

TEST(StreamApi, SettingsReachTheStreams) {
  qvalea::configure("OSENV.NYX_RNG_METHOD", "pcg32i");
  qvalea::configure("qvbug.RNGSEED", 424242.0);
  qvalea::Stream configured = qvalea::Stream::automatic();
  qvalea::Stream again = qvalea::Stream::automatic();
  qvalea::unconfigure("OSENV.NYX_RNG_METHOD");
  qvalea::unconfigure("qvbug.RNGSEED");
  EXPECT_EQ(configured.method_name(), "PCG32I");
  EXPECT_EQ(configured.initial_seed(), 424242u);
  EXPECT_EQ(configured.native_bits(), 32);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(configured.next32(), again.next32());
}

TEST(StreamApi, ArrayFormsMatchScalarForms) {
  qvalea::Stream a("MTHYBRID", 77), b("MTHYBRID", 77);
  std::vector<double> filled(7);
  EXPECT_EQ(a.fill_gamma(filled, 2.5), 0);
  for (double value : filled)
    EXPECT_EQ(value, b.gamma(2.5));
  EXPECT_EQ(a.fill_normal({}), 0);  // nothing to fill
  EXPECT_EQ(a.fill_exponential(filled), 0);
  EXPECT_THROW(a.weibull(0, 1), qvalea::Error);  // outside the domain
}

TEST(StreamApi, MovesKeepTheSequenceAndRestartRepeatsIt) {
  qvalea::Stream original("XOR128", 99);
  const double first = original.uniform();
  qvalea::Stream moved(std::move(original));
  const double second = moved.uniform();
  moved.restart();
  EXPECT_EQ(moved.uniform(), first);
  EXPECT_EQ(moved.uniform(), second);
  qvalea::Stream assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.method_name(), "XOR128");
}

// A stream ending on a thread leaves its record for the next one there: a stream made on a record that a
// stream of a larger engine with filled sampler caches gave back saves, restores, seeks and draws as one
// made on a new record.
TEST(StreamApi, AStreamOnARecordGivenBackIsAsNew) {
  for (const char* method : {"PCG64I", "FRY4X64"}) {
    qvalea::Stream reference(method, 7, 3);
    const std::vector<std::byte> expected = reference.save();
    for (const char* used : {"MT64", "XORGENS", "FRY2X64"}) {
      {
        qvalea::Stream ended(used, 99);
        ended.normal();
        ended.gamma(2.5);
        ended.beta(2, 3);
        ended.poisson(40);
        ended.binomial(20, 0.3);
        ended.discard(1000);
      }
      qvalea::Stream again(method, 7, 3);
      EXPECT_EQ(again, reference) << method << " after " << used;  // the whole state area
      EXPECT_EQ(again.save(), expected) << method << " after " << used;
      EXPECT_EQ(qvalea::Stream::restore(again.save()), reference) << method << " after " << used;
      again.discard(5);
      if (!again.seek(0)) again.restart();  // PCG64I does not seek
      EXPECT_EQ(again(), qvalea::Stream(method, 7, 3)()) << method << " after " << used;
    }
  }
}

TEST(StreamApi, SlotsByName) {
  qvalea::Stream wide("FRY4X64", 1);
  EXPECT_TRUE(wide.draw("u53_co").has_value());
  EXPECT_FALSE(wide.draw("u32_co").has_value());
  EXPECT_FALSE(wide.draw("no_such_slot").has_value());
  EXPECT_TRUE(wide.seek(0));
  qvalea::Stream narrow("MT32", 1);
  EXPECT_TRUE(narrow.has_slot("uniform_native32"));
  EXPECT_FALSE(narrow.has_slot("uniform_full"));
  EXPECT_FALSE(narrow.seek(3));
}

// Streams of one seed under different keys: no shared words, and no first-order correlation.
TEST(StreamApi, KeyedStreamsDoNotOverlapOrCorrelate) {
  constexpr int kStreams = 8;
  constexpr int kDraws = 20000;
  std::vector<std::vector<double>> uniforms(kStreams);
  std::set<uint64_t> words;
  for (int k = 0; k < kStreams; ++k) {
    qvalea::Stream stream("FRY4X64", 2026, k + 1);
    ASSERT_EQ(stream.status(), 0u);
    for (int i = 0; i < kDraws; ++i)
      words.insert(stream());
    for (int i = 0; i < kDraws; ++i)
      uniforms[k].push_back(stream.uniform());
  }
  // A set drops duplicates, so the size is 8 * 20000 = 160000 only if no word repeats within a
  // stream or between streams.
  EXPECT_EQ(words.size(), static_cast<size_t>(kStreams) * kDraws);
  // The sample correlation of independent draws has a standard error near 1 / sqrt(n); four of
  // them give 4 / sqrt(20000), about 0.028.
  const double bound = 4.0 / std::sqrt(static_cast<double>(kDraws));
  for (int a = 0; a < kStreams; ++a) {
    for (int b = a + 1; b < kStreams; ++b) {
      double sum = 0;
      for (int i = 0; i < kDraws; ++i)
        sum += (uniforms[a][i] - 0.5) * (uniforms[b][i] - 0.5);
      // A uniform variate on 0 to 1 has variance 1/12, so multiplying the mean product of the
      // centred values by 12 scales it to a correlation.
      const double correlation = sum / kDraws * 12.0;
      EXPECT_LT(std::fabs(correlation), bound) << "keys " << a + 1 << " and " << b + 1;
    }
  }
}

}  // namespace

namespace {

qv::StreamRequest plain_request(uint64_t seed, uint64_t key, uint64_t key_offset) {
  qv::StreamRequest request;
  request.seed.kind = qv::RequestValue::kInteger;
  request.seed.bits = seed;
  request.key.kind = qv::RequestValue::kInteger;
  request.key.bits = key;
  request.key_offset = key_offset;
  return request;
}

// A record set up from this thread's prepared image, null when the image does not hold.
std::unique_ptr<qv::RngStream> from_image(const char* method, uint64_t seed, uint64_t key,
                                          uint64_t key_offset = 0) {
  auto record = std::make_unique<qv::RngStream>();
  qv::StreamOutcome outcome;
  if (!qv::stream_open_prepared(record.get(), method, plain_request(seed, key, key_offset), &outcome))
    return nullptr;
  return record;
}

// The record's own parts, as two set-ups of the same request leave them.
void expect_same_record(const qv::RngStream& a, const qv::RngStream& b) {
  EXPECT_EQ(std::memcmp(a.state_area, b.state_area, sizeof a.state_area), 0);
  EXPECT_EQ(std::memcmp(&a.method_record, &b.method_record, sizeof a.method_record), 0);
  EXPECT_EQ(std::memcmp(&a.dist, &b.dist, sizeof a.dist), 0);
  EXPECT_EQ(std::memcmp(a.method_label, b.method_label, sizeof a.method_label), 0);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.key_offset, b.key_offset);
  EXPECT_EQ(a.stream_flags, b.stream_flags);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.ready, b.ready);
  EXPECT_EQ(a.uniform, b.uniform);
  EXPECT_EQ(a.state_size, b.state_size);
  EXPECT_EQ(a.method, &a.method_record);
  EXPECT_EQ(a.engine_state, a.state_area);
  EXPECT_EQ(a.method_request, a.method->name);
}

}  // namespace

// A stream made from the image kept of another seed and key of the same method equals one made through
// the whole path: its record, draws, saves and restarts. The key offset and a key of 0 go the same way.
TEST(StreamApi, AStreamFromThePreparedImageEqualsOneFromTheWholePath) {
  struct Case {
    const char* method;
    uint64_t seed, key, key_offset;
  };
  const Case cases[] = {{"PCG64I", 12345, 7, 0}, {"FRY4X64", 99, 1023, 5}, {"MT64", 5489, 0, 0},
                        {"PCG32I", 77, 3, 2},    {"XOR128", 1, 0, 0},      {"FRY2X64", 2, 9, 1u << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    qv::drop_prepared_image();
    const qvalea::Stream whole(c.method, c.seed, c.key, c.key_offset);
    qv::drop_prepared_image();
    { const qvalea::Stream other(c.method, c.seed + 1000, c.key == 0 ? 0 : c.key + 1); }  // keeps the image
    const std::unique_ptr<qv::RngStream> image = from_image(c.method, c.seed, c.key, c.key_offset);
    ASSERT_NE(image, nullptr);
    expect_same_record(*image, *qvalea::StreamAccess::record(whole));

    qvalea::Stream through_api(c.method, c.seed, c.key, c.key_offset);
    EXPECT_EQ(through_api, whole);
    EXPECT_EQ(through_api.save(), whole.save());
    qvalea::Stream copy = whole;
    for (int i = 0; i < 50; ++i)
      ASSERT_EQ(through_api(), copy());
    EXPECT_EQ(through_api.normal(), copy.normal());
    through_api.restart();
    EXPECT_EQ(through_api, whole);
  }
}

// The image holds only while nothing that set-up reads could differ: not for another name, after any
// change of the store, or while the settings let a note show (the announcement then appears every time);
// a request set-up would mention or refuse takes the whole path.
TEST(StreamApi, ThePreparedImageIsDroppedWhenAnythingCouldDiffer) {
  qv::drop_prepared_image();
  { const qvalea::Stream kept("PCG64I", 1, 2); }
  EXPECT_NE(from_image("PCG64I", 3, 4), nullptr);
  EXPECT_EQ(from_image("PCG64", 3, 4), nullptr);
  EXPECT_EQ(from_image("pcg64i", 3, 4), nullptr);
  EXPECT_EQ(from_image("PCG64I", 0, 4), nullptr);         // the seed 0
  EXPECT_EQ(from_image("PCG64I", 3, 1u << 20), nullptr);  // a key beyond the limit
  qv::StreamRequest lenient = plain_request(3, 4, 0);
  lenient.lenient = true;
  auto record = std::make_unique<qv::RngStream>();
  qv::StreamOutcome outcome;
  EXPECT_FALSE(qv::stream_open_prepared(record.get(), "PCG64I", lenient, &outcome));

  qvalea::configure("UNRELATED.SETTING", "x");
  EXPECT_EQ(from_image("PCG64I", 3, 4), nullptr);
  { const qvalea::Stream kept("PCG64I", 1, 2); }
  EXPECT_NE(from_image("PCG64I", 3, 4), nullptr);

  qvalea::configure("OSENV.NYX_RNG_MESSAGES", "NOTE");
  for (int i = 0; i < 2; ++i) {
    const qvalea::Stream announced("PCG64I", 1, 2);
    EXPECT_EQ(from_image("PCG64I", 3, 4), nullptr) << i;
  }
  qvalea::configure("OSENV.NYX_RNG_MESSAGES", "WARNING");
  qvalea::unconfigure("UNRELATED.SETTING");
}
