// The common registration steps, describe and the state dumps, seen through the reference host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engines/conversions.h"
#include "engines/engine_table.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "support/hosted_test.h"

namespace {

using qv::RngMethod;

// Exercises the steps that engine registrations share, namely filling the record, raising notes,
// describing an engine and dumping state words. Records are compared field by field or as raw
// bytes, and everything printed is read back from the sink of the test fixture. A test that raises
// messages before the part it checks clears the sink in between, since the sink gathers them all.
// The dump tests rest on one rule: a dump prints the smaller of count and limit, and adds a
// trailer only when the count is below the limit.
constexpr uint32_t kNoteRegistered = 0x8c7fe851;
constexpr uint32_t kNoteDescribed = 0x8c7fe852;

// Values with an over-long name and description, and values without a description.
constexpr qv::EngineRegistration kLongTexts{
    "ABCDEFGHIJKLMNOPQRST",
    u"ABCDEFGHIJKLMNOPQRST",
    "0123456789012345678901234567890123456789012345678901234567890123456789",
    0x1017,
    8,
    8,
    64,
    64,
    ~uint64_t{0},
    0};
constexpr qv::EngineRegistration kNoDescription{"PLAIN", u"PLAIN", "", 0x80a, 4, 4, 32, 31, 0xffffffff, 0};

using RegistrationTest = qvtest::HostedTest;

TEST_F(RegistrationTest, RegisteringTwiceOverAnyContentsGivesTheSameBytes) {
  for (qv::RegisterFn registration :
       {qv::register_mt1998, qv::register_mt32, qv::register_mthybrid, qv::register_mt64}) {
    RngMethod first;
    RngMethod second;
    // Two different fill patterns, so a byte that registration leaves unwritten differs between
    // the records and fails the comparison, padding included.
    std::memset(&first, 0xa5, sizeof first);
    std::memset(&second, 0x5a, sizeof second);
    registration(&first, 0);
    registration(&second, 0);
    // The second pass over the same record shows that registering again adds or changes nothing.
    registration(&second, 0);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  }
}

TEST_F(RegistrationTest, EachRegistrationRaisesOneNoteWithTheDescriptionOrName) {
  show_all_messages();
  RngMethod method;
  qv::register_mthybrid(&method, 0);
  // This step alone raises the note. A full registration such as the one above must therefore not
  // add another, which the two expected codes confirm.
  qv::begin_registration(&method, kNoDescription);
  EXPECT_EQ(sink_.codes(), (std::vector<uint32_t>{kNoteRegistered, kNoteRegistered}));
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "Random-number method registered: Hybrid 1998/2002 32-bit Mersenne Twister.",
                         "Random-number method registered: PLAIN."}));
}

