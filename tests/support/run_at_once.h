// Threads that start their work together, so that their calls overlap as much as they can.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace qvtest {

// Runs body(t) for t in [0, count) on threads of their own, each waiting until all have started, and
// joins them.
template <class Body>
void run_at_once(int count, Body body) {
  std::atomic<int> waiting{count};
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      --waiting;
      while (waiting.load() > 0) {
      }
      body(t);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
}

}  // namespace qvtest
