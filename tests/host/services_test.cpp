// The host's context services: call contexts, journals, switches, the clock, the processor record,
// transcoding and case mapping.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "host/unicode.h"
#include "support/hosted_test.h"

namespace {

using qvtest::HostedTest;

using qvhost::kHostBadRequest;
using qvhost::kHostTruncated;

// ---- Call contexts and locks ----------------------------------------------------------------------

TEST_F(HostedTest, CallContextsComeWithOrWithoutLockAndPool) {
  // The first argument asks for a lock. The second asks for a pool and is on when left out, so
  // this context has a pool of its own and no lock.
  CallContext* plain = host_.new_call_context(false);
  EXPECT_EQ(plain->lock, nullptr);
  ASSERT_NE(plain->pool, nullptr);
  EXPECT_EQ(plain->limits, nullptr);
  void* block = plain->pool->allocate(plain->pool, 20, QV_ZERO_FILL);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(host_.live_blocks(plain->pool), 1);
  CallContext* bare = host_.new_call_context(true, false);
  EXPECT_EQ(bare->pool, nullptr);
  EXPECT_NE(bare->lock, nullptr);
}

// ---- Journals -------------------------------------------------------------------------------------

TEST_F(HostedTest, JournalsRecordWhatWasCalled) {
  const JournalRequest request{{0, 0}, 0x40000000u, 0};
  Journal* journal = host_.parent()->open_journal(host_.parent(), &request, 0, u"qvfncwubit Jnl");
  ASSERT_NE(journal, nullptr);
  journal->pre_close(journal, 1, 2, 3);
  journal->release(journal);
  EXPECT_EQ(host_.journal_calls(),
            (std::vector<std::string>{"open qvfncwubit Jnl", "pre_close 1 2 3", "release"}));
  EXPECT_EQ(host_.contract_violations(), 0);
  // Releasing twice is one violation. Together, this call and the refused open below add a single
  // entry to the three calls already recorded.
  journal->release(journal);
  EXPECT_EQ(host_.contract_violations(), 1);

  host_.faults().no_journal = true;
  EXPECT_EQ(host_.parent()->open_journal(host_.parent(), &request, 0, u"other"), nullptr);
  EXPECT_EQ(host_.journal_calls().size(), 4u);
}

// ---- Context switches, task and host words --------------------------------------------------------

TEST_F(HostedTest, ContextAppliesTheServiceSwitches) {
  EXPECT_EQ(context()->messages, messages());
  EXPECT_NE(context()->map_case, nullptr);
  EXPECT_NE(context()->locale, nullptr);
  // The switches take effect at the next call to context(), where the service shows as null.
  // Turning them off brings back the same message service pointer as before.
  host_.faults().no_message_service = true;
  host_.faults().no_case_mapping = true;
  EXPECT_EQ(context()->messages, nullptr);
  EXPECT_EQ(context()->map_case, nullptr);
  host_.faults().no_message_service = false;
  host_.faults().no_case_mapping = false;
  EXPECT_EQ(context()->messages, messages());
  EXPECT_NE(context()->map_case, nullptr);
}

// ---- Clock ----------------------------------------------------------------------------------------

double clock_reading(HostContext* context) {
  // The host fills in two doubles, and the reading is the first minus the second. Starting both at
  // zero means that a call which wrote nothing reads as 0, which the check on the start value
  // rejects.
  double pair[2] = {0, 0};
  EXPECT_EQ(context->system_info(context, 16, pair, QV_SYSINFO_CLOCK), QV_OK);
  return pair[0] - pair[1];
}

TEST_F(HostedTest, ClockTicksFinelyOrNotAtAll) {
  const double start = clock_reading(context());
  double smallest_step = 1.0;
  double previous = start;
  // Stops as soon as a step of at most 1e-7 has been seen. The cap on rounds lets a coarse clock
  // fail the check instead of looping forever.
  for (int i = 0; i < 1000000 && smallest_step > 1e-7; ++i) {
    const double now = clock_reading(context());
    ASSERT_GE(now, previous);
    // Equal readings are allowed but skipped, since a step of zero would satisfy the resolution
    // check without proving anything.
    if (now > previous) smallest_step = std::min(smallest_step, now - previous);
    previous = now;
  }
  EXPECT_LT(smallest_step, 1e-6) << "the clock should resolve well below a microsecond";
  EXPECT_GT(start, 0.0);

  host_.faults().clock_never_ticks = true;
  const double frozen = clock_reading(context());
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(clock_reading(context()), frozen);
}

// ---- Processor record -----------------------------------------------------------------------------

bool cpuid_says_rdrand() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  // RDRAND is bit 30 of ECX in CPUID leaf 1. The call returns 0 when the leaf is not supported,
  // and testing that first keeps c from being read before it is set.
  return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & (1u << 30)) != 0;