TEST_F(RegistrationTest, TextsAreCutAndSlotsDefaulted) {
  RngMethod method;
  // Filled with ones, so a null slot found later was written by begin_registration and was not
  // null by chance.
  std::memset(&method, 0xff, sizeof method);
  qv::begin_registration(&method, kLongTexts);
  // The size counts the terminator: 20 letters are cut to 15 plus a null, and the 70-character
  // description to 63 plus a null.
  EXPECT_EQ(method.name_size, 16);
  EXPECT_EQ(method.description_size, 64);
  EXPECT_STREQ(method.name, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(std::u16string(method.wide_name), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(std::string(method.description), std::string(kLongTexts.description, 63));
  EXPECT_EQ(method.flags, 0x1017u);
  EXPECT_EQ(method.state_bytes, 8u);
  EXPECT_EQ(method.max_seed, ~uint64_t{0});
  // Slots that each engine has to supply are left null, while the key slots checked below receive
  // defaults that can be called at once.
  EXPECT_EQ(method.describe, nullptr);
  EXPECT_EQ(method.uniform, nullptr);

  unsigned char state[16] = {1, 2, 3};
  unsigned char unchanged[16];
  std::memcpy(unchanged, state, sizeof state);
  // A default key slot returns 0 and leaves the state alone, so callers need no null check for an
  // engine without keys.
  EXPECT_EQ(method.key32(state, 5), 0);
  EXPECT_EQ(method.key64(state, 5), 0);
  EXPECT_EQ(method.key_double(state, 5.0), 0);
  EXPECT_EQ(method.key_offset32(state, 5), 0);
  EXPECT_EQ(method.key_offset64(state, 5), 0);
  EXPECT_EQ(std::memcmp(state, unchanged, sizeof state), 0);
}

TEST_F(RegistrationTest, DescribeRaisesNameAndStorage) {
  show_all_messages();
  RngMethod method;
  qv::register_mt64(&method, 0);
  // Drops the note raised by the registration, so the sink holds just the two descriptions.
  sink_.clear();
  EXPECT_EQ(method.describe(), 2504);
  // A storage of zero is still described and returned as it is.
  EXPECT_EQ(qv::describe_engine("RDRAND", 0), 0);
  EXPECT_EQ(sink_.codes(), (std::vector<uint32_t>{kNoteDescribed, kNoteDescribed}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"Method MT64 keeps 2504 bytes of state.",
                                               "Method RDRAND keeps 0 bytes of state."}));
}

// ---- Dumps -------------------------------------------------------------------------------------

using DumpTest = qvtest::HostedTest;

constexpr const char* kTrailer = "        Further elements omitted.";

TEST_F(DumpTest, RowsByCountAndLimit) {
  const uint64_t words[8] = {0x1, 0x22, 0x333, 0x4444, 0xfedcba9876543210ULL, 6, 7, 8};
  struct Case {
    const char* what;
    int32_t count;
    int32_t limit;
    bool wide;
    std::vector<std::string> rows;
  };
  // Count 5 with limit 8 prints five words and the trailer. Count 9 with limit 3 prints three
  // words and no trailer, and never reads past the eight words in the array. Count -1 with limit 0
  // prints the trailer alone, because -1 is below 0, while count 3 with limit 0 prints nothing.
  const Case cases[] = {
      {"count 0", 0, 4, true, {kTrailer}},
      {"count at the limit",
       4,
       4,
       true,
       {"     0:                1    1:               22    2:              333    3:             4444"}},
      {"count above the limit",
       9,
       3,
       true,
       {"     0:                1    1:               22    2:              333"}},
      {"count 5",
       5,
       8,
       true,
       {"     0:                1    1:               22    2:              333    3:             4444",
        "     4: fedcba9876543210", kTrailer}},
      {"two-item tail",
       6,
       6,
       false,
       {"     0:        1    1:        0    2:       22    3:        0", "     4:      333    5:        0"}},
      {"three-item tail",
       7,
       7,
       false,
       {"     0:        1    1:        0    2:       22    3:        0",
        "     4:      333    5:        0    6:     4444"}},
      {"no words at all, count 0", 0, 0, true, {}},
      {"no words at all, count 3", 3, 0, true, {}},
      {"no words at all, negative count", -1, 0, true, {kTrailer}},
  };
  for (const Case& c : cases) {
    sink_.clear();
    if (c.wide) {
      qv::dump_words64(words, c.count, c.limit);
    } else {
      // Viewed as 32-bit words on a little-endian machine, each value shows its low half first, so
      // 0x22 appears as 22 and then 0.
      qv::dump_words32(reinterpret_cast<const uint32_t*>(words), c.count, c.limit);
    }
    EXPECT_EQ(texts(), c.rows) << c.what;
    for (const qvhost::Message& m : sink_.messages())
      EXPECT_EQ(m.level, 0) << c.what;
  }
}

TEST_F(DumpTest, EngineDumpsUseTheirStorageAsLimit) {
  RngMethod method;
  qv::register_mt32(&method, 0);
  // Longer than the 625 words of storage, so the dump has to stop at its limit and not at the end
  // of the data.
  std::vector<uint32_t> words(700, 0xabc);
  method.dump32(words.data(), 700);
  EXPECT_EQ(sink_.messages().size(), 157u);  // 625 words: 156 rows of four and one of one, no trailer
  EXPECT_EQ(texts().back(), "   624:      abc");
  sink_.clear();
  std::vector<uint64_t> wide(400, 1);
  method.dump64(wide.data(), 400);
  // The 2500 bytes hold 312 whole 64-bit words, which fill 78 rows exactly; the four bytes left
  // over are not printed.
  EXPECT_EQ(sink_.messages().size(), 78u);  // 312 words
}

TEST_F(DumpTest, NothingWithoutMessageService) {
  host_.faults().no_message_service = true;
  // Comes after the fault is set, so that the dumps run with a context taken without the message
  // service.
  refresh_context();
  const uint32_t words[2] = {1, 2};
  qv::dump_words32(words, 2, 2);
  // A count of 0 would otherwise print the trailer, so this covers the trailer as well as the
  // rows.
  qv::dump_words32(words, 0, 2);
  EXPECT_TRUE(sink_.messages().empty());
}

}  // namespace
