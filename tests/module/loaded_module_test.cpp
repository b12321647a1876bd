// The permutation routines end to end through the loaded shared module, the way a host kernel calls
// them: registration, a fresh call site without configuration, forced seeds, the message gate from
// several threads, and the host's catalogue texts filled with the routines' arguments.
#include "support/loaded_module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "core/host_context.h"
#include "host/argument_block.h"
#include "host/reference_host.h"
#include "stream/rng_stream.h"
#include "support/loaded_module.h"

namespace {

using qvhost::Arguments;
using qvtest::LoadedModule;

TEST_F(LoadedModule, RegistersTheEightNames) {
  const std::vector<std::u16string> expected = {u"RANDPERM", u"RANDPERM#", u"RANDPERM$", u"RANDPERM$#",
                                                u"RANDPERK", u"RANDPERK#", u"RANDPERK$", u"RANDPERK$#"};
  EXPECT_EQ(loader.routine_names(), expected);
  // Equal entries show that a $ selects the same routine as the name without it, so one entry
  // serves numbers and characters and has to tell them apart by the argument types. A # or the
  // change from RANDPERM to RANDPERK leads to a different entry.
  EXPECT_EQ(loader.find_routine(u"RANDPERM"), loader.find_routine(u"RANDPERM$"));
  EXPECT_EQ(loader.find_routine(u"RANDPERK#"), loader.find_routine(u"RANDPERK$#"));
  EXPECT_NE(loader.find_routine(u"RANDPERM"), loader.find_routine(u"RANDPERM#"));
  EXPECT_NE(loader.find_routine(u"RANDPERM"), loader.find_routine(u"RANDPERK"));
}

TEST_F(LoadedModule, FreshCallSiteWithoutConfiguration) {
  Arguments args(host_);
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0})
    args.add_number(v);
  EXPECT_EQ(call(u"RANDPERM", args, host_.new_call_context(true)), 0u);
  EXPECT_EQ(result, 1.0);
  EXPECT_TRUE(sink_.messages().empty());
  // No seed is forced here, so the order cannot be predicted. Comparing sorted values shows that
  // nothing was lost or doubled.
  EXPECT_EQ(qvhost::sorted(args.numbers()), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // The call site keeps its stream behind an untyped pointer that the first call fills in. The
  // null check must stay an ASSERT because the lines after it read through the pointer.
  const auto* stream = static_cast<const qv::RngStream*>(args.site().stream);
  ASSERT_NE(stream, nullptr);
  EXPECT_STREQ(stream->method_record.name, "MTHYBRID");
  EXPECT_EQ(stream->status, 0u);
  EXPECT_EQ(stream->ready, 1);
}

TEST_F(LoadedModule, ForcedSeedMakesCallsReproducibleAndContinuing) {
  // The seed has to be in the configuration before the first call of a site, because that call
  // sets up the site's stream.
  host_.set_double(u"qvbug.RNGSEED", 987654);
  const std::vector<double> values = {11, 22, 33, 44, 55, 66, 77, 88, 99, 111};
  CallContext* context = host_.new_call_context(true);
  Arguments first(host_);
  Arguments second(host_);
  Arguments offset(host_);
  for (double v : values) {
    first.add_number(v);
    second.add_number(v);
    offset.add_number(v);
  }
  // The offset goes in before the site's first call, since the stream takes it over when it is set
  // up.
  offset.site().key_offset = 3;
  std::vector<std::vector<double>> first_calls;
  // The block is not refilled between calls, so call 2 shuffles what call 1 left. predicted(10, 2)
  // therefore gives the two shuffles combined, as indices into the original values.
  for (int calls = 1; calls <= 3; ++calls) {
    ASSERT_EQ(call(u"RANDPERM", first, context), 0u);
    first_calls.push_back(first.numbers());
    std::vector<double> expected;
    for (int index : predicted(10, calls))
      expected.push_back(values[index]);
    EXPECT_EQ(first.numbers(), expected) << "call " << calls;
  }
  EXPECT_NE(first_calls[0], first_calls[1]);
  // This block has its own call site with the same seed and key offset. Its stream starts from the
  // beginning even though the context has already served three calls, so it repeats the first
  // result and not the fourth.
  ASSERT_EQ(call(u"RANDPERM", second, context), 0u);
  EXPECT_EQ(second.numbers(), first_calls[0]);
  ASSERT_EQ(call(u"RANDPERM", offset, context), 0u);
  EXPECT_NE(offset.numbers(), first_calls[0]);
}

