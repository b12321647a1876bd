// Registration values, filled and null slots, and the range of every conversion, for every engine of
// the engine table (the families' own tests go further).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engines/engine_table.h"
#include "engines/hardware.h"
#include "stream/seed_slots.h"
#include "support/engine_fixture.h"
#include "support/registration_check.h"

namespace qvtest {
namespace {

using qv::RngMethod;

enum class Output { k32, k64, kBoth };

struct Expected {
  qv::RegisterFn registration;
  const char* name;
  const char* description;
  uint32_t flags;
  int32_t storage;
  uint64_t state_bytes;
  int32_t state_bits;
  int32_t seed_bits;
  uint64_t max_seed;
  uint64_t max_key;
  Output output;
  bool own_keys;
  int32_t dump64_limit;  // whole words of the storage
  int32_t dump32_limit;
};

constexpr uint64_t kMax64 = ~uint64_t{0};
constexpr uint64_t kMax32 = 0xffffffffULL;

const Expected kEngines[] = {
    {qv::register_xor64, "XOR64", "64-bit XORSHIFT64*", 0x1017, 8, 8, 64, 64, kMax64, 0, Output::k64, false,
     1, 2},
    {qv::register_xor128, "XOR128", "64-bit XORSHIFT128+", 0x1017, 16, 16, 128, 64, kMax64, 0, Output::k64,
     false, 2, 4},
    {qv::register_xor1024, "XOR1024", "64-bit XORSHIFT1024*", 0x1017, 136, 128, 1024, 64, kMax64, 0,
     Output::k64, false, 17, 34},
    {qv::register_xor4096, "XOR4096", "64-bit XORSHIFT4096*", 0x1017, 520, 512, 4096, 64, kMax64, 0,
     Output::k64, false, 65, 130},
    // Carries its generator size (64 words and the Weyl word) without claiming RNGF_STATE_BITS.
    {qv::register_xorgens, "XORGENS", "64-bit XORGENS*", 0x1013, 528, 520, 4160, 64, kMax64, 0, Output::k64,
     false, 66, 132},
    {qv::register_mh3, "MH3", "64-bit Murmur Hash 3", 0x1017, 8, 8, 64, 64, kMax64, 0, Output::k64, false, 1,
     2},
    {qv::register_subkey32, "SUBKEY32", "32-bit Subtract Key", 0x82f, 8, 4, 32, 32, kMax32, kMax32,
     Output::k32, true, 1, 2},
    {qv::register_subkey64, "SUBKEY64", "64-bit Subtract Key", 0x1057, 16, 8, 64, 64, kMax64, kMax64,
     Output::k64, true, 2, 4},
    // Carries its 4-byte value without claiming RNGF_STATE_BITS.
    {qv::register_ranuni, "RANUNI", "", 0x80a, 4, 4, 32, 31, kMax32, 0, Output::k32, false, 0, 1},
    {qv::register_fry2x32, "FRY2X32", "32-bit Random123 2x32-bit Threefry", 0xaaf, 28, 8, 64, 32, kMax32,
     kMax32, Output::k32, true, 3, 7},
    {qv::register_fry2x64, "FRY2X64", "64-bit Random123 2x64-bit Threefry", 0x1557, 56, 16, 128, 64, kMax64,
     kMax64, Output::k64, true, 7, 14},
    {qv::register_fry4x64, "FRY4X64", "64-bit Random123 4x64-bit Threefry", 0x1557, 104, 32, 256, 64, kMax64,
     kMax64, Output::k64, true, 13, 26},
    {qv::register_pcg32i, "PCG32I", "32-bit PCG32i", 0x82f, 8, 4, 32, 32, kMax32, 0x7fffffff, Output::k32,
     true, 1, 2},
    {qv::register_pcg64i, "PCG64I", "64-bit PCG64i", 0x1057, 16, 8, 64, 64, kMax64, 0x7fffffffffffffff,
     Output::k64, true, 2, 4},
    {qv::register_mt1998, "MT1998", "1998 32-bit Mersenne Twister", 0x28af, 2500, 2496, 19968, 32, kMax32,
     kMax32, Output::k32, true, 312, 625},
    {qv::register_mt32, "MT32", "2002 32-bit Mersenne Twister", 0x28af, 2500, 2496, 19968, 32, kMax32, kMax32,
     Output::k32, true, 312, 625},
    {qv::register_mthybrid, "MTHYBRID", "Hybrid 1998/2002 32-bit Mersenne Twister", 0x28af, 2500, 2496, 19968,
     32, kMax32, kMax32, Output::k32, true, 312, 625},
    {qv::register_mt64, "MT64", "64-bit Mersenne Twister", 0x1157, 2504, 2496, 19968, 64, kMax64, kMax64,
     Output::k64, true, 313, 626},
    {qv::register_rdrand, "RDRAND", "Intel RDRAND", 0x3801, 0, 0, 0, 0, 0, 0, Output::kBoth, false, 0, 0},
};
static_assert(std::size(kEngines) == qv::kEngineCount, "every engine of the table has its known values");

// The known values name every engine of the table once.
TEST(KnownValues, CoverTheEngineTable) {
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    const auto rows = std::count_if(std::begin(kEngines), std::end(kEngines), [&](const Expected& e) {
      return e.registration == engine.register_engine;
    });
    EXPECT_EQ(rows, 1) << engine.values->name;
  }
}

void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.name;
}

