// Copies, saved states, discard, comparison and seek of qvalea::Stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qvalea/state.hpp"
#include "qvalea/stream.hpp"
#include "support/engine_names.h"
#include "support/text_round_trip.h"

namespace {

using qvtest::reproducible_engines;

const std::vector<std::string> kMethods = reproducible_engines();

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

TEST(StreamState, MovedFromStreamsTakeAssignment) {
  qvalea::Stream original = used_stream("FRY4X64");
  const qvalea::Stream expected = original;
  qvalea::Stream moved(std::move(original));
  EXPECT_TRUE(moved == expected);
  original = expected;  // a moved-from stream takes a copy ...
  EXPECT_TRUE(original == expected);
  qvalea::Stream again = std::move(original);
  original = qvalea::Stream("MT64", 5);  // ... or another stream moved in
  EXPECT_EQ(original.next64(), qvalea::Stream("MT64", 5).next64());
  EXPECT_EQ(outputs(again), outputs(moved));
}

TEST(StreamState, SaveAndRestoreRoundTrip) {
  for (const std::string& method : kMethods) {
    SCOPED_TRACE(method);
    qvalea::Stream original = used_stream(method);
    const std::vector<std::byte> bytes = original.save();
    qvalea::Stream restored = qvalea::Stream::restore(bytes);
    EXPECT_TRUE(restored == original);
    EXPECT_EQ(restored.method_name(), original.method_name());
    EXPECT_EQ(restored.initial_seed(), original.initial_seed());
    EXPECT_EQ(restored.key(), original.key());
    EXPECT_EQ(restored.save(), bytes);
    EXPECT_EQ(outputs(restored), outputs(original));
    restored.restart();
    original.restart();
    EXPECT_EQ(outputs(restored), outputs(original));
  }
}

// The seed 0 given as it is survives saving, copying as text and restarting: the restored stream
// starts again from the seed 0, not from an automatic seed.
TEST(StreamState, SeedZeroStreamsRoundTrip) {
  for (const std::string& method : kMethods) {
    SCOPED_TRACE(method);
    qvalea::Stream original = [&] {
      try {
        return qvalea::Stream(method, 0);
      } catch (const qvalea::Error&) {
        return qvalea::Stream(method, 1);  // an engine the seed 0 would leave stuck
      }
    }();
    if (original.initial_seed() != 0) continue;
    const std::vector<double> first = outputs(original);
    qvalea::Stream restored = qvalea::Stream::restore(original.save());
    EXPECT_TRUE(restored == original);
    qvalea::Stream read("XOR64", 1);
    EXPECT_TRUE(qvtest::read_back_as_text(original, read));
    EXPECT_TRUE(read == original);
    restored.restart();
    EXPECT_EQ(restored.initial_seed(), 0u);
    EXPECT_EQ(outputs(restored), first);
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
      with(8, std::byte{3}),                                 // version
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

// skip_native(n) leaves the stream where n native draws leave it, for jumping and stepping engines alike.
TEST(StreamState, SkipNativeEqualsDrawing) {
  for (const std::string& method : kMethods) {
    SCOPED_TRACE(method);
    for (uint64_t n : {0, 1, 2, 3, 5, 8, 1000}) {
      qvalea::Stream drawn = used_stream(method);
      qvalea::Stream skipped(drawn);
      for (uint64_t i = 0; i < n; ++i)
        native(drawn);
      skipped.skip_native(n);
      EXPECT_TRUE(skipped == drawn) << n;
      EXPECT_EQ(native(skipped), native(drawn)) << n;
    }
  }
}

TEST(StreamState, PcgAndThreefrySkipsJumpFar) {
  // 2^40 steps at once equal 2^20 skips of 2^20.
  for (const char* method : {"PCG64I", "PCG32I", "FRY2X64", "FRY2X32", "FRY4X64"}) {
    SCOPED_TRACE(method);
    qvalea::Stream once(method, 5), stepwise(method, 5);
    once.skip_native(uint64_t{1} << 40);
    for (int i = 0; i < (1 << 20); ++i)
      stepwise.skip_native(uint64_t{1} << 20);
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
    // Far positions agree with skip_native from a fresh stream.
    for (uint64_t p : {uint64_t{1} << 33, (uint64_t{1} << 63) + 5, ~uint64_t{0}}) {
      qvalea::Stream fresh(qvalea::StreamOptions{method, 99, 4, 6});
      fresh.skip_native(p);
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

// ---- Engine state by field, and states from outside ----------------------------------------------------

// The saved bytes with a new checksum, as anyone can compute it: the checksum detects corruption only.
void reseal(std::vector<std::byte>& bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i + 8 < bytes.size(); ++i)
    hash = (hash ^ static_cast<uint64_t>(bytes[i])) * 0x100000001b3ULL;
  for (size_t i = 0; i < 8; ++i)
    bytes[bytes.size() - 8 + i] = static_cast<std::byte>(hash >> (8 * i));
}

uint32_t u32_at(const std::vector<std::byte>& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// Where the engine state lies in saved bytes: its size and bytes, then the origin's size and bytes (none,
// or as many as the state's), the digest of the first state and the checksum.
size_t state_area_offset(const std::vector<std::byte>& bytes) {
  for (size_t size = 1; size + 40 < bytes.size(); ++size) {
    for (size_t origin : {size_t{0}, size}) {
      const size_t origin_size_at = bytes.size() - 16 - origin - 4;
      if (origin_size_at < size + 4 || u32_at(bytes, origin_size_at) != origin) continue;
      if (u32_at(bytes, origin_size_at - size - 4) == size) return origin_size_at - size;
    }
  }
  ADD_FAILURE() << "no state found";
  return 0;
}

// Writes value as element `element` of the named field into saved bytes, by the stream's own layout.
void forge_field(std::vector<std::byte>& bytes, const qvalea::Stream& stream, const std::string& name,
                 size_t element, uint64_t value) {
  size_t offset = 0;  // fields lie in order, each at the natural alignment of its elements
  for (const qvalea::StateField& field : qvalea::state_fields(stream)) {
    const size_t width = static_cast<size_t>(field.bits / 8);
    offset = (offset + width - 1) / width * width;
    if (field.name == name) {
      for (size_t i = 0; i < width; ++i)
        bytes[state_area_offset(bytes) + offset + element * width + i] =
            static_cast<std::byte>(value >> (8 * i));
      reseal(bytes);
      return;
    }
    offset += width * field.values.size();
  }
  ADD_FAILURE() << "no field " << name;
}

// A stream built from another's fields continues exactly as it; the layout names the same fields.
TEST(StreamStateFields, FieldsRebuildTheStream) {
  for (const std::string& method : kMethods) {
    SCOPED_TRACE(method);
    qvalea::Stream original = used_stream(method);
    const std::vector<qvalea::StateField> fields = qvalea::state_fields(original);
    ASSERT_FALSE(fields.empty());
    const std::vector<qvalea::StateField> layout = qvalea::state_layout(method);
    ASSERT_EQ(layout.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(layout[i].name, fields[i].name);
      EXPECT_EQ(layout[i].values.size(), fields[i].values.size());
    }
    qvalea::Stream rebuilt = qvalea::stream_from_state(method, fields);
    for (int i = 0; i < 700; ++i)
      ASSERT_EQ(rebuilt.next64(), original.next64()) << "draw " << i;
  }
  EXPECT_EQ(qvalea::state_layout("XOR1024")[1].name, "p");
}

struct ForgedField {
  const char* method;
  const char* field;
  size_t element;
  uint64_t value;
  const char* named;  // what the message names
};

// States no step of the engine reaches: indices out of range (the red team's forged saves) and fixed
// points the engine never leaves. Refused by restore() and by stream_from_state().
constexpr ForgedField kForged[] = {
    {"XOR1024", "p", 0, 0x7fffffff, "p is outside 0..15"},
    {"XOR1024", "p", 0, 16, "p is outside"},
    {"XOR4096", "p", 0, 64, "p is outside 0..63"},
    {"XOR4096", "p", 0, 0xffffffff, "p is outside"},
    {"XORGENS", "i", 0, 0x7fffffff, "i is outside 0..63"},
    {"FRY2X64", "output_index", 0, 2, "output_index"},
    {"FRY2X32", "output_index", 0, 0x7fffffff, "output_index"},
    {"FRY4X64", "output_index", 0, 4, "output_index"},
    {"FRY4X64", "output_index", 0, ~uint64_t{0}, "output_index"},
    {"MT32", "index", 0, 625, "index is outside 0..624"},
    {"MT1998", "index", 0, 0x80000000, "index"},
    {"MT64", "index", 0, 313, "index is outside 0..312"},
    {"PCG64I", "increment", 0, 0, "increment"},
    {"PCG32I", "increment", 0, 2, "increment"},
    {"RANUNI", "x", 0, 0, "x is a multiple of 2^31 - 1"},
    {"RANUNI", "x", 0, 0x7fffffff, "x is a multiple of 2^31 - 1"},
    {"RANUNI", "x", 0, 0x80000000, "x is above 2^31 - 2"},
    {"RANUNI", "x", 0, 0xfffffffe, "x is a multiple of 2^31 - 1"},
};

TEST(StreamStateFields, StatesNoStepReachesAreRefused) {
  for (const ForgedField& forged : kForged) {
    SCOPED_TRACE(std::string(forged.method) + " " + forged.field + " = " + std::to_string(forged.value));
    const qvalea::Stream stream = used_stream(forged.method);
    std::vector<std::byte> bytes = stream.save();
    forge_field(bytes, stream, forged.field, forged.element, forged.value);
    try {
      qvalea::Stream::restore(bytes);
      ADD_FAILURE() << "restored";
    } catch (const qvalea::Error& error) {
      EXPECT_EQ(error.code(), qvalea::status::state_invalid);
      EXPECT_NE(std::string(error.what()).find(forged.named), std::string::npos) << error.what();
    }
    std::vector<qvalea::StateField> fields = qvalea::state_fields(stream);
    for (qvalea::StateField& field : fields)
      if (field.name == forged.field)
        field.values[forged.element] = forged.value & (field.bits == 32 ? 0xffffffffULL : ~0ULL);
    EXPECT_THROW(qvalea::stream_from_state(forged.method, fields), qvalea::Error);
  }
}

// All-zero states of the engines for which zero is a fixed point, and a state of one engine labelled
// as another.
TEST(StreamStateFields, FixedPointsAndRelabelledStatesAreRefused) {
  for (const char* method : {"XOR64", "XOR128", "XOR1024", "XOR4096", "XORGENS", "MH3", "PCG64I", "PCG32I"}) {
    SCOPED_TRACE(method);
    std::vector<qvalea::StateField> fields = qvalea::state_layout(method);
    for (qvalea::StateField& field : fields)
      if (field.name == "w" && field.values.size() == 1) field.values[0] = 1;  // XORGENS' Weyl word alone
    try {
      qvalea::stream_from_state(method, fields);
      ADD_FAILURE() << "accepted";
    } catch (const qvalea::Error& error) {
      EXPECT_EQ(error.code(), qvalea::status::state_invalid);
    }
  }
  for (const char* label : {"XOR1024", "FRY4X64", "XOR64"}) {
    SCOPED_TRACE(label);
    std::vector<std::byte> bytes = used_stream("MT64").save();
    for (size_t i = 0; i < 16; ++i)
      bytes[16 + i] = static_cast<std::byte>(i < std::string(label).size() ? label[i] : 0);
    reseal(bytes);
    EXPECT_THROW(qvalea::Stream::restore(bytes), qvalea::Error);
  }
}

// Fields must match the layout exactly: names, widths, counts, 32-bit values.
TEST(StreamStateFields, FieldsOutsideTheLayoutAreRefused) {
  const std::vector<qvalea::StateField> good = qvalea::state_fields(used_stream("XOR1024"));
  auto changed = [&](auto change) {
    std::vector<qvalea::StateField> fields = good;
    change(fields);
    return fields;
  };
  const std::vector<std::vector<qvalea::StateField>> bad = {
      changed([](auto& f) { f.pop_back(); }),
      changed([](auto& f) { f.push_back(f[1]); }),
      changed([](auto& f) {
        f.push_back({"q", 32, {0}});
      }),
      changed([](auto& f) { f[0].values.pop_back(); }),
      changed([](auto& f) { f[1].bits = 64; }),
      changed([](auto& f) { f[1].values[0] = uint64_t{1} << 32; }),
  };
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_THROW(qvalea::stream_from_state("XOR1024", bad[i]), qvalea::Error) << "case " << i;
  EXPECT_NO_THROW(qvalea::stream_from_state("XOR1024", good));
  EXPECT_THROW(qvalea::state_layout("NOSUCHENGINE"), qvalea::Error);
}

// A save whose seek origin was forged onto an engine that cannot seek is refused; seek() that cannot
// seek leaves the stream as it was.
TEST(StreamStateFields, ForgedOriginsAreRefusedAndFailedSeeksChangeNothing) {
  // MT64's save with its own state written again as a seek origin, digest and all.
  const std::vector<std::byte> bytes = used_stream("MT64").save();
  const size_t at = state_area_offset(bytes);
  const uint32_t size = u32_at(bytes, at - 4);
  std::vector<std::byte> forged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  for (size_t i = 0; i < 4; ++i)
    forged.push_back(static_cast<std::byte>(size >> (8 * i)));
  forged.insert(forged.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  forged.insert(forged.end(), bytes.end() - 16, bytes.end());
  const uint32_t payload = static_cast<uint32_t>(forged.size() - 32 - 8);
  for (size_t i = 0; i < 4; ++i)
    forged[12 + i] = static_cast<std::byte>(payload >> (8 * i));
  reseal(forged);
  try {
    qvalea::Stream::restore(forged);
    ADD_FAILURE() << "an origin on an engine that cannot seek was taken";
  } catch (const qvalea::Error& error) {
    EXPECT_NE(std::string(error.what()).find("bad seek origin"), std::string::npos) << error.what();
  }

  for (const char* method : {"MT64", "XOR1024", "PCG64I"}) {
    qvalea::Stream stream = used_stream(method);
    const qvalea::Stream before = stream;
    EXPECT_FALSE(stream.seek(0)) << method;
    EXPECT_TRUE(stream == before) << method;
  }
}

// Where a byte pattern lies in saved bytes (it must lie there once).
size_t find_once(const std::vector<std::byte>& bytes, const std::vector<std::byte>& pattern) {
  size_t found = bytes.size();
  for (size_t at = 0; at + pattern.size() <= bytes.size(); ++at) {
    if (!std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
      continue;
    EXPECT_EQ(found, bytes.size()) << "pattern found twice";
    found = at;
  }
  EXPECT_LT(found, bytes.size()) << "pattern not found";
  return found;
}

template <class T>
std::vector<std::byte> bytes_of(T value) {
  std::vector<std::byte> out(sizeof value);
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

template <class T>
void overwrite(std::vector<std::byte>& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
  reseal(bytes);
}

// Sampler caches from saved bytes must be what the sampler's own set-up gives: a forged gamma whole part
// would draw 2^31 uniforms a variate, a forged Poisson term would keep the search from the mode going.
TEST(StreamStateFields, ForgedSamplerCachesAreRefused) {
  // The caches' places, from saves whose values are easy to find.
  qvalea::Stream marked("MT64", 5);
  marked.gamma(123456789.5);  // whole part 123456789
  marked.poisson(30.5);       // mode 30
  const std::vector<std::byte> marked_bytes = marked.save();
  const size_t whole_at = find_once(marked_bytes, bytes_of<int32_t>(123456789));
  const size_t mode_at = find_once(marked_bytes, bytes_of(30.0));
  const size_t mode_pmf_at = mode_at - 8;

  qvalea::Stream used("MT64", 5);
  used.gamma(1.0);  // whole part 1: one uniform besides the fraction's variate
  used.poisson(30.5);
  const std::vector<std::byte> good = used.save();
  EXPECT_NO_THROW(qvalea::Stream::restore(good));

  std::vector<std::byte> whole = good;
  overwrite(whole, whole_at, int32_t{0x7fffffff});
  std::vector<std::byte> pmf = good;
  overwrite(pmf, mode_pmf_at, std::nan(""));
  for (const std::vector<std::byte>* bad : {&whole, &pmf}) {
    try {
      qvalea::Stream::restore(*bad);
      ADD_FAILURE() << "restored";
    } catch (const qvalea::Error& error) {
      EXPECT_EQ(error.code(), qvalea::status::state_invalid);
      EXPECT_NE(std::string(error.what()).find("cache"), std::string::npos) << error.what();
    }
  }
}

}  // namespace

// ---- What a restore refuses: the stream's own fields, states no draw leaves, other engines' saves ----

// The stream's own fields in saved bytes: after the 32-byte header, the method's status and the mode.
constexpr size_t kModeAt = 36;
constexpr size_t kSeedAt = 37;
constexpr size_t kKeyAt = 45;
constexpr size_t kKeyOffsetAt = 53;
constexpr size_t kFlagsAt = 61;
constexpr size_t kStatusAt = 69;
constexpr size_t kSeedValueAt = 73;
constexpr uint64_t kSeedZeroFlag = 0x8;

uint64_t u64_at(const std::vector<std::byte>& bytes, size_t at) {
  uint64_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

struct ForgedRecord {
  const char* method;
  bool lenient;
  size_t at;
  uint64_t value;  // 8 bytes at `at` (4 for the status, 1 for the mode)
  const char* named;
};

const uint64_t kNan = std::bit_cast<uint64_t>(std::nan(""));
const uint64_t kInfinity = std::bit_cast<uint64_t>(HUGE_VAL);
const uint64_t kMinusOneAndAHalf = std::bit_cast<uint64_t>(-1.5);

// Fields that no set-up in the stream's mode leaves, or that would restart it otherwise than it began.
const ForgedRecord kForgedRecords[] = {
    {"MT32", false, kSeedAt, 0, "seed: 0 without the seed-zero flag"},
    {"MT32", false, kSeedValueAt, kMinusOneAndAHalf, "seed: a strict stream"},
    {"MT32", false, kSeedAt, uint64_t{1} << 40, "seed: above"},
    {"MT32", false, kSeedAt, (uint64_t{1} << 32) + 5, "seed: above"},
    {"MT64", false, kSeedValueAt, kNan, "seed: a strict stream"},
    {"MT64", false, kSeedValueAt, kInfinity, "seed: a strict stream"},
    {"MT64", false, kSeedAt, 8, "first state"},  // a seed in range, but not the one the stream began with
    {"MT64", true, kSeedValueAt, kMinusOneAndAHalf, "automatic seed at every restart"},
    {"MT64", true, kSeedValueAt, kNan, "seed: not the one set-up takes"},
    {"PCG32I", false, kKeyAt, 1024, "key: above"},
    {"XOR64", false, kKeyAt, 1, "key: the method takes none"},
    {"SUBKEY32", false, kKeyOffsetAt, uint64_t{1} << 21, "key offset: above"},
    {"MT1998", false, kKeyOffsetAt, uint64_t{1} << 32, "key offset: above"},
    {"MT64", false, kStatusAt, 0x8c7fe810, "status: a strict stream"},
    {"PCG64I", true, kStatusAt, 0x8c7fe810, "status: not the one set-up reports"},
    {"MT64", false, kModeAt, 2, "neither strict nor lenient"},
};

qvalea::Stream stream_in_mode(const std::string& method, bool lenient, uint64_t seed) {
  return qvalea::Stream(qvalea::StreamOptions{method, qvalea::Number(seed), {}, 0, lenient});
}

void expect_refused(const std::vector<std::byte>& bytes, const std::string& named) {
  try {
    qvalea::Stream::restore(bytes);
    ADD_FAILURE() << "restored";
  } catch (const qvalea::Error& error) {
    EXPECT_EQ(error.code(), qvalea::status::state_invalid);
    EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
  }
}

TEST(SavedStreamFields, FieldsNoSetUpLeavesAreRefusedByName) {
  for (const ForgedRecord& forged : kForgedRecords) {
    SCOPED_TRACE(std::string(forged.method) + (forged.lenient ? " lenient" : " strict") + " at " +
                 std::to_string(forged.at));
    qvalea::Stream stream = stream_in_mode(forged.method, forged.lenient, 7);
    stream.next64();
    std::vector<std::byte> bytes = stream.save();
    EXPECT_NO_THROW(qvalea::Stream::restore(bytes));
    const size_t width = forged.at == kModeAt ? 1 : forged.at == kStatusAt ? 4 : 8;
    for (size_t i = 0; i < width; ++i)
      bytes[forged.at + i] = static_cast<std::byte>(forged.value >> (8 * i));
    reseal(bytes);
    expect_refused(bytes, forged.named);
  }
}

// The seed 0 given as it is, flag and all, on the engines it would leave stuck: Stream(m, 0) refuses it,
// and so does a restore of a save whose seed was set to 0.
TEST(SavedStreamFields, TheSeedZeroOfAStuckEngineIsRefused) {
  for (const char* method : {"SUBKEY32", "SUBKEY64", "RANUNI"}) {
    SCOPED_TRACE(method);
    EXPECT_THROW(qvalea::Stream(method, 0), qvalea::Error);
    std::vector<std::byte> bytes = qvalea::Stream(method, 5).save();
    const uint64_t flags = u64_at(bytes, kFlagsAt) | kSeedZeroFlag;
    for (size_t i = 0; i < 8; ++i) {
      bytes[kSeedAt + i] = std::byte{0};
      bytes[kFlagsAt + i] = static_cast<std::byte>(flags >> (8 * i));
    }
    reseal(bytes);
    expect_refused(bytes, "0 leaves the method in a state it never leaves");
  }
}

// A restored stream keeps its mode and restarts to its first words: a lenient stream's mapped seed
// and its reported key, a strict stream's automatic seed, RANUNI's seed word above 2^31 - 2.
TEST(SavedStreamFields, RestoredStreamsRestartAsTheyBegan) {
  const std::vector<qvalea::StreamOptions> cases = {
      {"MT64", qvalea::Number(std::nan("")), {}, 0, true},
      {"PCG32I", qvalea::Number(5), qvalea::Number(5000), 0, true},
      {"SUBKEY32", qvalea::Number(5), qvalea::Number(3), uint64_t{1} << 30, true},
      {"MT32", {}, {}, 0, false},
      {"RANUNI", qvalea::Number(3000000000u), {}, 0, false},
      {"NOSUCHMETHOD", qvalea::Number(5), {}, 0, true},  // MTHYBRID, with the fallback's status
  };
  for (const qvalea::StreamOptions& options : cases) {
    SCOPED_TRACE(options.method);
    qvalea::Stream original(options);
    const std::vector<double> first = outputs(original);
    qvalea::Stream restored = qvalea::Stream::restore(original.save());
    EXPECT_TRUE(restored == original);
    EXPECT_EQ(restored.status(), original.status());
    restored.restart();
    EXPECT_EQ(outputs(restored), first);
    EXPECT_EQ(qvalea::Stream::restore(restored.save()).status(), original.status());
  }
  // The stream's mode comes back too: a lenient stream takes a seed a strict one refuses.
  qvalea::Stream lenient = qvalea::Stream::restore(qvalea::Stream(cases[0]).save());
  EXPECT_NO_THROW(lenient.seed(qvalea::Number(-1.5)));
  qvalea::Stream strict = qvalea::Stream::restore(qvalea::Stream("MT64", 1).save());
  EXPECT_THROW(strict.seed(qvalea::Number(-1.5)), qvalea::Error);
}

// RANUNI's seeds that land on its fixed point 0: a strict stream refuses them, as it refuses the seed 0.
TEST(SavedStreamFields, SeedsThatStickAreRefusedByStrictStreams) {
  for (uint64_t seed : {uint64_t{2147483647}, uint64_t{4294967294}}) {
    try {
      qvalea::Stream("RANUNI", seed);
      ADD_FAILURE() << seed << " taken";
    } catch (const qvalea::Error& error) {
      EXPECT_NE(std::string(error.what()).find("never leaves after its first draw"), std::string::npos);
    }
    EXPECT_NO_THROW(stream_in_mode("RANUNI", true, seed));
  }
  EXPECT_NO_THROW(qvalea::Stream("RANUNI", 2147483646));
}

// The Mersenne Twisters' all-zero recurrence state (word 0's top bit or bits and every other word 0),
// whatever the index and the low bits of word 0: the fixed point no seed and no draw reaches.
TEST(SavedStreamStates, MersenneZeroStatesAreRefused) {
  for (const char* method : {"MT1998", "MT32", "MTHYBRID", "MT64"}) {
    SCOPED_TRACE(method);
    const qvalea::Stream stream = used_stream(method);
    const std::vector<qvalea::StateField> good = qvalea::state_fields(stream);
    const uint64_t top = good[0].bits == 32 ? 0x80000000u : ~uint64_t{0x7fffffff};
    for (uint64_t word0 : {uint64_t{0}, uint64_t{0x7fffffff}, top}) {
      std::vector<qvalea::StateField> fields = good;
      fields[0].values.assign(fields[0].values.size(), 0);
      fields[0].values[0] = word0;
      if (word0 == top) {
        EXPECT_NO_THROW(qvalea::stream_from_state(method, fields));
        continue;
      }
      EXPECT_THROW(qvalea::stream_from_state(method, fields), qvalea::Error) << word0;
      std::vector<std::byte> bytes = stream.save();
      const size_t at = state_area_offset(bytes);
      const size_t width = static_cast<size_t>(good[0].bits / 8);
      for (size_t i = 0; i < width * good[0].values.size(); ++i)
        bytes[at + i] = static_cast<std::byte>(i < width ? word0 >> (8 * i) : 0);
      reseal(bytes);
      expect_refused(bytes, "mt is all zero");
    }
  }
}

// A version 2 save in the layout of version 1: no mode (strict, or lenient where its fields say so), the
// whole 2512-byte state area, no digest.
std::vector<std::byte> as_version_1(const std::vector<std::byte>& bytes) {
  const size_t state_at = state_area_offset(bytes);
  const size_t state_size = u32_at(bytes, state_at - 4);
  std::vector<std::byte> old(bytes.begin(), bytes.begin() + kModeAt);
  old.insert(old.end(), bytes.begin() + kModeAt + 1,
             bytes.begin() + static_cast<std::ptrdiff_t>(state_at - 4));
  old.insert(old.end(), bytes.begin() + static_cast<std::ptrdiff_t>(state_at),
             bytes.begin() + static_cast<std::ptrdiff_t>(state_at + state_size));
  old.resize(old.size() + 2512 - state_size);
  old.insert(old.end(), bytes.begin() + static_cast<std::ptrdiff_t>(state_at + state_size), bytes.end() - 16);
  old.resize(old.size() + 8);
  old[8] = std::byte{1};
  const uint32_t payload = static_cast<uint32_t>(old.size() - 32 - 8);
  for (size_t i = 0; i < 4; ++i)
    old[12 + i] = static_cast<std::byte>(payload >> (8 * i));
  reseal(old);
  return old;
}

std::vector<std::byte> relabelled(std::vector<std::byte> bytes, const std::string& name) {
  for (size_t i = 0; i < 16; ++i)
    bytes[16 + i] = static_cast<std::byte>(i < name.size() ? name[i] : 0);
  reseal(bytes);
  return bytes;
}

// Every ordered pair of engines: a save of one under the other's name, resealed, is refused, in the
// current format (its first state is not the other's) and in version 1 (its state is one of an engine
// other than the one it names, so nothing in it says which engine made it).
TEST(SavedStreamEngines, NoSaveRestoresUnderAnotherEnginesName) {
  size_t pairs = 0;
  size_t refused = 0;
  for (const std::string& saved_as : kMethods) {
    const std::vector<std::byte> save = used_stream(saved_as).save();
    const std::vector<std::byte> old = as_version_1(save);
    for (const std::string& named : kMethods) {
      if (named == saved_as) continue;
      ++pairs;
      size_t refusals = 0;
      for (const std::vector<std::byte>* bytes : {&save, &old}) {
        try {
          qvalea::Stream::restore(relabelled(*bytes, named));
        } catch (const qvalea::Error& error) {
          refusals += error.code() == qvalea::status::state_invalid ? 1 : 0;
        }
      }
      EXPECT_EQ(refusals, 2u) << saved_as << " saved, restored as " << named;
      refused += refusals == 2 ? 1 : 0;
    }
  }
  EXPECT_EQ(refused, pairs);
  EXPECT_EQ(pairs, kMethods.size() * (kMethods.size() - 1));
}

// A genuine version 1 save is read as it was written where no other engine could have written it, and
// refused with the reason otherwise.
TEST(SavedStreamEngines, VersionOneSavesAreReadWhereOnlyTheirEngineFits) {
  for (const std::string& method : kMethods) {
    SCOPED_TRACE(method);
    qvalea::Stream original = used_stream(method);
    try {
      qvalea::Stream restored = qvalea::Stream::restore(as_version_1(original.save()));
      EXPECT_TRUE(restored == original);
      EXPECT_EQ(outputs(restored), outputs(original));
    } catch (const qvalea::Error& error) {
      EXPECT_NE(std::string(error.what()).find("a version 1 save whose state could be one of"),
                std::string::npos)
          << error.what();
    }
  }
}
