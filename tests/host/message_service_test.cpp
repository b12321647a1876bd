// The host's message catalogue and message service: texts, compose, report and print, and the sinks.
#include <cstdio>
#include <string>
#include <vector>

#include "host/formatter.h"
#include "support/file_contents.h"
#include "support/hosted_test.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using qvtest::HostedTest;

using qvhost::ArgumentKind;
using qvhost::kHostMessageFailed;
using qvhost::kHostTruncated;
using qvhost::Message;

// ---- The catalogue --------------------------------------------------------------------------------

struct Expected {
  uint32_t code;
  // One kind for each argument, in the order the text takes them. The level prefix takes none, so
  // it has no entry here.
  std::vector<ArgumentKind> kinds;
  const char* level_prefix;  // "" when the text has none
};

// Each row stands for one catalogue text. The test below compares the two counts, so a text added
// to the catalogue needs a row here too.
std::vector<Expected> every_code() {
  using K = ArgumentKind;
  return {
      {0x8c7fe817, {K::floating, K::text16}, ""},
      {0x8c7fe818, {K::floating, K::int64, K::text16, K::int64, K::int64}, ""},
      {0x8c7fe819, {K::floating, K::int64, K::floating}, ""},
      {0x8c7fe81a, {K::floating, K::text16}, ""},
      {0x8c7fe81b, {K::floating, K::int64, K::text16}, ""},
      {0x8c7fe81c, {K::int64, K::int64, K::text16}, ""},
      {0x8c7fe828, {K::text8, K::int64}, ""},
      {0x8c7fe829, {K::text8, K::int64, K::int64}, ""},
      {0x8c7fe82a, {K::text8, K::int64, K::int64, K::int64, K::int64}, ""},
      {0x8c7fe851, {K::text8}, ""},
      {0x8c7fe852, {K::text8, K::int64}, ""},
      {0x8c7fe80b, {}, ""},
      {0x8c7fe80c, {}, ""},
      {0x8c7fe80d, {}, ""},
      {0x8c7fe80f, {}, ""},
      {0x8c7fe810, {}, ""},
      {0x8c7fe8c8, {K::int32, K::text16, K::int32, K::text16, K::int64, K::int64}, ""},
      {0x8c7fe8c9, {K::int32, K::text16, K::int32, K::text16}, ""},
      {0x8c7fe8ca, {K::int32, K::text16}, ""},
      {0x8c7febe9, {K::int32, K::text8}, "%3z"},
      {0x8c7fec07, {K::text8, K::int32}, "%1z"},
      {0x8c7fec08, {K::text8, K::int32}, "%1z"},
      {0x8c7fec09, {K::text8, K::int32, K::int32}, "%1z"},
      {0x8c7fec0a, {K::text8, K::int32, K::int64, K::int32, K::int64}, "%1z"},
      {0x8c7fec0b, {K::text8, K::int32, K::int32, K::int32, K::int32}, "%1z"},
      {0x8c7fec0c, {K::text8, K::int32, K::int64, K::int32, K::int64}, "%1z"},
      {0x803fc002, {}, ""},
      {0x803fc009, {}, ""},
      {0x803fc264, {}, ""},
      {0x803fc26a, {}, ""},
      {qvhost::kHostTruncated, {}, ""},
      {qvhost::kHostBadRequest, {}, ""},
      {qvhost::kHostMessageFailed, {}, ""},
      {0x8001d802, {}, ""},
      {0x8001d811, {}, ""},
      {0x0001d804, {}, ""},
  };
}

TEST(Catalogue, EveryCodeHasATextWhoseConversionsMatchItsArguments) {
  for (const Expected& expected : every_code()) {
    const char16_t* text = qvhost::ReferenceHost::catalogue_text(expected.code);
    ASSERT_NE(text, nullptr) << std::hex << expected.code;
    const std::u16string_view view(text);
    EXPECT_EQ(qvhost::argument_kinds(view), expected.kinds) << std::hex << expected.code;
    const std::string prefix = qvhost::utf8(view.substr(0, 3));
    if (*expected.level_prefix != '\0') {
      EXPECT_EQ(prefix, expected.level_prefix) << std::hex << expected.code;
    } else {
      EXPECT_FALSE(prefix.size() == 3 && prefix[0] == '%' && prefix[2] == 'z') << std::hex << expected.code;
    }
    // Every '%' is a conversion that takes an argument or the level prefix: nothing else is left over.
    size_t percents = 0;
    for (char16_t unit : view.substr(*expected.level_prefix ? 3 : 0))
      percents += unit == u'%';
    // A '%.*' conversion has two kinds, a length and a text, under a single '%', so one is taken
    // off for each. For 0x8c7fe8c8 that is 6 kinds less 2, which makes 4 percents.
    size_t conversions = expected.kinds.size();
    for (size_t i = 0; i + 1 < view.size(); ++i)
      conversions -= view.substr(i, 3) == u"%.*";  // '*' and its text
    EXPECT_EQ(percents, conversions) << std::hex << expected.code;
  }
  // With a text found for each row above, equal counts mean that the catalogue has no code the
  // table lacks.
  EXPECT_EQ(qvhost::ReferenceHost::catalogue_codes().size(), every_code().size());
  EXPECT_EQ(qvhost::ReferenceHost::catalogue_text(0x8c7fe8ffu), nullptr);
}