#else
  return false;
#endif
}

const ProcessorRecord* query_processor(HostContext* context) {
  ProcessorQuery query;
  // Fills the whole query with a known byte, so the loop below can tell that the host wrote
  // nothing ahead of the processor pointer.
  std::memset(&query, 0x5A, sizeof query);
  EXPECT_EQ(context->system_info(context, 16, &query, QV_SYSINFO_PROCESSOR), QV_OK);
  for (size_t i = 0; i < offsetof(ProcessorQuery, processor); ++i)
    EXPECT_EQ(query.reserved[i], 0x5A);
  return query.processor;
}

bool has_rdrand_bit(const ProcessorRecord* record) {
  return (reinterpret_cast<const uint8_t*>(record)[QV_PROCESSOR_RDRAND_BYTE] & QV_PROCESSOR_RDRAND_BIT) != 0;
}

TEST_F(HostedTest, ProcessorRecordFollowsCpuidAndTheSwitches) {
  const ProcessorRecord* real = query_processor(context());
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->invalid, 0u);
  EXPECT_EQ(has_rdrand_bit(real), cpuid_says_rdrand());

  // The switches stay on and build up through the test. Each later one wins over those before it:
  // first the bit is cleared, then the record is marked invalid, and at last the pointer is null
  // although the query itself still returns QV_OK.
  host_.faults().no_hardware_rng = true;
  const ProcessorRecord* without = query_processor(context());
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->invalid, 0u);
  EXPECT_FALSE(has_rdrand_bit(without));

  host_.faults().invalid_processor = true;
  const ProcessorRecord* invalid = query_processor(context());
  ASSERT_NE(invalid, nullptr);
  EXPECT_NE(invalid->invalid, 0u);

  host_.faults().no_processor_record = true;
  EXPECT_EQ(query_processor(context()), nullptr);

  // Records handed out earlier keep what they said.
  EXPECT_EQ(real->invalid, 0u);
  EXPECT_EQ(has_rdrand_bit(real), cpuid_says_rdrand());
}

// ---- Transcoding and case mapping -----------------------------------------------------------------

struct Conversion {
  QvStatus status;
  std::u16string text;
};

Conversion convert(HostContext* context, const char* source, int64_t source_bytes, int64_t target_bytes) {
  // Sixteen units of a marker value, more than some rows allow the host to use, so that a write
  // past the stated target size is visible.
  std::vector<char16_t> target(16, 0xBBBB);
  int64_t written = -1;
  HostLocale* locale = context->locale;
  const QvStatus status =
      locale->convert(locale, source, source_bytes, target.data(), target_bytes, &written, 0);
  // Rounds down to whole units: 7 bytes give a limit of 3, so the odd last byte must stay
  // untouched too.
  const size_t limit = target_bytes > 0 ? static_cast<size_t>(target_bytes) / 2 : 0;
  for (size_t i = limit; i < target.size(); ++i)
    EXPECT_EQ(target[i], 0xBBBB) << "written past the target";
  EXPECT_GE(written, 0);
  // The count that comes back is in UTF-16 units, although both sizes passed in are in bytes.
  return {status, std::u16string(target.data(), static_cast<size_t>(written))};
}

