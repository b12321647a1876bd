// Method selection: aliases, case and blanks, the 15-character limit, the configured default, the
// hardware check, and both the UTF-16 and the 8-bit (transcoded) paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "engines/engine_table.h"
#include "engines/hardware.h"
#include "engines/rng_method.h"
#include "host/reference_host.h"
#include "stream/rng_stream.h"
#include "stream/seed_slots.h"
#include "stream/stream_request.h"

namespace {

// Resolves generator names through qv::select_method and compares the engine and status that come
// back. Each test runs with a reference host installed in the global host context; two helpers
// pass a name as 8-bit or UTF-16 text and return the filled record's engine name with the status.
// A refused name still fills the record, with MTHYBRID, so the status is what tells a refusal from
// a choice. Some tests change what the host supplies: the configured default method, the hardware
// fault switch or the transcoder.
constexpr uint32_t kNameNotUsable = 0x8c7fe80bu;
constexpr uint32_t kNoHardware = 0x8c7fe80cu;

class SelectMethod : public ::testing::Test {
 protected:
  void SetUp() override { qv::host_context = host.context(); }
  // The host is a fixture member and dies with the fixture, so the global pointer is cleared
  // before it could dangle.
  void TearDown() override { qv::host_context = nullptr; }

  struct Outcome {
    std::string engine;
    uint32_t status;
  };
  // A length of -1 lets select_method measure the text itself. The record is local, so the outcome
  // takes its own copy of the engine name.
  Outcome select_8bit(const std::string& name, int64_t length = -1) {
    qv::RngMethod method{};
    const uint32_t status = qv::select_method(name.c_str(), length, &method, 0);
    return {method.name, status};
  }
  // The flag makes select_method read the pointer as UTF-16; with flags of 0, as in select_8bit,
  // the same argument is read as 8-bit text.
  Outcome select_wide(const std::string& name) {
    const std::u16string wide = qvhost::utf16(name);
    qv::RngMethod method{};
    const uint32_t status = qv::select_method(wide.c_str(), -1, &method, qv::kStreamRequestWide);
    return {method.name, status};
  }