class EachEngine : public testing::TestWithParam<Expected> {};

std::string engine_name(const testing::TestParamInfo<Expected>& info) {
  return info.param.name;
}

TEST_P(EachEngine, CarriesItsRegistrationValues) {
  const Expected& e = GetParam();
  Engine engine(e.registration);
  const RngMethod& m = engine.method;
  expect_registration_values(m, {e.name, e.description, e.flags, e.storage, e.state_bytes, e.state_bits,
                                 e.seed_bits, e.max_seed, e.max_key});
}

// Registration announces the engine by its description (RANUNI, which has none, by its name) and
// describe reports the name and the storage, one note each.
TEST_P(EachEngine, AnnouncesItselfWithOneNoteEach) {
  const Expected& e = GetParam();
  InstalledHost installed;
  installed.host.set_text(u"OSENV.NYX_RNG_MESSAGES", u"ALL");
  Engine engine(e.registration);
  engine.method.describe();
  const std::string announced = *e.description != '\0' ? e.description : e.name;
  const std::string described =
      "Method " + std::string(e.name) + " keeps " + std::to_string(e.storage) + " bytes of state.";
  const auto messages = installed.sink.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].code, 0x8c7fe851u);
  EXPECT_EQ(qvhost::utf8(messages[0].text), "Random-number method registered: " + announced + ".");
  EXPECT_EQ(messages[1].code, 0x8c7fe852u);
  EXPECT_EQ(qvhost::utf8(messages[1].text), described);
}

// Only the stateless hardware engine may look stateless to method selection.
TEST_P(EachEngine, OnlyTheHardwareEngineHasNoStateSize) {
  const Expected& e = GetParam();
  Engine engine(e.registration);
  EXPECT_EQ(engine.method.state_bytes == 0, std::string(e.name) == "RDRAND");
}

TEST_P(EachEngine, RegisteringAgainGivesTheSameRecord) {
  const Expected& e = GetParam();
  Engine first(e.registration);
  Engine again(e.registration);
  qv::register_with_seeding(&again.method, e.registration, 0);
  EXPECT_EQ(std::memcmp(&first.method, &again.method, sizeof(RngMethod)), 0);
}

// A registered record leads back to its row; a name cut short, grown or followed by other units does not.
TEST_P(EachEngine, ItsRecordLeadsBackToItsRow) {
  const Expected& e = GetParam();
  Engine engine(e.registration);
  EXPECT_EQ(qv::engine_row(engine.method), qv::engine_index(e.registration));
  RngMethod other = engine.method;
  const size_t length = std::strlen(e.name);
  other.wide_name[length - 1] = 0;  // cut short
  EXPECT_EQ(qv::engine_row(other), -1);
  other = engine.method;
  other.wide_name[length] = u'X';  // grown
  EXPECT_EQ(qv::engine_row(other), -1);
  other = engine.method;
  other.wide_name[15] = u'X';  // other units after the name's end
  EXPECT_EQ(qv::engine_row(other), -1);
}

// The bulk draws of a registered record are its own row's, and any earlier row whose table reproduces
// the same slots shares that table, so trying the record's row first finds what the table order finds.
TEST_P(EachEngine, ItsBulkDrawsAreItsRowsTable) {
  const Expected& e = GetParam();
  Engine engine(e.registration);
  const int32_t row = qv::engine_index(e.registration);
  const qv::BulkMethod found = qv::bulk_method_for(engine.method);
  EXPECT_EQ(std::memcmp(&found, qv::kEngineTable[row].bulk, sizeof found), 0);
  for (int32_t earlier = 0; earlier < row; ++earlier) {
    const qv::BulkMethod& other = *qv::kEngineTable[earlier].bulk;
    if (other.uniform == engine.method.uniform && other.next32 == engine.method.next32 &&
        other.next64 == engine.method.next64) {
      EXPECT_EQ(&other, qv::kEngineTable[row].bulk) << qv::kEngineTable[earlier].values->name;
    }
  }
}

