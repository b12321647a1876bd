// The host's formatter: every conversion, the module's formats, cuts at small capacities.
#include "host/formatter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/hosted_test.h"

namespace {

using qvtest::HostedTest;

using qvhost::kHostBadRequest;
using qvhost::kHostTruncated;

// Runs a format text through the host's message service and hands back the produced text, checking
// the buffer rules on each call. The tests then compare texts and, through the status field,
// whether the text was cut.
class FormatterTest : public HostedTest {
 protected:
  // Formats through the message service into a buffer of the given capacity, guarded by sentinels.
  template <class... Args>
  std::u16string format(const char16_t* text, Args... args) {
    // 256 units leave ample room for the texts in the conversion tests, so cuts are tested by
    // calling format_into directly.
    return format_into(256, text, args...);
  }

  template <class... Args>
  std::u16string format_into(int64_t capacity, const char16_t* text, Args... args) {
    // The eight extra units lie beyond the capacity the service is told about, so an overrun lands
    // in memory the test owns and can inspect.
    std::vector<char16_t> buffer(static_cast<size_t>(capacity) + 8, kSentinel);
    // Starting at -1 makes a call that never sets the length fail the range check below.
    int64_t length = -1;
    status = messages()->format(messages(), text, 0, buffer.data(), capacity, &length, args...);
    for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], kSentinel) << "written past the capacity at " << i;
    }
    EXPECT_GE(length, 0);
    // The length excludes the terminator, which must also fit, so the length stays strictly below
    // the capacity.
    EXPECT_LT(length, capacity);
    EXPECT_EQ(buffer[static_cast<size_t>(length)], u'\0') << "not terminated";
    return std::u16string(buffer.data(), static_cast<size_t>(length));
  }

  static constexpr char16_t kSentinel = 0xA5A5;
  // Holds the result of the latest call; each further format overwrites it, so read it before
  // formatting again.
  QvStatus status = 0;
};

struct Case {
  std::u16string produced;
  std::u16string expected;
};

