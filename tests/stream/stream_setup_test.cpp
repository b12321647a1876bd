// Stream set-up: the default stream, seed and key validation with their statuses and messages, the
// packing of key and key offset, the announcement and running set-up again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"
#include "stream/rng_stream.h"
#include "support/missing_value.h"

namespace {

using qvtest::missing_value;

// Sets up streams on a reference host and checks the seed, key, status, messages and draws that
// result. The fixture's make copies a request into a zeroed stream and runs qv::stream_init, while
// the sink collects the messages, which helpers then filter by code. SetUp forces the automatic
// seed to 777, so streams that ask for no seed of their own can be compared draw by draw. The sink
// keeps its messages from one set-up to the next, so tests clear it before they count codes again.
constexpr uint32_t kSeedNotTaken = 0x8c7fe80du;
constexpr uint32_t kKeyNotTaken = 0x8c7fe80fu;
constexpr uint32_t kKeyInvalid = 0x8c7fe810u;
// These are message codes, while the three above are statuses. A refused key pairs the status
// kKeyInvalid with the message kKeyBad or kKeyTooLarge; a mapped seed gives a message but leaves
// the status at 0. validation_codes filters by the range from kSeedIgnored to kKeyTooLarge, so
// both ends must stay the lowest and highest of the group.
constexpr uint32_t kSeedIgnored = 0x8c7fe817u;
constexpr uint32_t kSeedMapped = 0x8c7fe818u;
constexpr uint32_t kKeyIgnored = 0x8c7fe81au;
constexpr uint32_t kKeyBad = 0x8c7fe81bu;
constexpr uint32_t kKeyTooLarge = 0x8c7fe81cu;
// The announcement that is sent depends on what the stream was given: nothing, a seed, or a seed
// and a key. The three codes are adjacent because announcements() selects them as a range.
constexpr uint32_t kAnnounce = 0x8c7fe828u;
constexpr uint32_t kAnnounceSeed = 0x8c7fe829u;
constexpr uint32_t kAnnounceSeedKey = 0x8c7fe82au;

// Both powers are exact as doubles and lie one above the largest 32-bit and 64-bit integers, which
// makes them the smallest whole keys that no longer fit.
constexpr double kTwoPow32 = 4294967296.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

struct StreamDeleter {
  void operator()(qv::RngStream* stream) const { delete stream; }
};
using Stream = std::unique_ptr<qv::RngStream, StreamDeleter>;

class StreamSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::host_context = host.context();
    host.set_double(u"qvbug.RNGSEED", 777);
  }
  void TearDown() override { qv::host_context = nullptr; }

  void show_everything() { host.set_text(u"OSENV.NYX_RNG_MESSAGES", u"ALL"); }

  // Rows fill this by position, so the order of the fields matters. seed_value and key_value are
  // the caller's doubles; seed and key are integers already present in the stream. A double of 0
  // counts as not given and leaves the preset alone: key 5 with key_value 0 stays 5, but with
  // key_value 9 becomes 9.
  struct Request {
    const char* method = nullptr;
    double seed_value = 0;
    double key_value = 0;
    uint64_t seed = 0;
    uint64_t key = 0;
    uint64_t key_offset = 0;
  };
  // The fields must be in place before stream_init, which reads them. Its return value is dropped
  // because the tests look at the status stored in the stream.
  Stream make(const Request& request) {
    Stream stream(new qv::RngStream{});
    stream->method_request = request.method;
    stream->seed_value = request.seed_value;
    stream->key_value = request.key_value;
    stream->seed = request.seed;
    stream->key = request.key;
    stream->key_offset = request.key_offset;
    qv::stream_init(stream.get());
    return stream;
  }

  // The codes that set-up raises about seeds and keys, in order.
  std::vector<uint32_t> validation_codes() const {
    std::vector<uint32_t> codes;
    for (uint32_t code : sink.codes())
      if (code >= kSeedIgnored && code <= kKeyTooLarge) codes.push_back(code);
    return codes;
  }
  std::vector<uint32_t> announcements() const {
    std::vector<uint32_t> codes;
    for (uint32_t code : sink.codes())
      if (code >= kAnnounce && code <= kAnnounceSeedKey) codes.push_back(code);
    return codes;
  }
  // Returns the first match, so a test that raises the same code twice has to clear the sink in
  // between or it reads the older text.
  std::u16string text_of(uint32_t code) const {
    for (const qvhost::Message& message : sink.messages())
      if (message.code == code) return message.text;
    return u"";
  }

  // Drawing moves the engine state on, so a second call continues where the first one stopped
  // instead of repeating it.
  static std::vector<double> draws(qv::RngStream* stream, int count) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
      out.push_back(stream->uniform(stream->engine_state));
    return out;
  }

  // Declared before the host, which receives its address and must be destroyed first.
  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
};