  // The host is given the sink's address, so the sink is declared first: it is built before the
  // host and destroyed after it.
  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
};

struct Case {
  const char* name;
  const char* engine;
  uint32_t status;
};

// Every alias, in both cases, and the names that are not usable.
constexpr Case kCases[] = {
    {"XOR64", "XOR64", 0},
    {"XOR128", "XOR128", 0},
    {"XOR1024", "XOR1024", 0},
    {"XOR4096", "XOR4096", 0},
    {"XORGENS", "XORGENS", 0},
    {"TF", "FRY4X64", 0},
    {"TF2", "FRY2X64", 0},
    {"TF4", "FRY4X64", 0},
    {"THREEFRY", "FRY4X64", 0},
    {"THREEFRY2X32", "FRY2X32", 0},
    {"THREEFRY2X64", "FRY2X64", 0},
    {"THREEFRY4X64", "FRY4X64", 0},
    {"TRNG", "RDRAND", 0},
    {"SUBKEY32", "SUBKEY32", 0},
    {"SUBKEY64", "SUBKEY64", 0},
    {"RANUNI", "RANUNI", 0},
    {"RDRAND", "RDRAND", 0},
    {"PCG", "PCG64I", 0},
    {"PCG32I", "PCG32I", 0},
    {"PCG64I", "PCG64I", 0},
    {"MH3", "MH3", 0},
    {"MT", "MT64", 0},
    {"MT1998", "MT1998", 0},
    {"MT2002", "MT32", 0},
    {"MT32", "MT32", 0},
    {"MT64", "MT64", 0},
    {"MTHYBRID", "MTHYBRID", 0},
    {"HARD", "RDRAND", 0},
    {"HARDWARE", "RDRAND", 0},
    {"FRY2X32", "FRY2X32", 0},
    {"FRY2X64", "FRY2X64", 0},
    {"FRY4X64", "FRY4X64", 0},
    {"  xor64  ", "XOR64", 0},
    {"mThYbRiD", "MTHYBRID", 0},
    {"MT64            ", "MT64", 0},  // trailing blanks do not count towards the limit
    {"XYZ", "MTHYBRID", kNameNotUsable},
    {"MT19937", "MTHYBRID", kNameNotUsable},
    {"Q", "MTHYBRID", kNameNotUsable},
    {"MT 64", "MTHYBRID", kNameNotUsable},
    {"XOR64X", "MTHYBRID", kNameNotUsable},
    {"THREEFRY4X64XYZ", "MTHYBRID", kNameNotUsable},   // 15 characters: looked up, no alias
    {"THREEFRY4X64XYZW", "MTHYBRID", kNameNotUsable},  // 16 characters
    {"MTHYBRID        X", "MTHYBRID", kNameNotUsable},
    {"MT\xc3\x89", "MTHYBRID", kNameNotUsable},  // a non-ASCII capital folds to no ASCII letter
};

// Each row runs four times, as 8-bit and UTF-16 text, as written and in lower case, and must give
// the same engine and status each time: TF and tf both select FRY4X64.
TEST_F(SelectMethod, ResolvesEveryAliasThroughBothEncodings) {
  for (const Case& c : kCases) {
    for (bool wide : {false, true}) {
      for (bool lower : {false, true}) {
        std::string name = c.name;
        // std::tolower is undefined for negative arguments other than EOF, and a char above 127
        // can be negative, hence the cast to unsigned char; the row with \xc3\x89 contains such
        // bytes.
        if (lower)
          for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const Outcome outcome = wide ? select_wide(name) : select_8bit(name);
        EXPECT_EQ(outcome.engine, c.engine) << "'" << name << "' wide=" << wide;
        EXPECT_EQ(outcome.status, c.status) << "'" << name << "' wide=" << wide;
      }
    }
  }
}

// Every name of the engine table, in 8-bit and UTF-16 form, selects the engine of its own row.
TEST_F(SelectMethod, EveryNameOfTheEngineTableSelectsItsOwnEngine) {
  int names = 0;
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    for (const char16_t* name : engine.names) {
      if (name == nullptr) continue;
      // Counted before the hardware skip, so the total does not depend on the processor that runs
      // the test.
      ++names;
      const std::string text = qvhost::utf8(name);
      // An engine without seed_state is taken to be the hardware one. Without the instruction its
      // names select MTHYBRID instead, and the comparison with the row would fail.
      if (engine.seed_state == nullptr && qv::hw_available() != 1) continue;  // hardware missing here
      EXPECT_EQ(select_8bit(text).engine, engine.values->name) << text;
      EXPECT_EQ(select_wide(text).engine, engine.values->name) << text;
    }
  }
  EXPECT_GE(names, qv::kEngineCount);  // every row has at least its own name
}

TEST_F(SelectMethod, FillsTheWideNameAndTheWholeRecord) {
  qv::RngMethod method;
  // In a zeroed record the terminator of wide_name could come from the zeroes; after this fill it
  // has to come from select_method.
  std::memset(&method, 0xab, sizeof method);
  ASSERT_EQ(qv::select_method(u"pcg32i", -1, &method, qv::kStreamRequestWide), 0u);
  EXPECT_EQ(std::u16string(method.wide_name), u"PCG32I");
  EXPECT_NE(method.uniform, nullptr);
}

TEST_F(SelectMethod, TakesTheGivenLengthAndMeasuresANegativeOne) {
  EXPECT_EQ(select_8bit("MT64XYZ", 4).engine, "MT64");
  EXPECT_EQ(select_8bit("MT64XYZ", 7).status, kNameNotUsable);
  EXPECT_EQ(select_8bit(std::string("MT\0\0", 4), 4).status, kNameNotUsable);  // NULs are no end
  EXPECT_EQ(select_8bit("RDRAND", -5).engine, "RDRAND");
  // A length of 0 is an empty name: the configured default applies.
  host.set_text(u"OSENV.NYX_RNG_METHOD", u"MH3");
  EXPECT_EQ(select_8bit("XOR64", 0).engine, "MH3");
}

