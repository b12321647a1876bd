// The argument check of RANDPERM / RANDPERK: which arguments are reported and marked, with which
// message arguments, the gate's five messages per call context with a lock (also across threads),
// and the message levels taken from the catalogue text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/host_context.h"
#include "host/argument_block.h"
#include "host/reference_host.h"
#include "perm/perm.h"
#include "perm/perm_internal.h"
#include "support/argument_check.h"
#include "support/recording_service.h"

namespace {

using qvhost::Arguments;
using qvtest::ArgumentCheck;
using qvtest::Composed;

// Flattens the recorded messages to their argument strings, so one vector comparison checks
// wording, order and number together.
std::vector<std::string> arguments_of(const std::vector<Composed>& composed) {
  std::vector<std::string> out;
  for (const Composed& c : composed)
    out.push_back(c.arguments);
  return out;
}

TEST_F(ArgumentCheck, GateShowsFiveMessagesTheNoticeBeforeTheFifth) {
  // Seven complaints, at arguments 2 to 8. The sixth request, for argument 7, is already over the
  // limit of five, and the check stops asking there.
  auto args = mixed(7);
  CallContext* context = host_.new_call_context(true);
  EXPECT_EQ(call(*args, context), QV_ROUTINE_REJECTED);
  EXPECT_EQ(result, 1.0);
  // Six codes for five argument messages: the notice is composed just ahead of the fifth, so it
  // sits at index 4 here and in the printed list.
  const std::vector<uint32_t> expected_codes = {QV_PERM_TYPE_DIFFERS, QV_PERM_TYPE_DIFFERS,
                                                QV_PERM_TYPE_DIFFERS, QV_PERM_TYPE_DIFFERS,
                                                QV_PERM_LIMIT_NOTICE, QV_PERM_TYPE_DIFFERS};
  EXPECT_EQ(recorder->codes(), expected_codes);
  // An argument message reads routine name, the argument compared against, the differing argument,
  // and a closing 0. The notice carries the limit first and the name second.
  const std::vector<std::string> expected_arguments = {"RANDPERM 1 2 0", "RANDPERM 1 3 0", "RANDPERM 1 4 0",
                                                       "RANDPERM 1 5 0", "5 RANDPERM 0",   "RANDPERM 1 6 0"};
  EXPECT_EQ(arguments_of(recorder->composed()), expected_arguments);
  // Argument 7 is marked though its message was dropped; argument 8 is neither reported nor marked.
  EXPECT_EQ(args->marks(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
  // Levels: argument messages are errors, the notice a note.
  const std::vector<qvtest::Printed> printed = recorder->printed();
  ASSERT_EQ(printed.size(), 6u);
  EXPECT_EQ(printed[3].level, QV_LEVEL_ERROR);
  EXPECT_EQ(printed[4].level, QV_LEVEL_NOTE);
  // The count lives in a record hung on the call context; the block is handed the same pointer,
  // not a record of its own.
  ASSERT_NE(context->limits, nullptr);
  EXPECT_EQ(context->limits->guard, QV_LIMITS_GUARD);
  EXPECT_EQ(args->block()->limits, context->limits);
}

TEST_F(ArgumentCheck, LaterCallsOfALockedContextSkipTheCheck) {
  auto args = mixed(3);
  CallContext* context = host_.new_call_context(true);
  EXPECT_EQ(call(*args, context), QV_ROUTINE_REJECTED);
  const size_t shown = recorder->composed().size();
  args->clear_marks();
  // The check is skipped even though the first call was rejected; the exchanges protect themselves, and
  // a refused pair is the one message of the call.
  const uint32_t status = call(*args, context);
  // Both outcomes are right, because the draws decide: a shuffle that happens to exchange only
  // values of one kind finishes with 0, and one that meets a mixed pair stops.
  EXPECT_TRUE(status == 0 || status == QV_ROUTINE_NOT_DONE) << std::hex << status;
  // The first call used three of the context's five messages, so the one for a refused pair still
  // gets through without a notice.
  EXPECT_EQ(recorder->composed().size(), shown + (status != 0 ? 1 : 0));
  // Another argument block of the same context is not checked either.
  auto other = mixed(3);
  EXPECT_NE(call(*other, context), QV_ROUTINE_REJECTED);
}

TEST_F(ArgumentCheck, RefusedExchangeOfAnUncheckedBlockIsReportedOnce) {
  // A context checked before meets a new block of mixed kinds: the pair that stops the shuffle is
  // reported through the gate (one message per call), so the host always hears why.
  CallContext* context = host_.new_call_context(true);
  // A clean block of two numbers gets the context past its one check without spending a message,
  // so all five remain for the refused pairs below.
  auto checked = arguments();
  checked->add_number(1);
  checked->add_number(2);
  ASSERT_EQ(call(*checked, context), 0u);
  int refused = 0;
  // Each key offset gives the call site another stream, hence other pairs. Some of the eight
  // shuffles may finish without a mixed pair, and those rounds are passed over.
  for (uint32_t site = 0; site < 8; ++site) {
    SCOPED_TRACE(site);
    // A fresh recorder holds this round's messages alone, while the count of messages carries on
    // in the shared context.
    recorder = std::make_unique<qvtest::RecordingService>();
    auto args = mixed(4);
    args->site().key_offset = site;
    const uint32_t status = call(*args, context);
    if (status == 0) continue;
    ++refused;
    EXPECT_EQ(status, QV_ROUTINE_NOT_DONE);
    const std::vector<Composed> composed = recorder->composed();
    if (refused <= 5) {
      // The fifth refusal composes two messages, the notice and then its own, so back() is the
      // type message in either case.
      ASSERT_EQ(composed.size(), refused == 5 ? 2u : 1u);
      EXPECT_EQ(composed.back().code, QV_PERM_TYPE_DIFFERS);
      // rfind with position 0 is a starts-with test. The rest of the string is left open because
      // the refused partner depends on the draw.
      EXPECT_EQ(composed.back().arguments.rfind("RANDPERM 1 ", 0), 0u) << composed.back().arguments;
    } else {
      EXPECT_TRUE(composed.empty());  // the context's five messages are used up
    }
  }
  // Keeps the test from passing emptily if no stream had drawn a mixed pair.
  EXPECT_GT(refused, 0);
}

// Every value must have room for the longest current length among the arguments, since an exchange
// may bring that text to any place. The cases also cover descriptors that contradict themselves.
TEST_F(ArgumentCheck, VaryingRoomIsCheckedInBytesForEveryValue) {
  struct Case {
    const char* label;
    qvhost::Unit unit;
    void (*build)(Arguments&);
    uint32_t status;
    std::vector<uint32_t> codes;  // distinct codes shown
    std::vector<int32_t> marks;
  };
  const Case cases[] = {
      {"wide: one 10-unit value (20 bytes), seven 1-unit values with room for 12 bytes",
       qvhost::Unit::wide,
       [](Arguments& a) {
         // Wide units take two bytes: the longest text needs 20 and each "k" has room for 6 * 2 =
         // 12, so arguments 2 to 8 all fail. Seven complaints bring the limit notice into the
         // codes, yet all seven are marked; unlike the type check, this one does not stop after
         // the sixth.
         a.add_varying("abcdefghij", 10);
         for (int i = 0; i < 7; ++i)
           a.add_varying("k", 6);
       },
       QV_ROUTINE_REJECTED,
       {QV_PERM_LIMIT_NOTICE, QV_PERM_CANNOT_HOLD_LONGEST},
       {2, 3, 4, 5, 6, 7, 8}},
      {"bytes: the same lengths fit",
       qvhost::Unit::bytes,
       [](Arguments& a) {
         // Counted in bytes the longest text needs 10 and the others have room for 12, so the call
         // goes through.
         a.add_varying("abcdefghij", 10);
         for (int i = 0; i < 7; ++i)
           a.add_varying("k", 12);
       },
       0,
       {},
       {}},
      {"the first value has the least room",
       qvhost::Unit::wide,
       [](Arguments& a) {
         // Argument 1 has room for 2 bytes and the longest text, at argument 2, needs 6. The first
         // argument is therefore held against a length found after it; argument 2 fits its own
         // text exactly.
         a.add_varying("a", 1);
         a.add_varying("abc", 3);
       },
       QV_ROUTINE_REJECTED,
       {QV_PERM_CANNOT_HOLD_LONGEST},
       {1}},
      {"a current length beyond the allocated block",
       qvhost::Unit::bytes,
       [](Arguments& a) {
         a.add_varying("ab", 8);
         a.add_varying("cd", 8);
         a.char_value(2).allocated = 1;  // the block holds 2; the descriptor claims 1
       },
       QV_ROUTINE_REJECTED,
       {QV_PERM_ARGUMENT_UNUSABLE},
       {2}},
      {"a current length beyond its own greatest length",
       qvhost::Unit::wide,
       [](Arguments& a) {
         // The text takes 8 bytes where the greatest length is 2, which makes the argument
         // unusable. Those 2 bytes are also too few for the 4 of "cd", so one argument draws both
         // codes but a single mark.
         a.add_varying("abcd", 1);
         a.add_varying("cd", 8);
       },
       QV_ROUTINE_REJECTED,
       {QV_PERM_ARGUMENT_UNUSABLE, QV_PERM_CANNOT_HOLD_LONGEST},
       {1}},
      {"fixed: a length beyond the greatest length",
       qvhost::Unit::wide,
       [](Arguments& a) {
         a.add_fixed("ab");
         a.add_fixed("cd");
         // Two wide characters take 4 bytes, one more than the greatest length now claimed.
         a.char_value(2).greatest_bytes = 3;
       },
       QV_ROUTINE_REJECTED,
       {QV_PERM_ARGUMENT_UNUSABLE},
       {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    recorder = std::make_unique<qvtest::RecordingService>();
    auto args = arguments(c.unit);
    c.build(*args);
    args->block();
    const std::vector<std::string> before = args->texts();
    const RoutineEntry routine = c.unit == qvhost::Unit::wide ? qv::randperm_wide : qv::randperm_bytes;
    EXPECT_EQ(call(*args, host_.new_call_context(true), routine), c.status);
    // The table names each code once and in no set order, so both sides are sorted and repeats
    // dropped before comparing.
    std::vector<uint32_t> codes = recorder->codes();
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::vector<uint32_t> expected = c.codes;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(args->marks(), c.marks);
    // A rejected call must leave every text in its place. After a successful one the order may
    // rightly have changed, so it is not compared.
    if (c.status != 0) {
      EXPECT_EQ(args->texts(), before);
    }
  }
}

// Without a lock no limits record is made, so there is no count to carry over and no mark of an
// earlier check: each call starts afresh and no notice appears. The recorder is kept, so its total
// grows 6, 12, 18.
TEST_F(ArgumentCheck, WithoutALockEveryCallIsCheckedAndNothingCounted) {
  auto args = mixed(8);
  CallContext* context = host_.new_call_context(false);
  for (int round = 1; round <= 3; ++round) {
    EXPECT_EQ(call(*args, context), QV_ROUTINE_REJECTED);
    // Six messages are asked for per call (the count stops asking after the sixth), none dropped.
    EXPECT_EQ(recorder->composed().size(), 6u * round);
  }
  EXPECT_EQ(context->limits, nullptr);
  EXPECT_EQ(args->block()->limits, nullptr);
}

TEST_F(ArgumentCheck, ReportsTheFirstMismatchOfCharacterValues) {
  struct Setup {
    const char* label;
    void (*build)(Arguments&);
    std::vector<std::string> messages;
    std::vector<int32_t> marks;
  };
  const Setup setups[] = {
      {"fixed lengths 8, 8, 10",
       [](Arguments& a) {
         // The message names argument 1 with length 8 and argument 3 with length 10; argument 2
         // agrees and is passed over.
         a.add_fixed("12345678");
         a.add_fixed("abcdefgh");
         a.add_fixed("0123456789");
       },
       {"RANDPERM 1 8 3 10 0"},
       {3}},
      {"fixed kind codes",
       [](Arguments& a) {
         // The lengths are all 2, so only the kind codes can differ: 1 at argument 1 against 7 at
         // argument 3.
         a.add_fixed("ab", 1);
         a.add_fixed("cd", 1);
         a.add_fixed("ef", 7);
       },
       {"RANDPERM 1 1 3 7 0"},
       {3}},
      {"varying, wide: current lengths 3, 6, 2 units against greatest lengths 20, 20, 4 bytes",
       [](Arguments& a) {
         // The longest current text is 6 units, 12 bytes, at argument 2. Argument 3 has room for 4
         // bytes, which gives "2 12 3 4".
         a.add_varying("abc", 10);
         a.add_varying("abcdef", 10);
         a.add_varying("ab", 2);
       },
       {"RANDPERM 2 12 3 4 0"},
       {3}},
      {"unusable argument",
       [](Arguments& a) {
         a.add_number(1);
         a.add_number(2, QV_ARG_NUMERIC | QV_ARG_UNUSABLE);
       },
       {"RANDPERM 2 0"},
       {2}},
      {"first argument of no permutable type",
       [](Arguments& a) {
         // The two arguments agree with each other, but two type bits at once are no permutable
         // type. The check ends at the first argument, so the second is not marked.
         a.add_number(1, QV_ARG_NUMERIC | QV_ARG_FIXED_CHAR);
         a.add_number(2, QV_ARG_NUMERIC | QV_ARG_FIXED_CHAR);
       },
       {"RANDPERM 1 0"},
       {1}},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.label);
    recorder = std::make_unique<qvtest::RecordingService>();
    auto args = arguments();
    setup.build(*args);
    EXPECT_EQ(call(*args, host_.new_call_context(true)), QV_ROUTINE_REJECTED);
    EXPECT_EQ(arguments_of(recorder->composed()), setup.messages);
    EXPECT_EQ(args->marks(), setup.marks);
  }
}

TEST_F(ArgumentCheck, VaryingLengthsAreComparedAsTheHostStoresThem) {
  // Greatest lengths 20, 20, 5 (bytes) and current lengths 3, 12, 4 (bytes): M = 12 at argument 2.
  auto args = arguments(qvhost::Unit::bytes);
  args->add_varying("abc", 20);
  args->add_varying("abcdefghijkl", 20);
  args->add_varying("abcd", 5);
  EXPECT_EQ(call(*args, host_.new_call_context(true), qv::randperm_bytes), QV_ROUTINE_REJECTED);
  EXPECT_EQ(arguments_of(recorder->composed()), std::vector<std::string>{"RANDPERM 2 12 3 5 0"});
  EXPECT_EQ(args->marks(), std::vector<int32_t>{3});
}

TEST_F(ArgumentCheck, RandperkChecksFromItsSecondArgument) {
  auto args = arguments();
  // The leading number is not compared. Argument 2 sets the type, so the number at argument 3 is
  // the odd one; starting from argument 1 would have reported 2 and 4 instead.
  args->add_number(2);
  args->add_fixed("ab");
  args->add_number(5);
  args->add_fixed("ab");
  EXPECT_EQ(call(*args, host_.new_call_context(true), qv::randperk_wide), QV_ROUTINE_REJECTED);
  EXPECT_EQ(arguments_of(recorder->composed()), std::vector<std::string>{"RANDPERK 2 3 0"});
  EXPECT_EQ(args->marks(), std::vector<int32_t>{3});
}

TEST_F(ArgumentCheck, EntryModeChecksOnlyTheTypes) {
  auto args = arguments();
  args->add_fixed("12345678");
  args->add_fixed("abc");
  args->add_fixed("0123456789");
  // In this mode the lengths 8, 3 and 10, which are rejected otherwise, do not matter: the
  // entries' value pointers change places and no text is copied between values.
  args->block()->mode = 'x';
  std::vector<void*> before;
  for (int p = 1; p <= 3; ++p)
    before.push_back(args->entry(p).value);
  EXPECT_EQ(call(*args, host_.new_call_context(true)), 0u);
  EXPECT_TRUE(recorder->composed().empty());
  std::vector<void*> after;
  for (int p = 1; p <= 3; ++p)
    after.push_back(args->entry(p).value);
  // Equal sorted lists show that no pointer was lost or doubled. The order itself is not tested,
  // as a shuffle may leave it unchanged.
  EXPECT_EQ(qvhost::sorted(after), qvhost::sorted(before));
  EXPECT_EQ(qvhost::sorted(args->texts()),
            qvhost::sorted(std::vector<std::string>{"12345678", "abc", "0123456789"}));
}

TEST_F(ArgumentCheck, LevelComesFromTheTextPrefix) {
  struct Prefix {
    std::u16string text;
    int32_t level;
    std::u16string shown;
  };
  // Only a whole prefix with digit 1, 2 or 3 sets the level and is cut from the text. An unknown
  // digit, a text ending inside the prefix or a percent sign elsewhere is shown in full as an
  // error.
  const Prefix prefixes[] = {
      {u"%1zFirst", QV_LEVEL_ERROR, u"First"},    {u"%2zSecond", QV_LEVEL_WARNING, u"Second"},
      {u"%3zThird", QV_LEVEL_NOTE, u"Third"},     {u"Plain 100%", QV_LEVEL_ERROR, u"Plain 100%"},
      {u"%4zOther", QV_LEVEL_ERROR, u"%4zOther"}, {u"%3", QV_LEVEL_ERROR, u"%3"},
  };
  for (const Prefix& prefix : prefixes) {
    recorder = std::make_unique<qvtest::RecordingService>();
    recorder->set_text(QV_PERM_TYPE_DIFFERS, prefix.text);
    auto args = mixed(1);
    call(*args, host_.new_call_context(false));
    ASSERT_EQ(recorder->printed().size(), 1u);
    EXPECT_EQ(recorder->printed()[0].level, prefix.level) << qvhost::utf8(prefix.text);
    EXPECT_EQ(recorder->printed()[0].text, prefix.shown);
  }
  // The notice is a note unless its text says otherwise.
  recorder = std::make_unique<qvtest::RecordingService>();
  recorder->set_text(QV_PERM_LIMIT_NOTICE, u"%2zLimit");
  // Five complaints are just enough to bring out the notice, again at index 4 of six.
  auto args = mixed(5);
  call(*args, host_.new_call_context(true));
  const std::vector<qvtest::Printed> printed = recorder->printed();
  ASSERT_EQ(printed.size(), 6u);
  EXPECT_EQ(printed[4].level, QV_LEVEL_WARNING);
  EXPECT_EQ(printed[4].text, u"Limit");
}

TEST_F(ArgumentCheck, FailedComposeIsReportedAndTheTextStillPrinted) {
  // The failure code goes to the service's report, and the message is printed all the same, once.
  recorder->fail_compose(0x803fc002u);
  auto args = mixed(1);
  call(*args, host_.new_call_context(false));
  EXPECT_EQ(recorder->reported(), std::vector<uint32_t>{0x803fc002u});
  EXPECT_EQ(recorder->printed().size(), 1u);
}

TEST_F(ArgumentCheck, NoMemoryForTheLimitsRecord) {
  auto args = mixed(2);
  CallContext* context = host_.new_call_context(true);
  host_.faults().fail_allocation_at = 2;  // the stream comes first, then the limits record
  // Running out of memory here ends the call before any argument is reported, and the context is
  // left without a limits record.
  EXPECT_EQ(call(*args, context), QV_ROUTINE_NO_MEMORY);
  EXPECT_EQ(result, 1.0);
  EXPECT_EQ(context->limits, nullptr);
  EXPECT_TRUE(recorder->composed().empty());
}

TEST_F(ArgumentCheck, HostServiceWhenTheCallSiteHasNone) {
  auto args = mixed(1);
  // With no service at the call site the message must reach the host's own sink, at the same error
  // level. The wording is left open except for the routine's name.
  args->site().messages = nullptr;
  EXPECT_EQ(call(*args, host_.new_call_context(true)), QV_ROUTINE_REJECTED);
  const std::vector<qvhost::Message> shown = sink_.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].level, QV_LEVEL_ERROR);
  const std::string text = qvhost::utf8(shown[0].text);
  EXPECT_NE(text.find("RANDPERM"), std::string::npos) << text;
}

}  // namespace
