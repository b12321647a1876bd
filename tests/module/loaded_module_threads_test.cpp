// The message gate of the loaded module, with several threads calling through one call context.
#include <memory>
#include <vector>

#include "support/loaded_module.h"
#include "support/run_at_once.h"

namespace {

using qvhost::Arguments;
using qvtest::LoadedModule;

TEST_F(LoadedModule, MessageGateAcrossThreads) {
  constexpr int kThreads = 6;
  for (bool with_lock : {true, false}) {
    SCOPED_TRACE(with_lock ? "with lock" : "without lock");
    sink_.clear();
    // A new context for each pass starts the gate afresh, so messages counted with the lock cannot
    // carry over into the pass without it.
    CallContext* context = host_.new_call_context(with_lock);
    std::vector<std::unique_ptr<Arguments>> blocks;
    for (int t = 0; t < kThreads; ++t) {
      // Each thread gets its own arguments, call site and result. The context is what the threads
      // share, so the counts below depend on it alone.
      auto args = std::make_unique<Arguments>(host_);
      args->add_number(1);
      for (int i = 0; i < 7; ++i)
        args->add_fixed("xy");
      blocks.push_back(std::move(args));
    }
    const RoutineEntry randperm = routine(u"RANDPERM");
    qvtest::run_at_once(kThreads, [&](int t) {
      double thread_result = 0;
      randperm(blocks[t]->block(), &thread_result, context);
    });
    const std::vector<qvhost::Message> shown = sink_.messages();
    int notes = 0;
    for (const qvhost::Message& message : shown)
      notes += message.level == QV_LEVEL_NOTE;
    if (with_lock) {
      // With a lock the threads share one allowance: six messages altogether, one of them the
      // note.
      EXPECT_EQ(shown.size(), 6u);
      EXPECT_EQ(notes, 1);
    } else {
      // Without a lock each call is limited on its own, giving 6 * 6 = 36 messages and no note.
      EXPECT_EQ(shown.size(), 6u * kThreads);
      EXPECT_EQ(notes, 0);
    }
  }
}

}  // namespace