TEST_F(StreamSetup, FreshStreamGetsTheDefaultMethodQuietly) {
  // Removes the value forced by SetUp, so that this stream gets a real automatic seed.
  host.erase(u"qvbug.RNGSEED");
  Stream stream(new qv::RngStream{});
  EXPECT_EQ(qv::stream_init(stream.get()), 0);
  EXPECT_STREQ(stream->method->name, "MTHYBRID");
  // The stream points into itself: method refers to its own record and engine_state to its own
  // state area. A plain copy of the object would still point into the original.
  EXPECT_EQ(stream->method, &stream->method_record);
  EXPECT_EQ(stream->engine_state, stream->state_area);
  EXPECT_EQ(std::u16string(stream->method_label), u"MTHYBRID");
  EXPECT_EQ(stream->status, 0u);
  EXPECT_EQ(stream->ready, 1);
  EXPECT_EQ(stream->head_magic, qv::kStreamHeadMagic);
  EXPECT_EQ(stream->tail_magic, qv::kStreamTailMagic);
  // Set-up replaces the null request with the name held in the stream's own record.
  EXPECT_EQ(stream->method_request, stream->method_record.name);
  // An automatic 32-bit seed: between 1 and 2^31 - 2.
  EXPECT_GE(stream->seed, 1u);
  EXPECT_LE(stream->seed, 2147483646u);
  EXPECT_TRUE(sink.messages().empty());
  EXPECT_NE(stream->dist.rand_normal, nullptr);
  const double u = stream->uniform(stream->engine_state);
  EXPECT_GT(u, 0.0);
  EXPECT_LT(u, 1.0);
}

TEST_F(StreamSetup, AutomaticSeedFollowsTheSeedWidth) {
  // 2^32 has 32 low bits of zero. MT64 takes it whole, while the default MTHYBRID, with its 32-bit
  // seed, has to map it to another value. 12345 fits both widths and arrives unchanged.
  host.set_double(u"qvbug.RNGSEED", kTwoPow32);  // only the 64-bit automatic seed takes it
  host.set_text(u"OSENV.NYX_RNG_METHOD", u"MT64");
  EXPECT_EQ(make({})->seed, 4294967296u);
  host.erase(u"OSENV.NYX_RNG_METHOD");
  EXPECT_NE(make({})->seed, 4294967296u);
  host.set_double(u"qvbug.RNGSEED", 12345);
  EXPECT_EQ(make({})->seed, 12345u);
}

TEST_F(StreamSetup, NullStream) {
  // The two entry points report a null stream differently: stream_init with a plain 1,
  // stream_setup with a status code.
  EXPECT_EQ(qv::stream_init(nullptr), 1);
  EXPECT_EQ(qv::stream_setup(nullptr), 0x803fc002u);
}

struct ValidationCase {
  const char* label;
  const char* method;
  double seed_value;
  double key_value;
  uint64_t preset_seed;
  uint64_t preset_key;
  uint32_t status;
  // The expected messages in the order raised, not merely as a set.
  std::vector<uint32_t> codes;
  // A 0 here means that the seed is not compared, as in the row for 5e9, which expects the mapping
  // message without stating the mapped value.
  uint64_t seed;  // expected seed (777 is the forced automatic seed)
  uint64_t key;
};