TEST_F(SelectMethod, EmptyOrBlankNamesUseTheConfiguredDefault) {
  EXPECT_EQ(select_8bit("").engine, "MTHYBRID");
  EXPECT_EQ(select_8bit("").status, 0u);

  qv::RngMethod method{};
  // With a null name the length of 99 must not lead to a read: the call counts as a request
  // without a name and succeeds with the default.
  EXPECT_EQ(qv::select_method(nullptr, 99, &method, 0), 0u);
  EXPECT_STREQ(method.name, "MTHYBRID");

  struct Configured {
    const char16_t* text;
    const char* engine;
    uint32_t status;
  };
  const Configured configured[] = {
      {u"pcg32i", "PCG32I", 0},
      {u"MT64", "MT64", 0},
      {u" MT", "MTHYBRID", kNameNotUsable},  // used as read, without trimming
      {u"MT ", "MTHYBRID", kNameNotUsable},
      {u"nonsense", "MTHYBRID", kNameNotUsable},
      {u"", "MTHYBRID", 0},
      {u"threefry4x64", "FRY4X64", 0},
  };
  // Each pass overwrites the configured method and asks with a name that holds no method, so the
  // outcome comes from the setting. A request is trimmed but the setting is not: "  xor64  " works
  // as a request, while " MT" is refused as a setting.
  for (const Configured& c : configured) {
    host.set_text(u"OSENV.NYX_RNG_METHOD", c.text);
    for (const char* name : {"", "   "}) {
      const Outcome outcome = select_8bit(name);
      EXPECT_EQ(outcome.engine, c.engine) << qvhost::utf8(c.text);
      EXPECT_EQ(outcome.status, c.status) << qvhost::utf8(c.text);
    }
  }
  // A named method wins over the configured one.
  host.set_text(u"OSENV.NYX_RNG_METHOD", u"MT64");
  EXPECT_EQ(select_wide("xor128").engine, "XOR128");
}

TEST_F(SelectMethod, HardwareEngineNeedsTheInstruction) {
  // The fault switch hides the instruction even on a processor that has it, so the refusal can be
  // tested on either kind of machine. Its status differs from that of an unknown name, although
  // both fall back to MTHYBRID.
  host.faults().no_hardware_rng = true;
  qv::host_context = host.context();
  for (const char* name : {"RDRAND", "TRNG", "HARD", "hardware"}) {
    const Outcome outcome = select_8bit(name);
    EXPECT_EQ(outcome.engine, "MTHYBRID") << name;
    EXPECT_EQ(outcome.status, kNoHardware) << name;
  }
  // Engines with a state do not need it, XORGENS and RANUNI included.
  for (const char* name : {"XORGENS", "RANUNI", "MT64"}) {
    EXPECT_EQ(select_8bit(name).engine, name);
    EXPECT_EQ(select_8bit(name).status, 0u);
  }
}

// A selection after the first copies the record its engine's registration filled: every later one gives
// the same bytes, seed slots included, and raises the registration note with the same text each time.
TEST_F(SelectMethod, EverySelectionRegistersTheSameRecordWithItsNote) {
  host.set_text(u"OSENV.NYX_RNG_MESSAGES", u"ALL");
  for (int32_t row = 0; row < qv::kSeededEngineCount; ++row) {
    const std::string name = qvhost::utf8(qv::kEngineTable[row].names[0]);
    qv::RngMethod registered;
    std::memset(&registered, 0x5a, sizeof registered);
    qv::register_engine(&registered, row, 0);
    for (int round = 0; round < 3; ++round) {
      sink.clear();
      qv::RngMethod selected;
      std::memset(&selected, round, sizeof selected);
      ASSERT_EQ(qv::select_method(name.c_str(), -1, &selected, 0), 0u) << name;
      EXPECT_EQ(std::memcmp(&selected, &registered, sizeof selected), 0) << name << " round " << round;
      const std::vector<qvhost::Message> notes = sink.messages();
      ASSERT_EQ(notes.size(), 1u) << name;
      EXPECT_EQ(notes[0].code, 0x8c7fe851u);
      const std::string description = qv::kEngineTable[row].values->description;
      EXPECT_EQ(qvhost::utf8(notes[0].text),
                "Random-number method registered: " + (description.empty() ? name : description) + ".");
    }
  }
}

TEST_F(SelectMethod, NullRecordDoesNothing) {
  // With a record, XYZ would return kNameNotUsable; the 0 shows that a null record ends the call
  // without that report.
  EXPECT_EQ(qv::select_method("XYZ", -1, nullptr, 0), 0u);
}

// A transcoder that fails after writing part of the name.
struct FailingLocale {
  HostLocale locale;
  static QvStatus convert(HostLocale*, const char* source, int64_t source_bytes, QvChar16* target,
                          int64_t target_bytes, int64_t* written, int32_t) {
    int64_t n = 0;
    // Stops after two characters or when the target is full. The target size is in bytes and a
    // UTF-16 unit takes two, so 3 bytes have room for one unit: 2 * 1 fits, 2 * 2 does not.
    for (; n < source_bytes && n < 2 && 2 * (n + 1) <= target_bytes; ++n)
      target[n] = source[n];
    *written = n;
    return 0x803fc002u;
  }
};