TEST_F(FormatterTest, EveryConversionFlagWidthAndPrecision) {
  // Longer than the precision used with it: a precision of 5 keeps "OSENV", 0 keeps nothing, and
  // -1 counts as no precision at all.
  const char16_t* const name = u"OSENV.NYX_RNG_NOTE_LIMIT";
  // The format calls run in order while this array is built. Some results to keep: a width of -4
  // taken from an argument left-justifies 7 as "7   "; zero padding goes after the sign, so -1.5
  // in eight columns is "-00001.5", yet infinity is padded with spaces. An unknown conversion
  // takes no argument, so in the text with %q, %lls and %hi the 9 is still there for the final %i,
  // and the star in %*q leaves the 7 alone.
  const Case cases[] = {
      // UTF-16 and 8-bit texts
      {format(u"%s|%S", u"abc", u"xyz"), u"abc|xyz"},
      {format(u"%.*S", 5, name), u"OSENV"},
      {format(u"[%.*S]", 0, name), u"[]"},
      {format(u"%.*S", -1, u"whole"), u"whole"},
      {format(u"%.3S|%.10S", u"abcdef", u"ab"), u"abc|ab"},
      {format(u"%hs and %.2hs", "narrow", "xyz"), u"narrow and xy"},
      {format(u"%hs",
              "gr\xc3\xbc\xc3\x9f"
              "e"),
       u"gr\u00fc\u00dfe"},
      {format(u"%s %hs", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
       u"(null) (null)"},
      {format(u"[%6s][%-6hs]", u"ab", "cd"), u"[    ab][cd    ]"},
      // 32-bit integers; a 64-bit argument is read by its low half
      {format(u"%i %i %i", 42, -42, std::numeric_limits<int32_t>::min()), u"42 -42 -2147483648"},
      {format(u"%x %x", 0xdeadbeefu, 0u), u"deadbeef 0"},
      {format(u"[%8x][%08x][%-8x]", 0xbeefu, 0xbeefu, 0xbeefu), u"[    beef][0000beef][beef    ]"},
      {format(u"[%3i][%-3i][%03i][%.3i]", 5, 5, -5, 7), u"[  5][5  ][-05][007]"},
      {format(u"%i %x", int64_t{0x100000002}, uint64_t{0xabcdef0012345678}), u"2 12345678"},
      {format(u"[%*i][%*i]", 4, 7, -4, 7), u"[   7][7   ]"},
      // 64-bit integers
      {format(u"%lli", std::numeric_limits<int64_t>::min()), u"-9223372036854775808"},
      {format(u"%llu", std::numeric_limits<uint64_t>::max()), u"18446744073709551615"},
      {format(u"%llx", uint64_t{0x0123456789abcdef}), u"123456789abcdef"},
      {format(u"[%16llx][%016llx]", uint64_t{0xabc}, uint64_t{0xabc}),
       u"[             abc][0000000000000abc]"},
      {format(u"%lli %lli", int64_t{-9007199254740992}, int64_t{9007199254740992}),
       u"-9007199254740992 9007199254740992"},
      // doubles
      {format(u"%g %g %g", 0.5, 1e20, -2.0), u"0.5 1e+20 -2"},
      {format(u"[%20g]", 3.25), u"[                3.25]"},
      {format(u"[%-8g][%08g]", 1.5, -1.5), u"[1.5     ][-00001.5]"},
      {format(u"%.3g %.*g", 3.14159, 2, 3.14159), u"3.14 3.1"},
      {format(u"[%08g][%*g]", std::numeric_limits<double>::infinity(), 6, 1.5), u"[     inf][   1.5]"},
      // percent signs, level prefixes, unknown and incomplete conversions are shown as they stand
      {format(u"100%% %5%"), u"100% %"},
      {format(u"%1zError %2z %3z"), u"%1zError %2z %3z"},
      {format(u"%q %lls %hi %i", 9), u"%q %lls %hi 9"},
      {format(u"%*q %i", 7), u"%*q 7"},
      {format(u"abc%"), u"abc%"},
      {format(u"tail %5"), u"tail %5"},
      {format(u"tail %ll"), u"tail %ll"},
      {format(u"tail %.*"), u"tail %.*"},
  };
  // Both sides are turned into UTF-8 so that a failure prints readable text.
  for (const Case& c : cases)
    EXPECT_EQ(qvhost::utf8(c.produced), qvhost::utf8(c.expected));
  // Reflects the last case in the array, an incomplete conversion, which therefore counts as
  // success rather than as an error.
  EXPECT_EQ(status, 0u);
}

TEST_F(FormatterTest, TheModuleTraceAndFailureFormats) {
  const char16_t* key = u"OSENV.NYX_RNG_ERROR_LIMIT";
  // The key is exactly 25 units long, so this precision shows it whole. The trailing 0 has no
  // conversion to take it and must leave the text unaffected.
  EXPECT_EQ(
      format(
          u"qvNameValueGet failed for %.*S in %hs. The existing value may not be a QVChar string or NYXLONG.",
          25, key, "qvnrlimit", 0),
      u"qvNameValueGet failed for OSENV.NYX_RNG_ERROR_LIMIT in qvnrlimit. The existing value may not be a "
      u"QVChar string or NYXLONG.");
  // The first 10 units of the key end just after "NYX_", which shows that the precision limits the
  // text even though more follows.
  EXPECT_EQ(format(u"%s failed for %.*S in %hs", u"qvNameValueSet", 10, key, "qvnrlset"),
            u"qvNameValueSet failed for OSENV.NYX_ in qvnrlset");
  // The value 0.25 takes 4 of the 20 columns, leaving 16 spaces in front of it.
  EXPECT_EQ(format(u"%hs(%.*S)=%20g", "qvnrdget", 5, key, 0.25, 0), u"qvnrdget(OSENV)=                0.25");
  EXPECT_EQ(format(u"%hs(%.*S) '%.*S' != '%.*S' %i", "qvnrlook", 5, key, 3, u"ALL", 4, u"NONE", 9, 0),
            u"qvnrlook(OSENV) 'ALL' != 'NONE' 9");
}

TEST_F(FormatterTest, TinyCapacitiesCutTheTextAndNeverOverrun) {
  // Joins padding on either side, a double and a zero-filled hexadecimal number, so the cuts below
  // fall inside every kind of output. The full text is 25 units long.
  const std::u16string full = format(u"%5i|%-4hs|%g|%08llx", 42, "ab", 0.125, uint64_t{0xff});
  ASSERT_EQ(full, u"   42|ab  |0.125|000000ff");
  // Runs from 1, where only the terminator fits, to 27. Capacity 26 is the first that holds all 25
  // units and the terminator.
  for (int64_t capacity = 1; capacity <= static_cast<int64_t>(full.size()) + 2; ++capacity) {
    const std::u16string cut = format_into(capacity, u"%5i|%-4hs|%g|%08llx", 42, "ab", 0.125, uint64_t{0xff});
    // One unit is reserved for the terminator: capacity 6 yields the five units "   42", and
    // capacity 1 yields an empty text.
    const size_t expected = std::min(full.size(), static_cast<size_t>(capacity - 1));
    EXPECT_EQ(cut, full.substr(0, expected)) << "capacity " << capacity;
    // A cut is reported as truncation, but the shortened text is still delivered and terminated.
    EXPECT_EQ(status, expected < full.size() ? kHostTruncated : 0u) << "capacity " << capacity;
  }
  // Padding that is far too wide stops at the capacity.
  EXPECT_EQ(format_into(8, u"%2000000000i", 1), u"       ");
  // The same holds for the greatest 32-bit width passed as an argument: seven spaces fill the
  // buffer and the text itself is never reached.
  EXPECT_EQ(format_into(8, u"%*s", 2147483647, u"x"), u"       ");
  // A huge precision is bounded too; three units remain for "1.0" out of two billion decimals.
  EXPECT_EQ(format_into(4, u"%.2000000000f", 1.0), u"1.0");
}

TEST_F(FormatterTest, ACutNeverSplitsASurrogatePair) {
  // The character takes two UTF-16 units. Capacity 3 leaves room for "a" and one half, so the
  // whole character is dropped; capacity 4 holds both halves.
  EXPECT_EQ(format_into(3, u"a%s", u"\U0001F600"), u"a");
  EXPECT_EQ(format_into(4, u"a%s", u"\U0001F600"), u"a\U0001F600");
}

TEST_F(FormatterTest, RefusesMissingBuffersWithoutWriting) {
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  // A value no call would produce here, so the 0 expected below proves that even a refused call
  // sets the length.
  int64_t length = 99;
  EXPECT_EQ(messages()->format(messages(), u"abc", 0, buffer, 0, &length), kHostBadRequest);
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_EQ(length, 0);
  EXPECT_EQ(messages()->format(messages(), u"abc", 0, nullptr, 10, &length), kHostBadRequest);
  // With a usable buffer but no text the request is still refused, and the buffer becomes an empty
  // string, unlike the zero-capacity call that left it alone.
  EXPECT_EQ(messages()->format(messages(), nullptr, 0, buffer, 4, &length), kHostBadRequest);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST(ArgumentKinds, FollowTheConversions) {
  using K = qvhost::ArgumentKind;
  // A star contributes an int32 ahead of its conversion's own kind, so %.*S counts as int32 then
  // text16. The level prefix, the doubled percent sign and the unknown %q contribute nothing,
  // which leaves nine kinds.
  EXPECT_EQ(qvhost::argument_kinds(u"%3z%hs %.*S %*i %lli %llx %g %% %q %s"),
            (std::vector<K>{K::text8, K::int32, K::text16, K::int32, K::int32, K::int64, K::int64,
                            K::floating, K::text16}));
  EXPECT_TRUE(qvhost::argument_kinds(u"%1z plain %").empty());
}

}  // namespace
