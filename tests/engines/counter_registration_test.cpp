// The records that the five counter and PCG registrations fill: values, which slots are present, and
// the conversions that stand in the shared uniform slots.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"
#include "stream/seed_slots.h"
#include "support/engine_harness.h"
#include "support/registration_check.h"

namespace qvtest {
namespace {

// Checks what five engine registrations write into their method records, and then runs some of the
// installed slots. One table holds the expected values, and its flags decide which seek and
// conversion slots must be present. Each parameterised test builds a fresh engine from its table
// row, so no state passes between tests. The seeding and dump tests go past the record: they read
// the seed back out of the state bytes and count the rows that reach a captured message sink.
constexpr uint64_t kMax64 = ~0ULL;
constexpr uint64_t kMax32 = 0xffffffffULL;

// storage is the whole block that an engine occupies, while state_bytes is smaller in every row.
// In the Threefry rows state_bytes is also the offset of the key: FRY2X64 has its key at byte 16
// of 56.
struct RegistrationCase {
  const char* name;
  qv::RegisterFn register_engine;
  const char* description;
  uint32_t flags;
  int32_t storage;
  uint64_t state_bytes;
  int32_t seed_bits;
  uint64_t max_seed;
  uint64_t max_key;
};
void PrintTo(const RegistrationCase& c, std::ostream* os) {
  *os << c.name;
}

const RegistrationCase kRegistrations[] = {
    {"FRY2X64", qv::register_fry2x64, "64-bit Random123 2x64-bit Threefry", 0x1557, 56, 16, 64, kMax64,
     kMax64},
    {"FRY2X32", qv::register_fry2x32, "32-bit Random123 2x32-bit Threefry", 0xaaf, 28, 8, 32, kMax32, kMax32},
    {"FRY4X64", qv::register_fry4x64, "64-bit Random123 4x64-bit Threefry", 0x1557, 104, 32, 64, kMax64,
     kMax64},
    {"PCG64I", qv::register_pcg64i, "64-bit PCG64i", 0x1057, 16, 8, 64, kMax64, 0x7fffffffffffffffULL},
    {"PCG32I", qv::register_pcg32i, "32-bit PCG32i", 0x82f, 8, 4, 32, kMax32, 0x7fffffffULL},
};

class Registration : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(Registration, FillsTheRecordValues) {
  const RegistrationCase& c = GetParam();
  Engine engine(c.register_engine);
  const qv::RngMethod& m = engine.method;
  // The state size in bits is derived from the bytes, so 16 bytes must be recorded as 128 bits.
  expect_registration_values(
      m, {c.name, c.description, c.flags, c.storage, c.state_bytes, static_cast<int32_t>(8 * c.state_bytes),
          c.seed_bits, c.max_seed, c.max_key});
}

TEST_P(Registration, InstallsTheSlotsOfItsOutputWidth) {
  const RegistrationCase& c = GetParam();
  Engine engine(c.register_engine);
  const qv::RngMethod& m = engine.method;
  // The slots have different signatures, so they are cast to one pointer type to be checked in a
  // single list. The casts are C-style because static_cast does not convert a function pointer to
  // const void*.
  for (const void* slot :
       {(const void*)m.describe, (const void*)m.dump32, (const void*)m.dump64, (const void*)m.seed_bytes,
        (const void*)m.seed32, (const void*)m.seed64, (const void*)m.seed_double, (const void*)m.key32,
        (const void*)m.key64, (const void*)m.key_double, (const void*)m.key_offset32,
        (const void*)m.key_offset64, (const void*)m.next32, (const void*)m.next64}) {
    EXPECT_NE(slot, nullptr);
  }
  // Seeking is optional, and the flag bit and the slot must agree in both directions: a set flag
  // needs a function, and a clear flag needs null.
  EXPECT_EQ(m.seek32 != nullptr, (c.flags & qv::RNGF_SEEK32) != 0);
  EXPECT_EQ(m.seek64 != nullptr, (c.flags & qv::RNGF_SEEK64) != 0);
  EXPECT_EQ(m.uniform_native32, nullptr);

  const qv::UniformFn wide[] = {m.u53_redraw, m.u53_odd, m.u53_oc, m.u53_co, m.u53_cc,      m.u64_redraw,
                                m.u64_odd,    m.u64_oc,  m.u64_co, m.u64_cc, m.uniform_full};
  const qv::UniformFn narrow[] = {m.u32_redraw, m.u32_mid, m.u32_oc, m.u32_co, m.u32_cc};
  const bool out64 = (c.flags & qv::RNGF_OUT64) != 0;
  // A family is installed as a whole or not at all, so every slot of the other width must be null.
  for (qv::UniformFn slot : wide)
    EXPECT_EQ(slot != nullptr, out64);
  for (qv::UniformFn slot : narrow)
    EXPECT_EQ(slot != nullptr, !out64);
  EXPECT_EQ(m.uniform, out64 ? m.u64_redraw : m.u32_redraw);
  EXPECT_EQ(m.uniform_scaled, out64 ? m.u64_cc : m.u32_co);
}

TEST_P(Registration, RegisteringAgainGivesTheSameRecord) {
  Engine engine(GetParam().register_engine);
  // Starts as a copy of the filled record, so the second registration runs over its own earlier
  // output.
  qv::RngMethod again = engine.method;
  qv::register_with_seeding(&again, GetParam().register_engine, 0);
  // A bytewise comparison also covers any padding in the record.
  EXPECT_EQ(std::memcmp(&again, &engine.method, sizeof again), 0);
}

// Zero seeds, a zero or negative double and the missing value take the automatic seed of the engine's
// width: a hardware or clock seed is non-zero and never exceeds 2^53 - 1 (64-bit) or 2^31 - 2 (32-bit).
// The seed s is read back from the state: Threefry's key[0] follows the counter, PCG's state is s + 1.
TEST_P(Registration, ZeroSeedsTakeTheAutomaticSeed) {
  const RegistrationCase& c = GetParam();
  const bool wide = c.seed_bits > 32;
  const uint64_t ceiling = wide ? (1ULL << 53) - 1 : 2147483646ULL;
  // The bit pattern is a NaN, and bit_cast carries it over unchanged, which arithmetic would not
  // promise.
  const double missing = std::bit_cast<double>(0xFFFFD10000000000ULL);
  struct Path {
    const char* label;
    std::function<int32_t(qv::RngMethod&, void*)> seed;
    // Expected return value. In this table a zero seed gives 2 through the integer slot of the
    // engine's own width and 1 through the other, so the two integer rows swap their codes with
    // the width. The double slot gives 1 throughout.
    int32_t code;
  };
  const Path paths[] = {
      {"seed32(0)", [](qv::RngMethod& m, void* s) { return m.seed32(s, 0); }, wide ? 1 : 2},
      {"seed64(0)", [](qv::RngMethod& m, void* s) { return m.seed64(s, 0); }, wide ? 2 : 1},
      {"seed_double(0)", [](qv::RngMethod& m, void* s) { return m.seed_double(s, 0.0); }, 1},
      {"seed_double(-1)", [](qv::RngMethod& m, void* s) { return m.seed_double(s, -1.0); }, 1},
      {"seed_double(-inf)", [](qv::RngMethod& m, void* s) { return m.seed_double(s, -HUGE_VAL); }, 1},
      {"seed_double(missing)", [&](qv::RngMethod& m, void* s) { return m.seed_double(s, missing); }, 1},
  };
  for (const Path& path : paths) {
    // A new engine for each path, so a seed left by the path before cannot satisfy the checks.
    Engine e(c.register_engine);
    EXPECT_EQ(path.seed(e.method, e.state), path.code) << path.label;
    uint64_t seed = 0;
    const bool threefry = c.name[0] == 'F';
    // For a 32-bit engine only four bytes are copied, and the zero initial value supplies the
    // upper half on a little-endian machine.
    std::memcpy(&seed, e.state + (threefry ? c.state_bytes : 0), wide ? 8 : 4);
    // Undoes the s + 1 of the PCG state. The mask keeps the subtraction within the engine's width:
    // a 32-bit state of 0 gives 0xffffffff and not 64 one bits.
    if (!threefry) seed = (seed - 1) & c.max_seed;
    EXPECT_NE(seed, 0u) << path.label;
    EXPECT_LE(seed, ceiling) << path.label;
  }
}

// The dumps print at most the whole words of the storage that describe reports: L64 = storage / 8 and
// L32 = storage / 4, four to a row, and no trailer when the count reaches the limit.
TEST_P(Registration, DumpsStopAtTheStorageLimit) {
  const RegistrationCase& c = GetParam();
  InstalledHost installed;
  qvhost::CapturedSink& sink = installed.sink;
  Engine e(c.register_engine);
  // 256 bytes, more than the largest storage of 104. The dumps are told 1000 words, so only their
  // own limit keeps them inside this array.
  const uint64_t words[32] = {};
  // Returns the texts of messages with code 0 and empties the sink, so each dump is counted by
  // itself.
  auto printed_rows = [&sink] {
    std::vector<std::string> rows;
    for (const qvhost::Message& m : sink.messages()) {
      if (m.code == 0) rows.push_back(qvhost::utf8(m.text));
    }
    sink.clear();
    return rows;
  };
  sink.clear();
  e.method.dump64(words, 1000);
  const std::vector<std::string> rows64 = printed_rows();
  e.method.dump32(reinterpret_cast<const uint32_t*>(words), 1000);
  const std::vector<std::string> rows32 = printed_rows();
  // One word short of the limit, the smallest shortfall that must bring the trailer.
  e.method.dump32(reinterpret_cast<const uint32_t*>(words), c.storage / 4 - 1);
  const std::vector<std::string> short32 = printed_rows();

  // Adding 3 rounds up to whole rows. A storage of 56 bytes is 7 wide words in 2 rows, or 14
  // narrow words in 4.
  EXPECT_EQ(rows64.size(), static_cast<size_t>((c.storage / 8 + 3) / 4));
  EXPECT_EQ(rows32.size(), static_cast<size_t>((c.storage / 4 + 3) / 4));
  // Fatal, because calling back() on an empty vector is undefined.
  ASSERT_FALSE(rows32.empty());
  // The index of the last word must appear in the last row, for example 13 when the storage is 56
  // bytes.
  EXPECT_NE(rows32.back().find(std::to_string(c.storage / 4 - 1) + ":"), std::string::npos) << rows32.back();
  ASSERT_FALSE(short32.empty());
  EXPECT_NE(short32.back().find("Further elements omitted."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CounterAndPcg, Registration, ::testing::ValuesIn(kRegistrations),
                         [](const auto& info) { return std::string(info.param.name); });

// The PCG engines take no key offset: their slots keep the defaults, which apply nothing.
TEST(PcgRegistration, KeyOffsetSlotsChangeNothing) {
  for (qv::RegisterFn register_engine : {qv::register_pcg64i, qv::register_pcg32i}) {
    Engine engine(register_engine);
    engine.method.seed64(engine.state, 77);
    // Sixteen bytes cover the whole storage of PCG64I and more than the eight of PCG32I.
    unsigned char before[16];
    std::memcpy(before, engine.state, sizeof before);
    EXPECT_EQ(engine.method.key_offset32(engine.state, 5), 0);
    EXPECT_EQ(engine.method.key_offset64(engine.state, 5), 0);
    EXPECT_EQ(std::memcmp(before, engine.state, sizeof before), 0);
  }
}

}  // namespace
}  // namespace qvtest
