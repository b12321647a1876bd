// The store under concurrent readers and writers.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/hosted_test.h"

namespace {

using qvtest::HostedTest;

class StoreThreadsTest : public HostedTest {
 protected:
  QvStatus write(const char16_t* name, int32_t type, const void* value, int64_t size) {
    return context()->name_value_set(context(), name, 0, 1, type, value, size, 0, 0);
  }
};

TEST_F(StoreThreadsTest, ConcurrentReadersAndWritersSeeWholeValues) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      // Names own0 to own3, one writer each, while every thread also writes and reads the shared
      // key.
      const std::u16string own = u"own" + std::u16string(1, static_cast<char16_t>(u'0' + t));
      for (int64_t n = 0; n < 2000; ++n) {
        EXPECT_EQ(write(own.c_str(), QV_TYPE_INTEGER, &n, 8), QV_OK);
        // All writers store the same six units, so whichever write a reader meets, the size must
        // be 12 bytes. Another size would mean it saw a value half replaced.
        EXPECT_EQ(write(u"shared", QV_TYPE_TEXT, u"abcdef", 12), QV_OK);
        char16_t text[8] = {};
        int64_t size = sizeof text;
        EXPECT_EQ(context()->name_value_get(context(), u"shared", 0, QV_TYPE_TEXT, text, &size), QV_OK);
        EXPECT_EQ(size, 12);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // Only thread 3 writes this name, so its last value, 1999, must remain.
  EXPECT_EQ(host_.get(u"own3"), qvhost::StoreValue(int64_t{1999}));
}

}  // namespace
