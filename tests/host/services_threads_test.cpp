// The host's services under several threads: locks and the task record.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/hosted_test.h"

namespace {

using qvtest::HostedTest;

using qvhost::kHostBadRequest;

TEST_F(HostedTest, LockBlocksOtherThreadsUntilReleased) {
  HostLock* lock = host_.new_call_context(true)->lock;
  // The last argument says whether to wait. A result of 0 means the lock was taken, 1 that another
  // thread has it, and 2 that the caller already holds it.
  ASSERT_EQ(lock->acquire(lock, 1, 1), 0);
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    EXPECT_EQ(lock->acquire(lock, 1, 0), 1);  // taken: a caller that will not wait is told so
    EXPECT_EQ(lock->acquire(lock, 1, 1), 0);
    acquired = true;
    lock->release(lock);
  });
  // Gives the waiter time to reach its blocking acquire. If it starts late, the check below proves
  // less but does not fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  lock->release(lock);
  waiter.join();
  EXPECT_TRUE(acquired);
  // Counts only the successful acquires, one in each thread; the waiter's refused attempt is left
  // out.
  EXPECT_EQ(host_.lock_acquisitions(), 2);
  EXPECT_EQ(host_.contract_violations(), 0);
}

TEST_F(HostedTest, LockGivesMutualExclusionAndRefusesMisuse) {
  HostLock* lock = host_.new_call_context(true)->lock;
  int64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(lock->acquire(lock, 1, 1), 0);
        // A plain variable, read and then written, so two threads inside the lock together could
        // lose an update and miss 4 * 5000 = 20000.
        counter = counter + 1;
        lock->release(lock);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(counter, 20000);
  ASSERT_EQ(lock->acquire(lock, 1, 1), 0);
  EXPECT_EQ(lock->acquire(lock, 1, 1), 2);           // the holder asking again is refused, not deadlocked
  std::thread([&] { lock->release(lock); }).join();  // not the holder
  // The repeated acquire and the foreign release count one each. Neither changes the holder, so
  // the first release below is valid and only the second brings the total to 3.
  EXPECT_EQ(host_.contract_violations(), 2);
  lock->release(lock);
  lock->release(lock);  // not held any more
  EXPECT_EQ(host_.contract_violations(), 3);
}

TEST_F(HostedTest, TaskWordDiffersBetweenThreadsAndHostWordIsSteady) {
  const TaskRecord* mine = context()->current_task(context());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(context()->current_task(context()), mine);
  const TaskRecord* other = nullptr;
  // The record is read after its thread has ended, so it has to outlive that thread.
  std::thread([&] { other = context()->current_task(context()); }).join();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->task_word, mine->task_word);

  HostInformation first{}, second{};
  ASSERT_EQ(context()->system_info(context(), 8, &first, QV_SYSINFO_HOST), QV_OK);
  ASSERT_EQ(context()->system_info(context(), 8, &second, QV_SYSINFO_HOST), QV_OK);
  EXPECT_NE(first.host_word, 0u);
  EXPECT_EQ(first.host_word, second.host_word);
  EXPECT_EQ(context()->system_info(context(), 8, &first, 0x12345678u), kHostBadRequest);
  EXPECT_EQ(context()->system_info(context(), 8, nullptr, QV_SYSINFO_HOST), kHostBadRequest);
}

}  // namespace