// A bad seed or key does not stop set-up: the stream is ready in each row, and status and messages
// carry the complaint. When both are bad, as for RDRAND with seed 7 and key 5, both messages
// appear but the status stays that of the seed, which is checked first.
TEST_F(StreamSetup, ValidatesSeedAndKey) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ValidationCase cases[] = {
      {"mapped seed", "MTHYBRID", 1.5, 0, 0, 0, 0, {kSeedMapped}, 2147483647, 0},
      {"seed as given", "MTHYBRID", 12345, 0, 0, 0, 0, {}, 12345, 0},
      {"negative seed", "MTHYBRID", -5, 0, 0, 0, 0, {}, 777, 0},
      {"missing seed", "MTHYBRID", missing_value(), 0, 0, 0, 0, {}, 777, 0},
      {"NaN seed (mapped from its fraction bits)", "MTHYBRID", nan, 0, 0, 0, 0, {kSeedMapped}, 2147483647, 0},
      {"infinite seed (mapped to 1)",
       "MTHYBRID",
       std::numeric_limits<double>::infinity(),
       0,
       0,
       0,
       0,
       {kSeedMapped},
       1,
       0},
      {"preset seed", "MTHYBRID", 0, 0, 99, 0, 0, {}, 99, 0},
      {"seed beyond 2^32", "MTHYBRID", 5e9, 0, 0, 0, 0, {kSeedMapped}, 0, 0},
      {"64-bit seed as given", "MT64", 5e9, 0, 0, 0, 0, {}, 5000000000, 0},
      {"seed for unseeded", "RDRAND", 7, 0, 0, 0, kSeedNotTaken, {kSeedIgnored}, 0, 0},
      {"preset seed for unseeded", "RDRAND", 0, 0, 3, 0, kSeedNotTaken, {kSeedIgnored}, 3, 0},
      {"fractional key", "MTHYBRID", 0, 2.5, 0, 0, kKeyInvalid, {kKeyBad}, 777, 0},
      {"negative key", "MTHYBRID", 0, -1, 0, 0, kKeyInvalid, {kKeyBad}, 777, 0},
      {"NaN key", "MTHYBRID", 0, nan, 0, 0, kKeyInvalid, {kKeyBad}, 777, 0},
      {"key above max_key", "MTHYBRID", 0, kTwoPow32, 0, 0, kKeyInvalid, {kKeyBad}, 777, 0},
      {"key of 2^64", "MT64", 0, kTwoPow64, 0, 0, kKeyInvalid, {kKeyBad}, 777, 0},
      {"largest 32-bit key", "MTHYBRID", 0, 4294967295.0, 0, 0, 0, {}, 777, 4294967295u},
      {"large 64-bit key", "MT64", 0, 0x1p63, 0, 0, 0, {}, 777, uint64_t{1} << 63},
      {"missing key", "MTHYBRID", 0, missing_value(), 0, 7, 0, {}, 777, 7},
      {"preset key kept", "MTHYBRID", 0, 0, 0, 5, 0, {}, 777, 5},
      {"given key wins", "MTHYBRID", 0, 9, 0, 5, 0, {}, 777, 9},
      {"preset key above max_key",
       "MTHYBRID",
       0,
       0,
       0,
       uint64_t{1} << 40,
       kKeyInvalid,
       {kKeyTooLarge},
       777,
       uint64_t{1} << 40},
      {"key for unkeyed", "XOR64", 0, 5, 0, 0, kKeyNotTaken, {kKeyIgnored}, 777, 0},
      {"preset key for unkeyed", "XOR64", 0, 0, 0, 7, kKeyNotTaken, {kKeyIgnored}, 777, 7},
      {"packed narrow key too large", "SUBKEY32", 0, 1024, 0, 0, kKeyInvalid, {kKeyTooLarge}, 777, 1024},
      {"packed narrow key fits", "SUBKEY32", 0, 1023, 0, 0, 0, {}, 777, 1023},
      {"packed wide key too large", "SUBKEY64", 0, 1048576, 0, 0, kKeyInvalid, {kKeyTooLarge}, 777, 1048576},
      {"first status kept", "RDRAND", 7, 5, 0, 0, kSeedNotTaken, {kSeedIgnored, kKeyIgnored}, 0, 0},
  };
  show_everything();
  for (const ValidationCase& c : cases) {
    sink.clear();
    Stream stream = make({c.method, c.seed_value, c.key_value, c.preset_seed, c.preset_key});
    SCOPED_TRACE(c.label);
    EXPECT_STREQ(stream->method->name, c.method);
    EXPECT_EQ(stream->status, c.status);
    EXPECT_EQ(validation_codes(), c.codes);
    if (c.seed != 0) {
      EXPECT_EQ(stream->seed, c.seed);
    }
    // Checked for refused keys too. A double that fails the first test, such as 2.5 or -1, leaves
    // the key at 0, whereas a whole key that is too large for its packed field has already been
    // stored: SUBKEY32 keeps 1024 although its bound is 1023.
    EXPECT_EQ(stream->key, c.key);
    EXPECT_EQ(stream->ready, 1);
  }
}

