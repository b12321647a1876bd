// Walks every allocation of instance creation, stream creation, message-limit creation and the
// character exchanges, failing each in turn: the documented status comes back, nothing leaks, and no
// value is lost or duplicated.
#include <gtest/gtest.h>

#include "core/host_context.h"
#include "support/routine_fixture.h"

// Declared by hand, so it must be kept in step with the definition: with C linkage the linker
// matches the name alone and does not notice different parameter types.
extern "C" ExtensionInstance* qvalea(HostParent* parent, MessageService* messages);

namespace {

using qvhost::Arguments;
using qvtest::RoutineTest;

class FaultInjection : public RoutineTest {};

TEST_F(FaultInjection, InstanceCreationFailsCleanly) {
  const int64_t live = host_.live_blocks();
  host_.faults().fail_allocation_at = 1;
  EXPECT_EQ(qvalea(host_.parent(), host_.messages()), nullptr);
  EXPECT_EQ(host_.live_blocks(), live);
  EXPECT_EQ(sink_.codes(), std::vector<uint32_t>{QV_HOST_NO_MEMORY});

  // Emptied so that the next check sees only what the second failure reports, which must be
  // nothing as no message service is passed.
  sink_.clear();
  host_.faults().no_pools = true;
  EXPECT_EQ(qvalea(host_.parent(), nullptr), nullptr);
  EXPECT_TRUE(sink_.messages().empty());
  // This switch stays on until it is reset. The allocation fault was used up by the first call,
  // which is why the creation below can succeed.
  host_.faults().no_pools = false;

  ExtensionInstance* instance = qvalea(host_.parent(), host_.messages());
  ASSERT_NE(instance, nullptr);
  instance->instance_destroy(instance, 0, 0, 0);
  EXPECT_EQ(host_.live_blocks(), live);
}

struct Shape {
  const char* name;
  uint8_t type;
  const char16_t* routine;
  bool bytes;
  std::vector<std::string> texts;  // the values, in order
  // Read only for varying values, by the same index as texts, so it needs an entry for each of
  // them there.
  std::vector<uint64_t> greatest;  // greatest lengths in units
};

// GoogleTest finds this overload by the type of its argument and uses it to print the parameter
// instead of dumping its bytes.
void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name;
}

// Takes the host from the fixture and one Shape per run from the parameter interface.
class FaultWalk : public FaultInjection, public ::testing::WithParamInterface<Shape> {};

// Fails allocation n of a first call, for every n until a call needs no more: each failure gives
// 0x8001d811, the values keep their multiset and every block is accounted for.
TEST_P(FaultWalk, EveryAllocationOfACallCanFail) {
  const Shape& shape = GetParam();
  host_.set_double(u"qvbug.RNGSEED", 4242);
  bool completed = false;
  // If a call makes three allocations, rounds 1 to 3 fail and round 4 succeeds and ends the walk.
  // Each round builds a new context and new arguments, so nothing kept by an earlier call spares
  // an allocation.
  for (int64_t failing = 1; failing < 64 && !completed; ++failing) {
    SCOPED_TRACE("failing allocation " + std::to_string(failing));
    CallContext* context = host_.new_call_context(true);
    Arguments arguments(host_, shape.bytes ? qvhost::Unit::bytes : qvhost::Unit::wide);
    for (size_t i = 0; i < shape.texts.size(); ++i) {
      if (shape.type == QV_ARG_FIXED_CHAR) {
        arguments.add_fixed(shape.texts[i]);
      } else {
        arguments.add_varying(shape.texts[i], shape.greatest[i], 1, 1);  // every value has a block
      }
    }
    const ADDITIONAL_FNCPAR_DATA& site = arguments.site();
    ArgumentBlock* block = arguments.block();
    // Taken before the call, because the call rearranges the values in place. Sorting removes the
    // order, so only a lost, doubled or damaged value makes a difference.
    const std::vector<std::string> before = qvhost::sorted(arguments.texts());
    const int64_t live_before = host_.live_blocks();

    // Armed after the setup and just before the call, so that the count covers the allocations of
    // the call itself.
    host_.faults().fail_allocation_at = failing;
    double result = 0;
    const uint32_t status = routine(shape.routine)(block, &result, context);
    // The host resets the counter to 0 when the chosen allocation fails. A value still above 0
    // means the call finished with fewer allocations, and it is then cleared so that no later
    // allocation fails.
    const bool failure_was_used = host_.faults().fail_allocation_at == 0;
    host_.faults().fail_allocation_at = 0;

    EXPECT_EQ(qvhost::sorted(arguments.texts()), before);
    // The stream and the limits may outlive the call, even one that fails after creating them, and
    // count as one block each. Any other block still live is a leak.
    const int64_t kept = (site.stream != nullptr ? 1 : 0) + (context->limits != nullptr ? 1 : 0);
    EXPECT_EQ(host_.live_blocks(), live_before + kept);
    if (failure_was_used) {
      EXPECT_EQ(status, QV_ROUTINE_NO_MEMORY);
    } else {
      EXPECT_EQ(status, 0u);
      completed = true;
    }
  }
  // Fails if all 63 rounds ran into a failing allocation, so a call that never succeeds cannot
  // pass.
  EXPECT_TRUE(completed);
}

const std::string kLong(130, 'L');  // 260 bytes as UTF-16: above the 200-byte local buffer
// Uses another letter than kLong, so that losing one long value while doubling the other shows up
// in the sorted texts.
const std::string kLong2(130, 'M');

// The fixed values share one length of 130. The varying ones mix lengths from 0 to 130 units below
// a limit of 200, so a short value may have to take a longer one. In the byte shape the doubled
// text gives 260 bytes, again more than 200.
INSTANTIATE_TEST_SUITE_P(Shapes, FaultWalk,
                         ::testing::Values(Shape{"fixed_long",
                                                 QV_ARG_FIXED_CHAR,
                                                 u"RANDPERM",
                                                 false,
                                                 {kLong, kLong2, kLong, kLong2},
                                                 {130, 130, 130, 130}},
                                           Shape{"varying_growing",
                                                 QV_ARG_VARYING_CHAR,
                                                 u"RANDPERM",
                                                 false,
                                                 {"a", kLong, "abc", kLong2, ""},
                                                 {200, 200, 200, 200, 200}},
                                           Shape{"varying_bytes",
                                                 QV_ARG_VARYING_CHAR,
                                                 u"RANDPERM#",
                                                 true,
                                                 {"x", kLong + kLong, "yz"},
                                                 {300, 300, 300}}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           // The name becomes part of the test name, so it must be unique and made
                           // of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