TEST_F(HostedTest, TranscoderConvertsUtf8WithinTheTarget) {
  // Three source bytes cover h and the two-byte letter, giving 2 units. A target of 6 or 7 bytes
  // holds 3 units, so the text is cut after the first l and reported as truncated. A source length
  // of -1 reads up to the terminator, and a null source is empty text, not an error. Each
  // malformed byte becomes one replacement character, and the bracket after the broken lead byte
  // survives.
  const char* text = "h\xc3\xa9llo";  // 6 bytes, 5 units
  struct Row {
    const char* source;
    int64_t source_bytes;
    int64_t target_bytes;
    QvStatus status;
    std::u16string expected;
  } const rows[] = {
      {text, 6, 32, QV_OK, u"h\u00e9llo"},
      {text, -1, 32, QV_OK, u"h\u00e9llo"},
      {text, 3, 32, QV_OK, u"h\u00e9"},
      {text, 6, 6, kHostTruncated, u"h\u00e9l"},
      {text, 6, 7, kHostTruncated, u"h\u00e9l"},
      {text, 6, 0, kHostTruncated, u""},
      {"\xf0\x9f\x98\x80!", 5, 2, kHostTruncated, u""},  // a surrogate pair is never split
      {"\xf0\x9f\x98\x80!", 5, 6, QV_OK, u"\U0001F600!"},
      {"a\xff\xc3(b", 5, 32, QV_OK, u"a\uFFFD\uFFFD(b"},
      {"\xed\xa0\x80", 3, 32, QV_OK, u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate is not a character
      {nullptr, 4, 32, QV_OK, u""},
  };
  for (const Row& row : rows) {
    const Conversion result = convert(context(), row.source, row.source_bytes, row.target_bytes);
    EXPECT_EQ(result.status, row.status) << row.target_bytes;
    EXPECT_EQ(result.text, row.expected) << row.target_bytes;
  }
}

TEST_F(HostedTest, CaseMappingCoversTheCommonScripts) {
  const char16_t pairs[][2] = {
      {u'a', u'A'},   {u'z', u'Z'},     {0xE9, 0xC9},     {0xFE, 0xDE},     {0xFF, 0x178},
      {0x101, 0x100}, {0x142, 0x141},   {0x17E, 0x17D},   {0x14B, 0x14A},   {0x3B1, 0x391},
      {0x3C9, 0x3A9}, {0x3AC, 0x386},   {0x3CE, 0x38F},   {0x3E3, 0x3E2},   {0x430, 0x410},
      {0x44F, 0x42F}, {0x451, 0x401},   {0x461, 0x460},   {0x4C2, 0x4C1},   {0x4D1, 0x4D0},
      {0x561, 0x531}, {0x1E01, 0x1E00}, {0x2170, 0x2160}, {0x24D0, 0x24B6}, {0xFF41, 0xFF21},
  };
  auto map = [&](char16_t unit, int32_t to_upper) { return context()->map_case(context(), unit, to_upper); };
  for (const auto& pair : pairs) {
    EXPECT_EQ(static_cast<int>(map(pair[0], 1)), static_cast<int>(pair[1])) << std::hex << int(pair[0]);
    EXPECT_EQ(static_cast<int>(map(pair[1], 0)), static_cast<int>(pair[0])) << std::hex << int(pair[1]);
    // A unit that is already upper case must come back unchanged, so mapping twice is the same as
    // mapping once.
    EXPECT_EQ(static_cast<int>(map(pair[1], 1)), static_cast<int>(pair[1])) << std::hex << int(pair[1]);
  }
  // Only the upward direction is checked here. For example, 0x17F and s both have S as upper case,
  // so lowering S cannot give both back.
  const char16_t one_way[][2] = {{0xB5, 0x39C}, {0x131, u'I'}, {0x17F, u'S'}, {0x3C2, 0x3A3}, {0x4CF, 0x4C0}};
  for (const auto& pair : one_way)
    EXPECT_EQ(static_cast<int>(map(pair[0], 1)), static_cast<int>(pair[1]));
  // These have no single-unit upper case. 0xF7 is the trap: it lies among letters that sit 0x20
  // above their capitals, and subtracting 0x20 would turn the division sign into the
  // multiplication sign 0xD7.
  for (char16_t unchanged : {u'1', u' ', char16_t{0xDF}, char16_t{0xF7}, char16_t{0xD7}, char16_t{0x4E00}}) {
    EXPECT_EQ(map(unchanged, 1), unchanged);
  }
}

TEST(Utf, RoundTripAndReplacement) {
  // Characters of 1, 2, 3 and 4 bytes, ten bytes in all, which become five units because the last
  // one needs a surrogate pair.
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  EXPECT_EQ(qvhost::utf16(text), u"a\u00e9\u20ac\U0001F600");
  EXPECT_EQ(qvhost::utf8(qvhost::utf16(text)), text);
  // A lone surrogate has no UTF-8 form and is written as the replacement character, so the round
  // trip holds only for well-formed text.
  EXPECT_EQ(qvhost::utf8(u"x\xD800y"), "x\xef\xbf\xbdy");
  EXPECT_EQ(qvhost::utf16("\xc0\xaf"), u"\uFFFD\uFFFD");  // overlong
}

}  // namespace