TEST_F(StreamSetup, MessagesCarryTheCallersValues) {
  show_everything();
  // The returned stream is destroyed at the end of the statement; the message stays in the sink.
  // It has to show both the value passed, 1.5, and the seed used instead, 2147483647.
  make({"MTHYBRID", 1.5});
  const std::string mapped = qvhost::utf8(text_of(kSeedMapped));
  EXPECT_NE(mapped.find("1.5"), std::string::npos) << mapped;
  EXPECT_NE(mapped.find("2147483647"), std::string::npos) << mapped;
  EXPECT_NE(mapped.find("MTHYBRID"), std::string::npos) << mapped;
  make({"SUBKEY32", 0, 1024});
  const std::string packed = qvhost::utf8(text_of(kKeyTooLarge));
  EXPECT_NE(packed.find("1024"), std::string::npos) << packed;
  EXPECT_NE(packed.find("1023"), std::string::npos) << packed;
  EXPECT_NE(packed.find("SUBKEY32"), std::string::npos) << packed;
}

// The refused key still reaches the engine. 1024 << 21 is 0x80000000, and the offset 3 in the low
// bits makes 0x80000003, which the second stream is given directly through key32. Both streams
// have seed 777, so equal draws mean equal packing.
TEST_F(StreamSetup, PackedKeyLosesItsHighBitsInTheShift) {
  // SUBKEY32 takes the key offset packed below the key: key32(low 32 bits of key << 21 | offset).
  Stream too_large = make({"SUBKEY32", 0, 1024, 0, 0, 3});
  Stream same_packing = make({"SUBKEY32"});
  same_packing->method->key32(same_packing->engine_state, 0x80000003u);
  Stream other = make({"SUBKEY32", 0, 1, 0, 0, 3});
  EXPECT_EQ(draws(too_large.get(), 5), draws(same_packing.get(), 5));
  EXPECT_NE(draws(too_large.get(), 5), draws(other.get(), 5));
}

// All three streams share the forced seed and have no key. The pair without an offset shows that
// set-up repeats, so the change in the third comes from the offset of 1.
TEST_F(StreamSetup, KeyOffsetSeparatesStreams) {
  for (const char* method : {"MTHYBRID", "FRY4X64", "MT64", "SUBKEY64"}) {
    Stream base = make({method});
    Stream same = make({method});
    Stream offset = make({method, 0, 0, 0, 0, 1});
    SCOPED_TRACE(method);
    const std::vector<double> expected = draws(base.get(), 4);
    EXPECT_EQ(draws(same.get(), 4), expected);
    EXPECT_NE(draws(offset.get(), 4), expected);
  }
}

TEST_F(StreamSetup, NamedMethodIsAnnouncedOnce) {
  show_everything();
  Stream stream = make({"MT64", 5});
  EXPECT_EQ(announcements(), std::vector<uint32_t>{kAnnounceSeed});
  const std::string text = qvhost::utf8(text_of(kAnnounceSeed));
  EXPECT_NE(text.find("64-bit Mersenne Twister"), std::string::npos) << text;
  EXPECT_NE(text.find('5'), std::string::npos) << text;
  // Setting the same stream up again must not announce it again; the sink is not cleared here, so
  // a second announcement would make the list longer.
  qv::stream_setup(stream.get());
  EXPECT_EQ(announcements(), std::vector<uint32_t>{kAnnounceSeed});

  sink.clear();
  make({"MTHYBRID", 5, 3});
  EXPECT_EQ(announcements(), std::vector<uint32_t>{kAnnounceSeedKey});
  sink.clear();
  make({"RDRAND"});
  EXPECT_EQ(announcements(), std::vector<uint32_t>{kAnnounce});
  sink.clear();
  make({});  // the default method is not announced
  EXPECT_TRUE(announcements().empty());
}

