// Copies, saved states, discard, comparison and seek of qvalea::Stream.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qvalea/stream.hpp"

namespace {

// Every reproducible engine by its own name, from the method list (the hardware engine has no state
// to copy or save).
std::vector<std::string> reproducible_methods() {
  std::vector<std::string> names;
  for (const qvalea::MethodInfo& info : qvalea::methods())
    if (info.name == info.engine && !info.needs_hardware) names.push_back(info.name);
  return names;
}
const std::vector<std::string> kMethods = reproducible_methods();

bool is_native64(const qvalea::Stream& s) {
  return s.native_bits() == 64;
}

uint64_t native(qvalea::Stream& s) {
  return is_native64(s) ? s.next64() : s.next32();
}

// A stream part-way through: raw words, a normal pair with its spare left over, a gamma set-up.
qvalea::Stream used_stream(const std::string& method) {
  bool keyed = false;
  for (const qvalea::MethodInfo& info : qvalea::methods())
    keyed = keyed || (info.name == method && info.max_key > 0);
  qvalea::Stream s(method, 20260101, keyed ? std::optional<qvalea::Number>(3) : std::nullopt);
  for (int i = 0; i < 7; ++i)
    s.next64();
  s.normal();
  s.gamma(2.5);
  return s;
}

// The next outputs of every kind, for comparing two streams.
std::vector<double> outputs(qvalea::Stream& s) {
  std::vector<double> values;
  values.push_back(s.normal());  // the spare
  for (int i = 0; i < 20; ++i)
    values.push_back(static_cast<double>(s.next32()));
  values.push_back(s.gamma(2.5));
  values.push_back(s.poisson(30));
  values.push_back(s.uniform());
  return values;
}

TEST(StreamState, CopiesContinueAlikeAndIndependently) {
  for (const std::string& method : kMethods) {
    SCOPED_TRACE(method);
    qvalea::Stream original = used_stream(method);
    qvalea::Stream copy(original);
    EXPECT_TRUE(copy == original);
    const std::vector<double> from_copy = outputs(copy);
    EXPECT_FALSE(copy == original);
    EXPECT_EQ(outputs(original), from_copy);
    qvalea::Stream assigned("XOR64", 1);
    assigned = original;
    EXPECT_TRUE(assigned == original);
    EXPECT_EQ(assigned.method_name(), original.method_name());
  }
}

TEST(StreamState, SaveAndRestoreRoundTrip) {
  for (const std::string& method : kMethods) {
    SCOPED_TRACE(method);
    qvalea::Stream original = used_stream(method);
    const std::vector<std::byte> bytes = original.save();
    qvalea::Stream restored = qvalea::Stream::restore(bytes);
    EXPECT_TRUE(restored == original);
    EXPECT_EQ(restored.method_name(), original.method_name());
    EXPECT_EQ(restored.seed(), original.seed());
    EXPECT_EQ(restored.key(), original.key());
    EXPECT_EQ(restored.save(), bytes);
    EXPECT_EQ(outputs(restored), outputs(original));
    restored.restart();
    original.restart();
    EXPECT_EQ(outputs(restored), outputs(original));
  }
}

TEST(StreamState, RestoreRefusesBytesThatAreNoSavedStream) {
  const std::vector<std::byte> good = used_stream("FRY4X64").save();
  auto with = [&](size_t at, std::byte value) {
    std::vector<std::byte> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // A well-formed save of a method this build does not know, checksum and all.
  std::vector<std::byte> foreign_method = good;
  const char foreign_name[16] = "NOSUCHENGINE";
  for (size_t i = 0; i < 16; ++i)
    foreign_method[16 + i] = static_cast<std::byte>(foreign_name[i]);
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i + 8 < foreign_method.size(); ++i)
    hash = (hash ^ static_cast<uint64_t>(foreign_method[i])) * 0x100000001b3ULL;
  for (size_t i = 0; i < 8; ++i)
    foreign_method[foreign_method.size() - 8 + i] = static_cast<std::byte>(hash >> (8 * i));
  std::vector<std::vector<std::byte>> bad = {
      {},
      std::vector<std::byte>(good.begin(), good.begin() + 20),
      std::vector<std::byte>(good.begin(), good.end() - 1),
      with(0, std::byte{'Q'}),                               // magic
      with(8, std::byte{2}),                                 // version
      with(40, good[40] ^ std::byte{1}),                     // a state byte
      with(good.size() - 1, good.back() ^ std::byte{0x80}),  // checksum
      std::vector<std::byte>(good.size(), std::byte{0x5a}),
  };
  std::vector<std::byte> padded = good;
  padded.push_back(std::byte{0});
  bad.push_back(padded);
  bad.push_back(foreign_method);
  for (size_t i = 0; i < bad.size(); ++i) {
    try {
      qvalea::Stream::restore(bad[i]);
      ADD_FAILURE() << "case " << i << " was restored";
    } catch (const qvalea::Error& error) {
      EXPECT_EQ(error.code(), qvalea::status::state_invalid) << "case " << i;
    }
  }
}

// discard(n) leaves the stream where n native draws leave it, for jumping and stepping engines alike.
TEST(StreamState, DiscardEqualsDrawing) {
  for (const std::string& method : kMethods) {
    SCOPED_TRACE(method);
    for (uint64_t n : {0, 1, 2, 3, 5, 8, 1000}) {
      qvalea::Stream drawn = used_stream(method);
      qvalea::Stream skipped(drawn);
      for (uint64_t i = 0; i < n; ++i)
        native(drawn);
      skipped.discard(n);
      EXPECT_TRUE(skipped == drawn) << n;
      EXPECT_EQ(native(skipped), native(drawn)) << n;
    }
  }
}

TEST(StreamState, PcgDiscardJumpsFar) {
  // 2^40 steps at once equal 2^20 discards of 2^20.
  for (const char* method : {"PCG64I", "PCG32I", "FRY2X64", "FRY2X32", "FRY4X64"}) {
    SCOPED_TRACE(method);
    qvalea::Stream once(method, 5), stepwise(method, 5);
    once.discard(uint64_t{1} << 40);
    for (int i = 0; i < (1 << 20); ++i)
      stepwise.discard(uint64_t{1} << 20);
    EXPECT_TRUE(once == stepwise);
    EXPECT_EQ(once.next64(), stepwise.next64());
  }
}

// After seek(p) the next native word is the p-th the stream gave since seeding, whatever was drawn
// before, and with a key and key offset.
TEST(StreamState, SeekCountsNativeWordsFromSeeding) {
  for (const char* method : {"FRY2X64", "FRY2X32", "FRY4X64"}) {
    SCOPED_TRACE(method);
    qvalea::Stream reference(qvalea::StreamOptions{method, 99, 4, /*key_offset=*/6});
    std::vector<uint64_t> words;
    for (int i = 0; i < 24; ++i)
      words.push_back(native(reference));
    qvalea::Stream s(qvalea::StreamOptions{method, 99, 4, 6});
    for (uint64_t p : {0, 1, 2, 3, 4, 5, 6, 7, 8, 19, 23, 0, 4}) {
      native(s);
      ASSERT_TRUE(s.seek(p));
      EXPECT_EQ(native(s), words[p]) << "seek " << p;
    }
    // Far positions agree with discard from a fresh stream.
    for (uint64_t p : {uint64_t{1} << 33, (uint64_t{1} << 63) + 5, ~uint64_t{0}}) {
      qvalea::Stream fresh(qvalea::StreamOptions{method, 99, 4, 6});
      fresh.discard(p);
      ASSERT_TRUE(s.seek(p));
      EXPECT_TRUE(s == fresh) << p;
    }
    // A restored stream seeks from the same origin.
    qvalea::Stream restored = qvalea::Stream::restore(s.save());
    ASSERT_TRUE(restored.seek(3));
    EXPECT_EQ(native(restored), words[3]);
  }
  qvalea::Stream mt("MT64", 1);
  EXPECT_FALSE(mt.seek(0));
  qvalea::Stream pcg("PCG64I", 1);
  EXPECT_FALSE(pcg.seek(0));
}

TEST(StreamState, EqualityLooksAtMethodSeedKeyAndPosition) {
  EXPECT_TRUE(qvalea::Stream("FRY4X64", 1, 2) == qvalea::Stream("FRY4X64", 1.0, 2.0));
  EXPECT_FALSE(qvalea::Stream("FRY4X64", 1, 2) == qvalea::Stream("FRY4X64", 1, 3));
  EXPECT_FALSE(qvalea::Stream("FRY4X64", 1) == qvalea::Stream("FRY4X64", 2));
  EXPECT_FALSE(qvalea::Stream("MT32", 5) == qvalea::Stream("MT1998", 5));
  qvalea::Stream a("PCG64I", 8), b("PCG64I", 8);
  a.next64();
  EXPECT_FALSE(a == b);
  b.next64();
  EXPECT_TRUE(a == b);
  a.normal();
  b.normal();
  EXPECT_TRUE(a == b);
  b.normal();  // takes the spare
  EXPECT_FALSE(a == b);
}

}  // namespace