TEST_P(EachEngine, FillsExactlyTheSlotsOfItsOutputWidth) {
  const Expected& e = GetParam();
  Engine engine(e.registration);
  const RngMethod& m = engine.method;
  const bool has32 = e.output != Output::k64;
  const bool has64 = e.output != Output::k32;

  // Every engine has these, whatever its width.
#define QV_SLOT(name) std::pair<const char*, bool>(#name, m.name != nullptr)
  for (const auto& [name, present] :
       {QV_SLOT(describe), QV_SLOT(dump32), QV_SLOT(dump64), QV_SLOT(seed_bytes), QV_SLOT(seed32),
        QV_SLOT(seed64), QV_SLOT(seed_double), QV_SLOT(key32), QV_SLOT(key64), QV_SLOT(key_double),
        QV_SLOT(key_offset32), QV_SLOT(key_offset64), QV_SLOT(next32), QV_SLOT(next64)})
    EXPECT_TRUE(present) << name;
#undef QV_SLOT
  EXPECT_EQ(m.seek32 != nullptr, (e.flags & qv::RNGF_SEEK32) != 0);
  EXPECT_EQ(m.seek64 != nullptr, (e.flags & qv::RNGF_SEEK64) != 0);

  for (auto slot : {m.u32_redraw, m.u32_mid, m.u32_oc, m.u32_co, m.u32_cc})
    EXPECT_EQ(slot != nullptr, has32);
  for (auto slot : {m.u53_redraw, m.u53_odd, m.u53_oc, m.u53_co, m.u53_cc, m.u64_redraw, m.u64_odd, m.u64_oc,
                    m.u64_co, m.u64_cc, m.uniform_full}) {
    EXPECT_EQ(slot != nullptr, has64);
  }
  // Only RANUNI and the 32-bit Mersenne Twisters have a conversion of their own native word.
  const std::string name = e.name;
  const bool native32 = name == "RANUNI" || name == "MT1998" || name == "MT32" || name == "MTHYBRID";
  EXPECT_EQ(m.uniform_native32 != nullptr, native32);
  if (has64) {
    EXPECT_EQ(m.uniform, m.u64_redraw);
    EXPECT_EQ(m.uniform_scaled, m.u64_cc);
  } else {
    EXPECT_EQ(m.uniform, m.u32_redraw);
    EXPECT_EQ(m.uniform_scaled, m.u32_co);
  }
}

// Engines without key keep the no-op defaults: every key slot answers 0 and the state stays.
TEST_P(EachEngine, KeySlotsOfAnEngineWithoutKeyChangeNothing) {
  const Expected& e = GetParam();
  if (e.own_keys) GTEST_SKIP() << "engine takes a key";
  Engine engine(e.registration);
  RngMethod& m = engine.method;
  m.seed64(engine.state, 77);
  const auto before = engine.bytes(std::max(e.storage, 1));
  EXPECT_EQ(m.key32(engine.state, 5), 0);
  EXPECT_EQ(m.key64(engine.state, 5), 0);
  EXPECT_EQ(m.key_double(engine.state, 5.0), 0);
  EXPECT_EQ(m.key_offset32(engine.state, 5), 0);
  EXPECT_EQ(m.key_offset64(engine.state, 5), 0);
  EXPECT_EQ(engine.bytes(std::max(e.storage, 1)), before);
}

// next32 and next64 against each other from copies of one state: the top half of a 64-bit step on
// 64-bit engines, two 32-bit steps joined high then low on 32-bit engines.
TEST_P(EachEngine, Next32AndNext64AgreeOnTheSameState) {
  const Expected& e = GetParam();
  if (e.output == Output::kBoth) GTEST_SKIP() << "no repeatable state";
  Engine engine(e.registration);
  RngMethod& m = engine.method;
  m.seed64(engine.state, 0x123456789abcdefULL);
  m.key64(engine.state, 0x9e3779b97f4a7c15ULL);
  for (int round = 0; round < 3; ++round) {
    Engine copy = engine;
    if (e.output == Output::k64) {
      EXPECT_EQ(m.next32(engine.state), m.next64(copy.state) >> 32);
    } else {
      const uint64_t high = m.next32(engine.state);
      EXPECT_EQ(m.next64(copy.state), (high << 32) | m.next32(engine.state));
    }
    EXPECT_EQ(std::memcmp(engine.state, copy.state, sizeof engine.state), 0);
  }
}

// Number of words in the rows a dump printed, and whether it printed the trailer.
struct Printed {
  int words = 0;
  bool trailer = false;
};

Printed printed(const qvhost::CapturedSink& sink) {
  Printed result;
  for (const qvhost::Message& message : sink.messages()) {
    EXPECT_EQ(message.level, 0);
    if (message.text.find(u"Further elements omitted.") != std::u16string::npos) {
      result.trailer = true;
      continue;
    }
    for (size_t at = message.text.find(u": "); at != std::u16string::npos;
         at = message.text.find(u": ", at + 1)) {
      ++result.words;
    }
  }
  return result;
}