TEST_F(StreamSetup, SetupAgainRestartsTheSequenceWithTheSameMethod) {
  Stream stream = make({"XOR128", 42});
  const std::vector<double> first = draws(stream.get(), 6);
  // Marks two cached fields that a new set-up has to clear, and beta_a, which it has to leave
  // alone.
  stream->gamma_shape = 3;
  stream->normal_cached = 1;
  stream->beta_a = 2;
  host.set_text(u"OSENV.NYX_RNG_METHOD", u"MT64");  // not consulted again
  // The seed is not given again: set-up reuses the 42 held by the stream, so the first six draws
  // come back.
  EXPECT_EQ(qv::stream_setup(stream.get()), 0u);
  EXPECT_STREQ(stream->method->name, "XOR128");
  EXPECT_EQ(draws(stream.get(), 6), first);
  uint64_t bits;
  // The reset value is defined as a bit pattern, so the bits are compared instead of the doubles;
  // a NaN, for one, would not even equal itself.
  std::memcpy(&bits, &stream->gamma_shape, sizeof bits);
  EXPECT_EQ(bits, qv::kCacheResetBits);
  EXPECT_EQ(stream->normal_cached, 0);
  EXPECT_EQ(stream->beta_a, 2);
}

TEST_F(StreamSetup, UnusableMethodFallsBackWithItsStatus) {
  Stream stream = make({"NOSUCH"});
  EXPECT_STREQ(stream->method->name, "MTHYBRID");
  EXPECT_EQ(stream->status, 0x8c7fe80bu);
  EXPECT_EQ(stream->ready, 1);

  const std::u16string wide = u"  pcg32i ";
  // Built by hand because Request holds 8-bit names. method_request is a bare pointer, so the text
  // must live until stream_init has read it, and the flag has to be set before the call. Blanks
  // and case are dealt with as for 8-bit names.
  Stream wide_request(new qv::RngStream{});
  wide_request->method_request = wide.c_str();
  wide_request->stream_flags = qv::kStreamRequestWide;
  qv::stream_init(wide_request.get());
  EXPECT_STREQ(wide_request->method->name, "PCG32I");
  EXPECT_EQ(wide_request->status, 0u);
}

}  // namespace

namespace {

// The module's own path keeps its rules, with three repairs: a key offset beyond a 32-bit key-offset slot
// is refused and ignored instead of cut to 32 bits; an invalid key's message names the bound that the
// stream applies; a forced seed that had to be mapped names the method whose seed it became.
TEST_F(StreamSetup, OffsetsBeyondTheSlotKeyBoundsAndForcedSeedLabels) {
  show_everything();
  for (const char* method : {"MT32", "MT1998", "MTHYBRID", "FRY2X32"}) {
    SCOPED_TRACE(method);
    sink.clear();
    // 2^32 cut to 32 bits would be 0 and give the same draws as no offset at all, so equal draws
    // alone prove nothing; the status and the message are what show the refusal.
    Stream beyond = make({.method = method, .seed = 5, .key_offset = uint64_t{1} << 32});
    EXPECT_EQ(beyond->status, kKeyInvalid);
    EXPECT_EQ(validation_codes(), std::vector<uint32_t>{kKeyTooLarge});
    Stream zero = make({.method = method, .seed = 5});
    EXPECT_EQ(draws(beyond.get(), 8), draws(zero.get(), 8));
  }
  sink.clear();
  // 2.5 fails because it is not whole, yet the message has to give the bound of the packed key,
  // 2^20 - 1 = 1048575, and not the full 64-bit range.
  Stream fractional = make({.method = "PCG64I", .key_value = 2.5, .seed = 5});
  EXPECT_NE(text_of(kKeyBad).find(u"from 0 to 1048575 for method PCG64I"), std::u16string::npos);

  host.set_double(u"qvbug.RNGSEED", 0.5);  // no whole number: mapped, with a warning
  sink.clear();
  // 0.5 truncates to 0, which is no usable seed, so the forced value goes through the mapping. The
  // warning must name MT64, the method that receives the result.
  Stream forced = make({.method = "MT64"});
  EXPECT_NE(text_of(kSeedMapped).find(u"as method MT64 needs"), std::u16string::npos);
}

}  // namespace