class MessagesTest : public HostedTest {
 protected:
  // Arguments are passed on with the types they arrive in, so callers must write the width the
  // conversions expect, such as uint64_t{5} for an int64 kind. Status 0 is required even for an
  // unknown code.
  template <class... Args>
  std::string compose(uint32_t code, Args... args) {
    char16_t buffer[1000];
    int64_t length = -1;
    EXPECT_EQ(messages()->compose(messages(), code, buffer, 1000, &length, args...), 0u);
    return qvhost::utf8(std::u16string_view(buffer, static_cast<size_t>(length)));
  }
};

TEST_F(MessagesTest, CataloguedTextsShowTheirArguments) {
  const char16_t* label = u"MTHYBRID";
  const char16_t* key = u"OSENV.NYX_RNG_NOTE_LIMIT";
  // The last two arguments are the same number, since the text shows it in decimal and in
  // hexadecimal and each conversion takes its own argument.
  EXPECT_EQ(
      compose(0x8c7fe818, 1.5, uint64_t{4294967295u}, label, uint64_t{2147483647}, uint64_t{2147483647}),
      "The seed 1.5 is not a whole number from 1 to 4294967295 as method MTHYBRID needs; the seed "
      "2147483647 (0x7fffffff) is used instead.");
  EXPECT_EQ(
      compose(0x8c7fe82a, "Threefry 4x64", uint64_t{5}, uint64_t{5}, uint64_t{1} << 40, uint64_t{1} << 40),
      "Random numbers come from Threefry 4x64 with seed 5 (0x5) and key 1099511627776 (0x10000000000).");
  // 5 and 24 are the lengths of the two texts that follow them; changing a text means changing its
  // number.
  EXPECT_EQ(compose(0x8c7fe8c8, 5, u"12abc", 24, key, int64_t{-9007199254740992}, int64_t{9007199254740992}),
            "The value '12abc' of OSENV.NYX_RNG_NOTE_LIMIT is not a whole number from -9007199254740992 to "
            "9007199254740992.");
  EXPECT_EQ(compose(0x8c7fe852, "MT64", int64_t{2504}), "Method MT64 keeps 2504 bytes of state.");
  // compose keeps the %1z prefix, which report drops. The final 0 lies beyond the five arguments
  // of this text and has no effect.
  EXPECT_EQ(
      compose(0x8c7fec0c, "RANDPERM", 2, uint64_t{12}, 3, uint64_t{5}, 0),
      "%1zRANDPERM: argument 2 holds a value of length 12, which argument 3 cannot hold (its greatest length "
      "is 5).");
  EXPECT_EQ(compose(0x8c7febe9, 5, "RANDPERK", 0).substr(0, 3), "%3z");
  EXPECT_EQ(compose(0x12345678u, 1.0), "Unknown status 0x12345678.");
}

TEST_F(MessagesTest, ComposeCutsAtItsCapacity) {
  char16_t buffer[12];
  int64_t length = -1;
  // The capacity counts the terminator: 10 units hold 9 characters and a zero, and length reports
  // the 9. The cut text is still written, along with the status.
  EXPECT_EQ(messages()->compose(messages(), 0x8c7fe851, buffer, 10, &length, "a long description"),
            kHostTruncated);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(std::u16string(buffer), u"Random-nu");
  // Capacity 0 has no room even for the terminator, so it is refused rather than cut.
  EXPECT_EQ(messages()->compose(messages(), 0x8c7fe851, buffer, 0, &length, "x"), qvhost::kHostBadRequest);
}

