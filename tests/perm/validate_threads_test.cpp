// The argument check's message gate with several call sites of one call context checking at once.
#include <memory>
#include <vector>

#include "perm/perm_internal.h"
#include "support/argument_check.h"
#include "support/run_at_once.h"

namespace {

using qvhost::Arguments;
using qvtest::ArgumentCheck;

// Several call sites of one call context check at the same time: the context shows five messages in
// all with a lock, and every message without one.
TEST_F(ArgumentCheck, GateCountsAcrossThreads) {
  constexpr int kThreads = 8;
  for (bool with_lock : {true, false}) {
    SCOPED_TRACE(with_lock ? "with lock" : "without lock");
    recorder = std::make_unique<qvtest::RecordingService>();
    CallContext* context = host_.new_call_context(with_lock);
    std::vector<std::unique_ptr<Arguments>> blocks;
    for (int t = 0; t < kThreads; ++t)
      blocks.push_back(mixed(7));
    std::vector<uint32_t> statuses(kThreads);
    qvtest::run_at_once(kThreads, [&](int t) {
      double thread_result = 0;
      statuses[t] = qv::randperm_wide(blocks[t]->block(), &thread_result, context);
    });
    int notices = 0;
    int argument_messages = 0;
    for (uint32_t code : recorder->codes())
      (code == QV_PERM_LIMIT_NOTICE ? notices : argument_messages)++;
    if (with_lock) {
      EXPECT_EQ(argument_messages, 5);
      EXPECT_EQ(notices, 1);
      EXPECT_EQ(recorder->printed().size(), 6u);
    } else {
      EXPECT_EQ(argument_messages, 6 * kThreads);
      EXPECT_EQ(notices, 0);
    }
    for (uint32_t status : statuses)
      EXPECT_TRUE(status == QV_ROUTINE_REJECTED || status == QV_ROUTINE_NOT_DONE || status == 0) << status;
  }
}

}  // namespace
