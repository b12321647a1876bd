// Store reads: texts, doubles, countdown limits and keyword lookups, with their reports and traces.
#include "config/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "config/messages.h"
#include "config/store_access.h"
#include "support/config_fixture.h"

namespace {

using qvhost::StoreValue;
using qvtest::ConfigFixture;

constexpr char16_t kLimitKey[] = u"OSENV.NYX_RNG_NOTE_LIMIT";
constexpr char16_t kMessagesKey[] = u"OSENV.NYX_RNG_MESSAGES";
// Reported when a stored text is not an acceptable whole number, such as 12abc; the count then
// restarts.
constexpr uint32_t kBadCountText = 0x8c7fe8c8u;
// Reported when a stored text matches no keyword of the table.
constexpr uint32_t kUnknownKeyword = 0x8c7fe8c9u;
// Reported on the step from 1 to 0. Later calls find 0 or less, return -1 and report nothing.
constexpr uint32_t kLimitUsedUp = 0x8c7fe8cau;

// Adds the two calls under test to the shared fixture, with fixed arguments, so the cases differ
// just in what the store holds.
class ConfigTest : public ConfigFixture {
 protected:
  // The start value is 100: a fresh key returns and stores 100, and the next call gives 99.
  int64_t countdown() { return qv::config_countdown(kLimitKey, 0, 100); }
  // The default is 4, the result for an absent, blank or unknown text.
  int32_t lookup_threshold() { return qv::config_lookup(kMessagesKey, 0, 4, qv::threshold_keywords); }
};

// ---- texts and doubles ---------------------------------------------------------------------------

TEST_F(ConfigTest, TextReadFitsTheCallersBuffer) {
  host_.set_text(u"K", u"abcdef");
  char16_t buffer[8];
  // The units become 0xffff, so an untouched one can be told from a written terminator.
  std::memset(buffer, 0xff, sizeof(buffer));
  // A capacity of 4 leaves room for three units and the terminator. The result counts the units
  // without the terminator, and the unit after the capacity stays as it was.
  EXPECT_EQ(qv::config_get_text(u"K", 1, buffer, 4), 3);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(buffer[4], 0xffff);

  EXPECT_EQ(qv::config_get_text(u"K", 0, buffer, 8), 6);
  EXPECT_EQ(std::u16string(buffer), u"abcdef");

  // A missing value is no failure: the length is 0, the buffer holds an empty text and nothing is
  // reported.
  EXPECT_EQ(qv::config_get_text(u"missing", 0, buffer, 8), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(qv::config_get_text(nullptr, 0, buffer, 8), 0);
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(ConfigTest, DoubleReadFallsBackToTheDefault) {
  host_.set_double(u"D", 2.5);
  EXPECT_EQ(qv::config_get_double(u"D", 0, 7.0), 2.5);
  EXPECT_EQ(qv::config_get_double(u"none", 0, 7.0), 7.0);
  EXPECT_EQ(qv::config_get_double(nullptr, 0, 7.0), 7.0);
  EXPECT_TRUE(sink_.messages().empty());

  // A text where a double is asked: the common failure report, then the default.
  host_.set_text(u"D", u"2.5");
  // The text is not converted, although it reads as a number. The failure is printed and reported
  // at level 4, and the caller gets its default.
  EXPECT_EQ(qv::config_get_double(u"D", 1, 7.0), 7.0);
  EXPECT_EQ(printed(4), std::vector<std::u16string>{u"qvNameValueGet failed for D in qvnrdget"});
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_TRUE(qvtest::is_other_type_status(reports()[0].first));
  EXPECT_EQ(reports()[0].second, 4);
}

TEST_F(ConfigTest, ReadsAndWritesAreTraced) {
  enable_trace();
  host_.set_text(u"T", u"hello");
  host_.set_double(u"D", 1.5);
  char16_t buffer[16];
  qv::config_get_text(u"T", 0, buffer, 16);
  qv::config_get_double(u"D", 0, 0);
  qv::config_get_double(u"none", 0, -2);
  // Doubles are set flush right in 20 columns: 17 blanks before 1.5, 18 before -2. A missing
  // double is traced with the default that was returned.
  EXPECT_EQ(printed(1), (std::vector<std::u16string>{u"qvnrtget(T)='hello'",
                                                     u"qvnrdget(D)=" + std::u16string(17, u' ') + u"1.5",
                                                     u"qvnrdget(none)=" + std::u16string(18, u' ') + u"-2"}));
}

// ---- countdown -----------------------------------------------------------------------------------

struct CountdownCase {
  const char* label;
  // Without a value the key is absent from the store when the call is made.
  std::optional<StoreValue> stored;
  // Both what the call returns and what it must leave in the store.
  int64_t result;
  std::vector<uint32_t> codes;
};

TEST_F(ConfigTest, CountdownReadsIntegersAndTexts) {
  // A readable count goes down by one and stops at -1. The integer -666 and texts that cannot be
  // read count as no value and restart at 99, one below the start. A huge positive text is cut to
  // 2 to the power 53 before the step down, which gives 9007199254740991.
  const std::vector<CountdownCase> cases = {
      {"fresh key", std::nullopt, 100, {}},
      {"integer", StoreValue{int64_t{5}}, 4, {}},
      {"last use", StoreValue{int64_t{1}}, 0, {kLimitUsedUp}},
      {"used up", StoreValue{int64_t{0}}, -1, {}},
      {"negative", StoreValue{int64_t{-5}}, -1, {}},
      {"lowest integer", StoreValue{INT64_MIN}, -1, {}},
      {"unreadable marker", StoreValue{int64_t{-666}}, 99, {}},
      {"text with blanks and zero fraction", StoreValue{std::u16string(u" 20.000 ")}, 19, {}},
      {"text with sign", StoreValue{std::u16string(u"+7")}, 6, {}},
      {"negative text", StoreValue{std::u16string(u"-5")}, -1, {}},
      {"text with letters", StoreValue{std::u16string(u"12abc")}, 99, {kBadCountText}},
      {"text with a fraction", StoreValue{std::u16string(u"1.5")}, 99, {kBadCountText}},
      {"blank text", StoreValue{std::u16string(u"   ")}, 99, {kBadCountText}},
      {"huge text saturates",
       StoreValue{std::u16string(u"123456789012345678901234567890x")},
       9007199254740991,
       {}},
      {"huge negative text",
       StoreValue{std::u16string(u"-123456789012345678901234567890")},
       99,
       {kBadCountText}},
      {"lowest text", StoreValue{std::u16string(u"-9007199254740992")}, 99, {kBadCountText}},
  };
  for (const CountdownCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Messages and the stored key would otherwise carry over from the case before.
    sink_.clear();
    host_.erase(kLimitKey);
    if (c.stored) host_.set(kLimitKey, *c.stored);

    EXPECT_EQ(countdown(), c.result);
    // The new count goes back as an integer even where a text was stored: "+7" becomes the integer
    // 6.
    EXPECT_EQ(stored(kLimitKey), holding(c.result));
    EXPECT_EQ(sink_.codes(), c.codes);
  }
}

// The empty text fails in the store's read and is reported as a wrong type, unlike a text of
// blanks, which is read and then refused as a count. Both restart at 99.
TEST_F(ConfigTest, EmptyTextCountIsAStoreFailureAndRestarts) {
  host_.set_text(kLimitKey, u"");
  EXPECT_EQ(countdown(), 99);
  EXPECT_EQ(printed(4),
            std::vector<std::u16string>{u"qvNameValueGet failed for OSENV.NYX_RNG_NOTE_LIMIT in qvnrlget"});
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_TRUE(qvtest::is_other_type_status(reports()[0].first));
}

TEST_F(ConfigTest, CountdownStoresTextWhenTheStoreRefusesIntegers) {
  host_.faults().refuse_integers = true;
  // The context is refreshed after the fault is set and before the next call that should meet it.
  refresh_context();
  host_.set_text(kLimitKey, u" 20.000 ");
  EXPECT_EQ(countdown(), 19);
  // With integers refused the count is kept as digits, and the next call reads them back: 19
  // becomes 18.
  EXPECT_EQ(stored(kLimitKey), holding(u"19"));
  EXPECT_EQ(countdown(), 18);
  EXPECT_EQ(stored(kLimitKey), holding(u"18"));
  host_.erase(kLimitKey);
  EXPECT_EQ(countdown(), 100);
  EXPECT_EQ(stored(kLimitKey), holding(u"100"));
  // The switch to text is silent while tracing is off; with tracing on, the refused write is
  // reported.
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(ConfigTest, CountdownOfUnreadableTextIsTracedStepByStep) {
  enable_trace();
  host_.set_text(kLimitKey, u"12abc");
  EXPECT_EQ(countdown(), 99);

  // Prints as (level, text), reports as (code, level).
  const std::vector<qvhost::Message> shown = sink_.messages();
  // The test must stop here on a different number, because the checks below index up to entry 6.
  ASSERT_EQ(shown.size(), 7u);
  const auto line = [&](size_t i) { return std::make_pair(shown[i].level, shown[i].text); };
  const std::u16string key = u"OSENV.NYX_RNG_NOTE_LIMIT";
  EXPECT_EQ(line(0), std::make_pair(1, u"qvnrtget(" + key + u")='12abc'"));
  EXPECT_TRUE(qvtest::is_other_type_status(shown[1].code));  // the integer read's status
  // The text read is tried and traced before the integer read's failure is reported.
  EXPECT_EQ(shown[2].code, kBadCountText);
  // The marker -666 is how the integer read says that it found a value it could not use; the
  // countdown then explains this and starts again at 99.
  EXPECT_EQ(line(3), std::make_pair(1, u"qvnrlget(" + key + u")=-666"));
  EXPECT_EQ(line(4), std::make_pair(4, u"qvNameValueGet failed for " + key +
                                           u" in qvnrlimit. The existing value may not be a QVChar string or "
                                           u"NYXLONG."));
  EXPECT_EQ(line(5), std::make_pair(1, u"qvnrlset(" + key + u")=99"));
  EXPECT_EQ(line(6), std::make_pair(1, u"qvnrlimit(" + key + u")=99"));
}

TEST_F(ConfigTest, CountdownTextFallbackIsTraced) {
  enable_trace();
  host_.faults().refuse_integers = true;
  refresh_context();
  EXPECT_EQ(countdown(), 100);
  // Two writes are traced for one count: first as an integer, which the store refuses, then in
  // quotes as text.
  EXPECT_EQ(printed(1), (std::vector<std::u16string>{u"qvnrlset(OSENV.NYX_RNG_NOTE_LIMIT)=100",
                                                     u"qvnrlset(OSENV.NYX_RNG_NOTE_LIMIT)='100'",
                                                     u"qvnrlimit(OSENV.NYX_RNG_NOTE_LIMIT)=100"}));
  EXPECT_EQ(reports(), (std::vector<std::pair<uint32_t, int32_t>>{{0x803fc009u, 4}}));
}

TEST(CountText, FollowsTheWholeNumberRule) {
  struct Case {
    std::u16string text;
    bool accepted;
    int64_t value;
  };
  // Accepted are leading blanks, one sign, at least one digit, a point followed by nothing but
  // zeros, and trailing blanks. Values above 2 to the power 53 are cut to it, so 9007199254740993
  // gives 9007199254740992. The negative side ends one earlier: -9007199254740991 passes and
  // -9007199254740992 is refused.
  const std::vector<Case> cases = {
      {u"0", true, 0},
      {u"  42", true, 42},
      {u"42.", true, 42},
      {u"-3.000  ", true, -3},
      {u"+0.0", true, 0},
      {u"", false, 0},
      {u"-", false, 0},
      {u".5", false, 0},
      {u"4 2", false, 0},
      {u"4.01", false, 0},
      {u"0x10", false, 0},
      {u"--1", false, 0},
      {u"9007199254740992", true, 9007199254740992},
      {u"9007199254740993", true, 9007199254740992},
      {u"-9007199254740991", true, -9007199254740991},
      {u"-9007199254740992", false, 0},
  };
  for (const Case& c : cases) {
    int64_t value = 12345;
    EXPECT_EQ(qv::parse_count_text(c.text.data(), static_cast<int32_t>(c.text.size()), value), c.accepted)
        << qvhost::utf8(c.text);
    // After a refusal the output value is left unchecked, so callers should go by the returned
    // flag.
    if (c.accepted) {
      EXPECT_EQ(value, c.value) << qvhost::utf8(c.text);
    }
  }
}

// ---- keyword lookup ------------------------------------------------------------------------------

TEST_F(ConfigTest, LookupMatchesUpperCasedTextWithoutTrailingBlanks) {
  struct Case {
    std::u16string stored;
    int32_t result;
    bool rejected;
  };
  // Trailing blanks are dropped but leading ones count, and the whole word must match, so " NOTE"
  // and "NOTE2" are unknown. An empty or blank text gives the default without a complaint.
  const std::vector<Case> cases = {
      {u"all", 0, false},  {u"note   ", 2, false}, {u"Warnings", 3, false}, {u" NOTE", 4, true},
      {u"NOTE2", 4, true}, {u"", 4, false},        {u"    ", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qvhost::utf8(c.stored));
    sink_.clear();
    host_.set_text(kMessagesKey, c.stored);
    EXPECT_EQ(lookup_threshold(), c.result);
    if (c.rejected) {
      EXPECT_EQ(reports(), (std::vector<std::pair<uint32_t, int32_t>>{{kUnknownKeyword, 4}}));
      // An unknown keyword is replaced by the empty text, which the next lookup takes as no
      // setting; that is what keeps the complaint from repeating.
      EXPECT_EQ(stored(kMessagesKey), holding(u""));
      sink_.clear();
      EXPECT_EQ(lookup_threshold(), 4);  // erased: no second complaint
      EXPECT_TRUE(sink_.messages().empty());
    } else {
      EXPECT_TRUE(sink_.messages().empty());
      // A match leaves the stored text as it was written, with its case and trailing blanks.
      EXPECT_EQ(stored(kMessagesKey), holding(c.stored));
    }
  }
}

TEST_F(ConfigTest, LookupWithoutValueOrKeyGivesTheDefault) {
  EXPECT_EQ(lookup_threshold(), 4);
  // The default is returned but not written to the store.
  EXPECT_FALSE(stored(kMessagesKey).has_value());
  EXPECT_EQ(qv::config_lookup(nullptr, 0, 6, qv::threshold_keywords), 6);
  host_.set_double(kMessagesKey, 2.0);  // not a text: a store failure, then the default
  EXPECT_EQ(lookup_threshold(), 4);
  EXPECT_EQ(printed(4),
            std::vector<std::u16string>{u"qvNameValueGet failed for OSENV.NYX_RNG_MESSAGES in qvnrtget"});
  // A value of the wrong type stays in the store, unlike an unknown keyword.
  EXPECT_EQ(stored(kMessagesKey), holding(2.0));
}

// Erasing goes together with reporting: if the complaint cannot be delivered, the text stays and
// the caller just gets the default.
TEST_F(ConfigTest, LookupWithoutMessageServiceNeitherReportsNorErases) {
  host_.faults().no_message_service = true;
  refresh_context();
  host_.set_text(kMessagesKey, u"loud");
  EXPECT_EQ(lookup_threshold(), 4);
  EXPECT_EQ(stored(kMessagesKey), holding(u"loud"));
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(ConfigTest, LookupOfAllIsTracedComparisonByComparison) {
  enable_trace();
  host_.set_text(kMessagesKey, u"all");
  EXPECT_EQ(lookup_threshold(), 0);

  const std::u16string prefix = u"qvnrlook(OSENV.NYX_RNG_MESSAGES) 'ALL' ";
  std::vector<std::u16string> expected = {u"qvnrtget(OSENV.NYX_RNG_MESSAGES)='all'"};
  // The table is searched in order up to the first match, so ALL is found after eleven rejections.
  // The comparisons show the upper-cased text, the read before them the stored one.
  for (const char16_t* rejected :
       {u"'NO' 9", u"'NONE' 9", u"'ERROR' 4", u"'ERRORS' 4", u"'WARN' 3", u"'WARNING' 3", u"'WARNINGS' 3",
        u"'NOTE' 2", u"'NOTES' 2", u"'YES' 2", u"'INFO' 1"}) {
    expected.push_back(prefix + u"!= " + rejected);
  }
  expected.push_back(prefix + u"== 'ALL' 0");
  expected.push_back(u"qvnrlook(OSENV.NYX_RNG_MESSAGES)=0 'ALL'");
  EXPECT_EQ(printed(1), expected);
  EXPECT_TRUE(reports().empty());
}

TEST_F(ConfigTest, BuiltInCaseTableServesWhenTheHostHasNone) {
  host_.faults().no_case_mapping = true;
  refresh_context();
  // The lookup gets no length, so the closing entry is what ends its search.
  constexpr qv::Keyword table[] = {qv::keyword(u"STOP", 7), qv::keyword(u"ÉTÉ", 8), qv::keyword(u"ΣΟΦΙΑ", 9),
                                   qv::kEndOfKeywords};
  struct Case {
    std::u16string stored;
    int32_t result;
  };
  // The long s maps to S, so a word stored with it matches the plain STOP, also in mixed case and
  // with a trailing blank.
  for (const Case& c : {Case{u"\u017ftop", 7}, Case{u"été", 8}, Case{u"σοφια", 9}, Case{u"ſtoP ", 7}}) {
    host_.set_text(u"K", c.stored);
    EXPECT_EQ(qv::config_lookup(u"K", 0, -1, table), c.result) << qvhost::utf8(c.stored);
  }
  EXPECT_TRUE(sink_.messages().empty());
}

TEST(SimpleUpper, MapsTheCoveredScripts) {
  // Several units can share one upper case: both forms of small sigma give the same capital, and
  // the title-case U+01C5 goes to U+01C4 just as U+01C6 does.
  const std::vector<std::pair<char16_t, char16_t>> pairs = {
      {u'\u017f', u'S'},
      {u'é', u'É'},
      {u'ÿ', u'\u0178'},
      {u'\u00b5', u'\u039c'},
      {u'\u0101', u'\u0100'},
      {u'\u01c6', u'\u01c4'},
      {u'\u01c5', u'\u01c4'},
      {u'σ', u'Σ'},
      {u'ς', u'Σ'},
      {u'ά', u'Ά'},
      {u'я', u'Я'},
      {u'ё', u'Ё'},
      {u'\u0461', u'\u0460'},
      {u'\u0511', u'\u0510'},
      {u'\u0561', u'\u0531'},
      {u'\u2d00', u'\u10a0'},
      {u'\u1e01', u'\u1e00'},
      {u'\u1f00', u'\u1f08'},
      {u'\u1f80', u'\u1f88'},
      {u'\u2170', u'\u2160'},
      {u'\u24d0', u'\u24b6'},
      {u'\uff41', u'\uff21'},
      {u'\uff5a', u'\uff3a'},
      // unchanged: upper case already, no simple mapping, dotless i, Basic Latin, outside the table
      {u'A', u'A'},
      {u'a', u'a'},
      {u'\u0131', u'\u0131'},
      {u'\u00df', u'\u00df'},
      {u'Σ', u'Σ'},
      {u'\u0100', u'\u0100'},
      {u'\u0102', u'\u0102'},
      {u'\u4e00', u'\u4e00'},
  };
  for (const auto& [lower, upper] : pairs) {
    // Compared as integers, so a failure prints code numbers instead of characters.
    EXPECT_EQ(static_cast<int>(qv::simple_upper(lower)), static_cast<int>(upper)) << std::hex << int(lower);
  }
}

// A unit mapped into ASCII could make a foreign word match an ASCII keyword, so the long s is the
// one exception. The dotless i, whose Unicode upper case is I, stays unchanged for the same check
// to hold.
TEST(SimpleUpper, OnlyLongSMapsIntoAscii) {
  for (int unit = 0x80; unit <= 0xffff; ++unit) {
    if (unit == 0x17f) continue;
    ASSERT_GE(qv::simple_upper(static_cast<char16_t>(unit)), 0x80) << std::hex << unit;
  }
  // ASCII letters come back unchanged, lower case included, so their case has to be handled
  // outside this function.
  for (int unit = 0; unit < 0x80; ++unit)
    ASSERT_EQ(qv::simple_upper(static_cast<char16_t>(unit)), unit);
}

// ---- a store that misreports its sizes -----------------------------------------------------------

// Writes the text it holds (at most the capacity) and then claims a different size.
struct MisreportingStore {
  // Must stay the first member: of() turns a pointer to the context into a pointer to the whole
  // store.
  HostContext context{};
  // Not owned; it points at the text of the current case, which must outlive the read.
  const std::u16string* text = nullptr;
  // A count of bytes, not units, and free to be odd, too large or negative.
  int64_t claimed_size = 0;

  static MisreportingStore& of(HostContext* self) { return *reinterpret_cast<MisreportingStore*>(self); }

  // The lambdas capture nothing, so they convert to the context's function pointers and reach
  // their store through the self argument.
  MisreportingStore() {
    context.name_present = [](HostContext*, const QvChar16*, int32_t) -> uint8_t { return 0; };
    context.name_value_get = [](HostContext* self, const QvChar16*, int32_t, int32_t type, void* buffer,
                                int64_t* size) -> QvStatus {
      MisreportingStore& store = of(self);
      if (type != QV_TYPE_TEXT) return QV_HOST_NO_VALUE;
      // On entry the size is the buffer's capacity in bytes. The copy respects it, so the false
      // size handed back afterwards is the one thing wrong with this store.
      const int64_t bytes = std::min<int64_t>(*size, 2 * static_cast<int64_t>(store.text->size()));
      std::memcpy(buffer, store.text->data(), static_cast<size_t>(bytes));
      *size = store.claimed_size;
      return QV_OK;
    };
  }
};
// The cast in of() is valid just under these two conditions, so a change of layout stops the
// build.
static_assert(std::is_standard_layout_v<MisreportingStore> && offsetof(MisreportingStore, context) == 0);

TEST(MisreportingStoreTest, TextStaysInsideTheBufferAndIsTerminated) {
  MisreportingStore store;
  HostContext* saved = qv::host_context;
  // The context is global. The checks in the loop do not leave the test when they fail, so the
  // saved pointer is put back at the end either way.
  qv::host_context = &store.context;
  struct Case {
    std::u16string text;
    int64_t claimed;
    std::u16string read;
  };
  // The capacity is 4 units. A claim of 1000 bytes is cut to three units and the terminator, 5
  // bytes hold two whole units, and a negative size reads as an empty text.
  for (const Case& c : {Case{u"abcdef", 1000, u"abc"}, Case{u"abcdef", 5, u"ab"}, Case{u"abcdef", -8, u""}}) {
    store.text = &c.text;
    store.claimed_size = c.claimed;
    // Two units more than the capacity passed on, filled with a mark that shows a write past the
    // end.
    char16_t buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(qv::config_get_text(u"K", 1, buffer, 4), static_cast<int32_t>(c.read.size()));
    EXPECT_EQ(std::u16string(buffer), c.read);
    EXPECT_EQ(buffer[4], u'#');
    EXPECT_EQ(buffer[5], u'#');
  }
  qv::host_context = saved;
}

}  // namespace