TEST_F(LoadedModule, ConfiguredMethodAndCharacterRoutines) {
  host_.set_text(u"OSENV.NYX_RNG_METHOD", u"threefry");
  host_.set_double(u"qvbug.RNGSEED", 5);
  Arguments wide(host_, qvhost::Unit::wide);
  Arguments bytes(host_, qvhost::Unit::bytes);
  // One block holds fixed-length values and the other varying ones with room for 8, so the
  // comparison below spans the kind of value as well as the unit.
  for (const char* t : {"one", "two", "six", "ten"}) {
    wide.add_fixed(t);
    bytes.add_varying(t, 8);
  }
  CallContext* context = host_.new_call_context(true);
  EXPECT_EQ(call(u"RANDPERM$", wide, context), 0u);
  EXPECT_EQ(call(u"RANDPERM$#", bytes, context), 0u);
  EXPECT_STREQ(static_cast<const qv::RngStream*>(wide.site().stream)->method_record.name, "FRY4X64");
  // Both sites have key offset 0 and the same seed: the same permutation in either unit.
  EXPECT_EQ(wide.texts(), bytes.texts());
  // Equal texts alone would also result if both calls damaged their values in the same way. The
  // sorted list rules that out.
  EXPECT_EQ(qvhost::sorted(wide.texts()), (std::vector<std::string>{"one", "six", "ten", "two"}));
}

TEST_F(LoadedModule, RandperkThroughTheModule) {
  host_.set_double(u"qvbug.RNGSEED", 31);
  Arguments args(host_);
  // RANDPERK takes k as its first argument, so the values to shuffle start at position 2, which is
  // why numbers(2) is read.
  args.add_number(3);
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0})
    args.add_number(v);
  EXPECT_EQ(call(u"RANDPERK#", args, host_.new_call_context(true)), 0u);
  EXPECT_EQ(qvhost::sorted(args.numbers(2)), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  Arguments out_of_range(host_);
  // Six values allow k from 1 to 6. With 7 the call is refused, argument 1 is marked as the cause,
  // and the result is still set to 1.0.
  out_of_range.add_number(7);
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0})
    out_of_range.add_number(v);
  EXPECT_EQ(call(u"RANDPERK", out_of_range, host_.new_call_context(true)), QV_ROUTINE_NOT_DONE);
  EXPECT_EQ(out_of_range.marks(), std::vector<int32_t>{1});
  EXPECT_EQ(result, 1.0);
}

// The host's catalogue texts, filled with the arguments the routines pass.
TEST_F(LoadedModule, ArgumentMessagesReadTheirArguments) {
  Arguments args(host_);
  args.add_fixed("12345678");
  args.add_fixed("abcdefgh");
  // The first two values are 8 long and this third one is 10. The rejection message has to carry
  // both lengths and the position 3.
  args.add_fixed("0123456789");
  EXPECT_EQ(call(u"RANDPERM$", args, host_.new_call_context(true)), QV_ROUTINE_REJECTED);
  const std::vector<qvhost::Message> shown = sink_.messages();
  ASSERT_EQ(shown.size(), 1u);
  const std::string text = qvhost::utf8(shown[0].text);
  for (const char* part : {"RANDPERM", "8", "10", "3"})
    EXPECT_NE(text.find(part), std::string::npos) << text;
  // A percent sign left in the text would mean a placeholder that was not filled from the
  // arguments.
  EXPECT_EQ(text.find("%"), std::string::npos) << text;
}

TEST_F(LoadedModule, AllocationFailuresThroughTheModule) {
  for (int64_t failing = 1; failing <= 12; ++failing) {
    SCOPED_TRACE(failing);
    Arguments args(host_, qvhost::Unit::bytes);
    // The lengths give the letters d, q, a and o (250 % 26 is 16, hence q), so mixed-up values
    // would show. Each fits the room of 260, which leaves memory as the one reason to fail.
    for (int length : {3, 250, 0, 40})
      args.add_varying(std::string(length, static_cast<char>('a' + length % 26)), 260);
    const std::vector<std::string> before = qvhost::sorted(args.texts());
    CallContext* context = host_.new_call_context(true);
    // The fault is set after the arguments and the context exist, so the count starts with the
    // allocations of the calls themselves. If the calls make fewer than this number, they simply
    // succeed.
    host_.faults().fail_allocation_at = failing;
    // Later calls run on whatever a failed call left behind, so an incomplete set-up must be
    // recoverable.
    for (int calls = 0; calls < 3; ++calls) {
      const uint32_t status = call(u"RANDPERM$#", args, context);
      EXPECT_TRUE(status == 0 || status == QV_ROUTINE_NO_MEMORY) << std::hex << status;
    }
    // A fault that was not reached has to be cleared, or it would strike while the next round
    // builds its arguments.
    host_.faults().fail_allocation_at = 0;
    EXPECT_EQ(qvhost::sorted(args.texts()), before);
  }
}

}  // namespace