TEST_F(MessagesTest, ReportShowsTheCodeAtItsSeverity) {
  EXPECT_EQ(messages()->report(messages(), 1, 0x8c7fe851, "Mersenne Twister"), 0u);
  EXPECT_EQ(messages()->report(messages(), 4, 0x8c7fec07, "RANDPERM", 3, 0), 0u);
  EXPECT_EQ(messages()->report(messages(), 4, 0x0badc0deu), 0u);
  EXPECT_EQ(messages()->report(messages(), 4, 0u), 0u);  // nothing to show
  const std::vector<Message> shown = sink_.messages();
  // Four calls leave three messages: code 0 succeeds without reaching the sink, while an unknown
  // code is shown with a general text.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].level, 1);
  EXPECT_EQ(shown[0].code, 0x8c7fe851u);
  EXPECT_EQ(qvhost::utf8(shown[0].text), "Random-number method registered: Mersenne Twister.");
  EXPECT_EQ(qvhost::utf8(shown[1].text), "RANDPERM: argument 3 cannot be used.");  // level prefix dropped
  EXPECT_EQ(qvhost::utf8(shown[2].text), "Unknown status 0x0badc0de.");
  EXPECT_EQ(sink_.codes(), (std::vector<uint32_t>{0x8c7fe851u, 0x8c7fec07u, 0x0badc0deu}));

  // The sink is emptied first, so that the last check can show that the failed report delivered
  // nothing.
  sink_.clear();
  host_.faults().fail_report = true;
  const QvStatus failed = messages()->report(messages(), 4, 0x8c7fe810);
  EXPECT_EQ(failed, kHostMessageFailed);
  EXPECT_NE(qvhost::ReferenceHost::catalogue_text(failed), nullptr);
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(MessagesTest, PrintFormatsItsTextAtTheLevelGiven) {
  // The 0 after the format is its length, and it takes the whole text, as -1 does below. The
  // precision 5 cuts OSENV.X to OSENV.
  EXPECT_EQ(
      messages()->print(messages(), 1, u"%hs(%.*S)=%lli", 0, "qvnrlimit", 5, u"OSENV.X", int64_t{-1}, 0), 0u);
  EXPECT_EQ(messages()->print(messages(), 4, u"abcdef", 3), 0u);
  // Three units leave ab%, whose lone '%' is shown as it stands.
  EXPECT_EQ(messages()->print(messages(), 2, u"ab%i", 3), 0u);  // the length cuts the conversion off
  // Unlike report, print leaves a level prefix in the text.
  EXPECT_EQ(messages()->print(messages(), 3, u"%1zkept", -1), 0u);
  EXPECT_EQ(messages()->print(messages(), 3, nullptr, 0), qvhost::kHostBadRequest);
  const std::vector<Message> shown = sink_.messages();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].level, 1);
  EXPECT_EQ(shown[0].code, 0u);
  EXPECT_EQ(sink_.texts(), (std::vector<std::string>{"qvnrlimit(OSENV)=-1", "abc", "ab%", "%1zkept"}));
  EXPECT_EQ(shown[1].level, 4);
  // Printed messages carry code 0 and codes() leaves them out, so it is empty although four
  // messages arrived.
  EXPECT_TRUE(sink_.codes().empty());
}

TEST_F(MessagesTest, FurtherServicesShowOnTheirOwnSink) {
  qvhost::CapturedSink site_sink;
  MessageService* site = host_.new_message_service(&site_sink);
  ASSERT_NE(site, messages());
  site->report(site, 4, 0x8001d802u);
  EXPECT_TRUE(sink_.messages().empty());
  EXPECT_EQ(site_sink.codes(), (std::vector<uint32_t>{0x8001d802u}));
}

// ---- Sinks ----------------------------------------------------------------------------------------

#ifndef _WIN32
TEST(StderrSink, WritesOneLinePerMessageWithItsLevelPrefix) {
  std::FILE* capture = qvtest::temporary_file();
  // This check comes before the redirect, so leaving the test here cannot leave stderr pointing
  // elsewhere.
  ASSERT_NE(capture, nullptr);
  // Text already buffered must go out before the descriptor is switched, or it would land in the
  // capture.
  std::fflush(stderr);
  // saved is a second descriptor for the real stderr; without it the redirect could not be undone.
  const int saved = dup(fileno(stderr));
  dup2(fileno(capture), fileno(stderr));
  qvhost::StderrSink sink;
  // The first number chooses the prefix: 0 gives none, and 1 to 4 give TRACE, NOTE, WARNING and
  // ERROR.
  sink.emit({0, 0, u"plain"});
  sink.emit({1, 0, u"trace"});
  sink.emit({2, 1, u"note \u00e9"});
  sink.emit({3, 2, u"warning"});
  sink.emit({4, 3, u"error"});
  // The lines must be flushed while the descriptor still leads to the capture; after the next dup2
  // they would go to the real stderr.
  std::fflush(stderr);
  dup2(saved, fileno(stderr));
  close(saved);
  const std::string written = qvtest::contents(capture);
  std::fclose(capture);
  EXPECT_EQ(written, "plain\nTRACE: trace\nNOTE: note \xc3\xa9\nWARNING: warning\nERROR: error\n");
}
#endif

}  // namespace