// The dumps print at most the whole words of the engine's storage, and the trailer when asked for fewer.
// The hardware engine has no state and prints nothing.
TEST_P(EachEngine, DumpsStopAtTheWordsOfTheStorage) {
  const Expected& e = GetParam();
  Engine engine(e.registration);
  InstalledHost installed;
  const bool prints = std::string(e.name) != "RDRAND";
  // More words than any engine's storage holds (MT64: 313 whole 64-bit words, 626 of 32 bits).
  const std::vector<uint64_t> words64(1000, 0x0123456789abcdefULL);
  const std::vector<uint32_t> words32(1000, 0x89abcdef);
  struct Case {
    bool wide;
    int32_t count;
  };
  for (const Case& c : {Case{true, 1000}, Case{false, 1000}, Case{true, -1}, Case{false, -1}}) {
    installed.sink.clear();
    if (c.wide) {
      engine.method.dump64(words64.data(), c.count);
    } else {
      engine.method.dump32(words32.data(), c.count);
    }
    const Printed rows = printed(installed.sink);
    const int32_t limit = c.wide ? e.dump64_limit : e.dump32_limit;
    EXPECT_EQ(rows.words, c.count > 0 && prints ? limit : 0) << (c.wide ? "dump64 " : "dump32 ") << c.count;
    EXPECT_EQ(rows.trailer, c.count < 0 && prints) << (c.wide ? "dump64 " : "dump32 ") << c.count;
  }
}

// ---- Conversion ranges ---------------------------------------------------------------------------

struct Conversion {
  const char* name;
  qv::UniformFn RngMethod::*slot;
  Range range;
};

const Conversion kConversions[] = {
    {"uniform", &RngMethod::uniform, Range::kOpen},
    {"uniform_native32", &RngMethod::uniform_native32, Range::kClosedOpen},
    {"uniform_scaled", &RngMethod::uniform_scaled, Range::kClosed},
    {"u32_redraw", &RngMethod::u32_redraw, Range::kOpen},
    {"u32_mid", &RngMethod::u32_mid, Range::kOpen},
    {"u32_oc", &RngMethod::u32_oc, Range::kOpenClosed},
    {"u32_co", &RngMethod::u32_co, Range::kClosedOpen},
    {"u32_cc", &RngMethod::u32_cc, Range::kClosed},
    {"u53_redraw", &RngMethod::u53_redraw, Range::kOpen},
    {"u53_odd", &RngMethod::u53_odd, Range::kOpen},
    {"u53_oc", &RngMethod::u53_oc, Range::kOpenClosed},
    {"u53_co", &RngMethod::u53_co, Range::kClosedOpen},
    {"u53_cc", &RngMethod::u53_cc, Range::kClosed},
    {"u64_redraw", &RngMethod::u64_redraw, Range::kOpen},
    {"u64_odd", &RngMethod::u64_odd, Range::kOpen},
    {"u64_oc", &RngMethod::u64_oc, Range::kOpenClosed},
    {"u64_co", &RngMethod::u64_co, Range::kClosedOpen},
    {"u64_cc", &RngMethod::u64_cc, Range::kClosed},
    {"uniform_full", &RngMethod::uniform_full, Range::kClosed},
};

// A few thousand draws of every filled conversion stay in the range its name promises and spread over
// the whole interval (a conversion scaled for the wrong width would stay below 0.5).
TEST_P(EachEngine, EveryConversionCoversItsRange) {
  const Expected& e = GetParam();
  InstalledHost installed;  // the hardware engine's availability test asks the host
  if (e.output == Output::kBoth && qv::hw_available() != 1) GTEST_SKIP() << "this processor has no RDRAND";
  constexpr int kDraws = 4000;
  Engine engine(e.registration);
  RngMethod& m = engine.method;
  m.seed64(engine.state, 20240601);
  m.key64(engine.state, 0x9e3779b97f4a7c15ULL);  // spreads the subtract-with-key values
  for (const Conversion& conversion : kConversions) {
    const qv::UniformFn convert = m.*conversion.slot;
    if (convert == nullptr) continue;
    double lowest = 1.0;
    double highest = 0.0;
    for (int k = 0; k < kDraws; ++k) {
      const double u = convert(engine.state);
      ASSERT_TRUE(in_range(u, conversion.range)) << conversion.name << " gave " << u;
      lowest = std::min(lowest, u);
      highest = std::max(highest, u);
    }
    EXPECT_LT(lowest, 0.01) << conversion.name;
    EXPECT_GT(highest, 0.99) << conversion.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, EachEngine, testing::ValuesIn(kEngines), engine_name);

}  // namespace
}  // namespace qvtest
