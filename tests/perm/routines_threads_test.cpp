// Many threads calling the routines at once: separate call sites each keep their own stream, and one
// call context shared by all, with a lock, shows exactly five argument messages and one limit notice.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "support/routine_fixture.h"

namespace {

using qvhost::Arguments;
using qvtest::RoutineTest;

class Threads : public RoutineTest {};

constexpr int kThreads = 8;

// The values after `calls` calls of RANDPERM at one call site with the given key offset.
std::vector<double> permute_at_site(Arguments& arguments, RoutineEntry randperm, CallContext* context,
                                    uint32_t key_offset, int calls) {
  for (int i = 0; i < 20; ++i)
    arguments.add_number(i);
  arguments.site().key_offset = key_offset;
  ArgumentBlock* block = arguments.block();
  double result = 0;
  for (int call = 0; call < calls; ++call) {
    if (randperm(block, &result, context) != 0) return {};
  }
  std::vector<double> values;
  for (int i = 0; i < block->count; ++i)
    values.push_back(*static_cast<double*>(block->entries[i].value));
  return values;
}

TEST_F(Threads, SeparateCallSitesKeepTheirOwnStreams) {
  host_.set_double(u"qvbug.RNGSEED", 777);
  const RoutineEntry randperm = routine(u"RANDPERM");
  std::vector<std::vector<double>> expected(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    Arguments arguments(host_);
    expected[t] = permute_at_site(arguments, randperm, host_.new_call_context(true), t, 50);
  }

  // Each thread's arguments (and their value pool) are made before the threads start.
  std::vector<std::unique_ptr<Arguments>> arguments;
  for (int t = 0; t < kThreads; ++t)
    arguments.push_back(std::make_unique<Arguments>(host_));
  std::vector<std::vector<double>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    CallContext* context = host_.new_call_context(true);
    threads.emplace_back(
        [&, t, context] { seen[t] = permute_at_site(*arguments[t], randperm, context, t, 50); });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), 20u);
    EXPECT_EQ(seen[t], expected[t]) << "call site " << t;
  }
}

TEST_F(Threads, SharedContextShowsExactlyFiveArgumentMessages) {
  const RoutineEntry randperm = routine(u"RANDPERM");
  CallContext* shared = host_.new_call_context(true);
  // A numeric first argument followed by character values: every one of them is a complaint.
  std::vector<std::unique_ptr<Arguments>> arguments;
  for (int t = 0; t < kThreads; ++t) {
    arguments.push_back(std::make_unique<Arguments>(host_));
    arguments.back()->add_number(1);
    for (int i = 0; i < 7; ++i)
      arguments.back()->add_fixed("abc");
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ArgumentBlock* block = arguments[t]->block();
      double result = 0;
      for (int call = 0; call < 3; ++call)
        randperm(block, &result, shared);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // The routines compose their messages and print them: errors for the arguments, a note for the limit.
  int argument_messages = 0, notices = 0;
  for (const qvhost::Message& message : sink_.messages()) {
    argument_messages += message.level == QV_LEVEL_ERROR;
    notices += message.level == QV_LEVEL_NOTE;
  }
  EXPECT_EQ(argument_messages, 5);
  EXPECT_EQ(notices, 1);
}

}  // namespace
