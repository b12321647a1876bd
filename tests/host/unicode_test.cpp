// The reference host's text helpers: UTF-8 <-> UTF-16 round trips and replacements, bounded
// transcoding that never splits a character, and the case mappings.
#include "host/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Unicode, Utf8RoundTripsAndReplacesWhatIsIllFormed) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e acute, euro, an emoji
  const std::u16string units = qvhost::decode_utf8(text);
  EXPECT_EQ(units, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(qvhost::encode_utf8(units), text);
  const struct {
    std::string bytes;
    std::u16string decoded;
  } ill_formed[] = {
      {"\x80", u"\uFFFD"},                      // a lone continuation byte
      {"\xC3", u"\uFFFD"},                      // a sequence cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // an overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate
  };
  for (const auto& c : ill_formed)
    EXPECT_EQ(qvhost::decode_utf8(c.bytes), c.decoded) << c.bytes.size();
  EXPECT_EQ(qvhost::encode_utf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(Unicode, BoundedTranscodingStopsBeforeACharacterThatDoesNotFit) {
  const std::string text = "ab\xF0\x9F\x98\x80";
  char16_t target[4] = {};
  const qvhost::Transcoded three = qvhost::transcode_utf8(text, target, 3);
  EXPECT_EQ(three.units_written, 2u);  // the pair would need units 3 and 4
  EXPECT_EQ(three.bytes_read, 2u);
  EXPECT_FALSE(three.complete);
  const qvhost::Transcoded four = qvhost::transcode_utf8(text, target, 4);
  EXPECT_EQ(four.units_written, 4u);
  EXPECT_TRUE(four.complete);
}

// ASCII goes unit for unit up to the bound, and what follows it is decoded as before.
TEST(Unicode, BoundedTranscodingOfAsciiAndWhatFollowsIt) {
  const struct {
    std::string text;
    size_t capacity;
    std::u16string written;
    bool complete;
  } cases[] = {
      {"MT64", 4, u"MT64", true},
      {"MTHYBRID", 2, u"MT", false},
      {"", 0, u"", true},
      {"ab\xC3\xA9z", 4, u"ab\u00E9z", true},
      {"ab\xC3\xA9z", 3, u"ab\u00E9", false},
      {"a\x80"
       "b",
       3, u"a\uFFFDb", true},
  };
  for (const auto& c : cases) {
    char16_t target[8] = {};
    const qvhost::Transcoded result = qvhost::transcode_utf8(c.text, target, c.capacity);
    EXPECT_EQ(std::u16string(target, result.units_written), c.written) << c.text;
    EXPECT_EQ(result.complete, c.complete) << c.text;
  }
  EXPECT_FALSE(qvhost::transcode_utf8("MT", nullptr, 2).complete);
  EXPECT_EQ(qvhost::transcode_utf8("MT", nullptr, 2).units_written, 0u);
}

TEST(Unicode, CaseMappings) {
  const struct {
    char16_t lower;
    char16_t upper;
  } pairs[] = {{u'a', u'A'}, {0xE9, 0xC9}, {0x3B1, 0x391}, {0x430, 0x410}, {0xFF41, 0xFF21}};
  for (const auto& p : pairs) {
    EXPECT_EQ(qvhost::upper_case(p.lower), p.upper) << std::hex << int(p.lower);
    EXPECT_EQ(qvhost::lower_case(p.upper), p.lower) << std::hex << int(p.upper);
  }
  EXPECT_EQ(qvhost::upper_case(char16_t{0xF7}), 0xF7);  // the division sign has no case
  EXPECT_EQ(qvhost::upper_case(std::string("mtHybrid \xC3\xA9")), "MTHYBRID \xC3\x89");
  // Bytes that are not UTF-8 come back as they were.
  EXPECT_EQ(qvhost::upper_case(std::string("x\xE9y")), "X\xE9Y");
}

}  // namespace
