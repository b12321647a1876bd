// The first streams of a program made on several threads at once: the built-in host is installed once,
// without a data race (the thread-sanitizer preset runs this), and every stream is the one it should be.
// Nothing else in this program makes a stream first. Covers api/builtin_host.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "qvalea/stream.hpp"

namespace {

TEST(FirstStreams, AreMadeOnManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  std::vector<uint64_t> words(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&waiting, &words, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      qvalea::Stream stream("FRY4X64", 7, t);
      words[t] = stream();
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(words[t], qvalea::Stream("FRY4X64", 7, t)()) << t;
}

}  // namespace