TEST_F(SelectMethod, TranscoderFailureIsReportedAndSelectionGoesOn) {
  HostContext* context = host.context();
  FailingLocale failing{{&FailingLocale::convert}};
  // The replacement lives on this test's stack, so the host's own locale is saved and put back
  // before any check runs.
  HostLocale* own_locale = context->locale;
  context->locale = &failing.locale;
  // The two characters written before the failure are still looked up, and MT is an alias of MT64.
  // The failure shows in the message sink, while the returned status stays 0.
  const Outcome outcome = select_8bit("MT1998");  // only "MT" is written
  context->locale = own_locale;
  EXPECT_EQ(outcome.engine, "MT64");
  EXPECT_EQ(outcome.status, 0u);
  // An assertion rather than an expectation, because front() on an empty list is undefined.
  ASSERT_FALSE(sink.messages().empty());
  EXPECT_EQ(sink.messages().front().code, 0x803fc002u);
  EXPECT_EQ(sink.messages().front().level, QV_LEVEL_ERROR);
}

// A transcoder that widens byte for byte and counts its calls, failing while told to after writing two
// units.
struct CountingLocale {
  HostLocale locale;
  int calls = 0;
  bool failing = false;
  static QvStatus convert(HostLocale* self, const char* source, int64_t source_bytes, QvChar16* target,
                          int64_t target_bytes, int64_t* written, int32_t) {
    CountingLocale& c = *reinterpret_cast<CountingLocale*>(self);
    ++c.calls;
    const int64_t units = c.failing ? 2 : source_bytes;
    int64_t n = 0;
    for (; n < source_bytes && n < units && 2 * (n + 1) <= target_bytes; ++n)
      target[n] = static_cast<unsigned char>(source[n]);
    *written = n;
    return c.failing ? 0x803fc002u : 0u;
  }
};

// A stream's method name is transcoded and looked up again for another name, after any change of the
// store and after a transcoder failure; a note the settings ask for appears on the next stream.
TEST_F(SelectMethod, StreamsReuseTheLastResolutionOnlyWhileNothingChanged) {
  HostContext* context = host.context();
  CountingLocale counting{{&CountingLocale::convert}};
  HostLocale* own_locale = context->locale;
  context->locale = &counting.locale;
  auto open = [](const char* name) {
    auto stream = std::make_unique<qv::RngStream>();
    const uint32_t status = qv::stream_open_method(stream.get(), name);
    return Outcome{stream->method->name, status};
  };
  struct Step {
    const char* name;
    const char* engine;
    int calls;  // of the transcoder so far
  };
  const Step kept[] = {{"MT1998", "MT1998", 1},
                       {"MT1998", "MT1998", 1},
                       {"NOSUCH", "MTHYBRID", 2},
                       {"NOSUCH", "MTHYBRID", 2},
                       {"MT1998", "MT1998", 3}};
  for (const Step& step : kept) {
    EXPECT_EQ(open(step.name).engine, step.engine) << step.name;
    EXPECT_EQ(counting.calls, step.calls) << step.name;
  }
  host.set_text(u"UNRELATED", u"x");
  EXPECT_EQ(open("MT1998").engine, "MT1998");
  EXPECT_EQ(counting.calls, 4);

  counting.failing = true;  // the same transcoder, failing now: only "MT" is written
  host.set_text(u"UNRELATED", u"y");
  for (int round = 0; round < 2; ++round) {
    sink.clear();
    EXPECT_EQ(open("MT1998").engine, "MT64");
    EXPECT_EQ(sink.codes(), std::vector<uint32_t>{0x803fc002u}) << round;
  }
  counting.failing = false;
  host.set_text(u"UNRELATED", u"z");
  EXPECT_EQ(open("MT1998").engine, "MT1998");

  sink.clear();
  host.set_text(u"OSENV.NYX_RNG_MESSAGES", u"ALL");
  open("MT1998");
  const std::vector<uint32_t> codes = sink.codes();
  EXPECT_NE(std::count(codes.begin(), codes.end(), 0x8c7fe851u), 0);
  context->locale = own_locale;
}

}  // namespace
