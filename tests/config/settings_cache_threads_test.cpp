// The settings kept in the store record under threads that raise messages while the store changes:
// every message takes a whole setting (the thread sanitizer sees the record's words), and once the
// store stops changing, every thread sees its last settings.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "config/messages.h"
#include "support/config_fixture.h"

namespace qvtest {
namespace {

constexpr char16_t kMessagesKey[] = u"OSENV.NYX_RNG_MESSAGES";
constexpr uint32_t kDescription = 0x8c7fe851u;

class SettingsCacheThreadsTest : public ConfigFixture {};

TEST_F(SettingsCacheThreadsTest, MessagesTakeTheStoresLastSettingsOnceItStopsChanging) {
  std::atomic<bool> changing{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&changing] {
      while (changing.load())
        EXPECT_EQ(qv::rng_message(1, kDescription, "engine MT19937"), 0u);
    });
  }
  for (int i = 0; i < 400; ++i) {
    host_.set_text(kMessagesKey, i % 2 == 0 ? u"NONE" : u"ERROR");
    host_.erase(u"OSENV.NYX_RNG_NOTE_LIMIT");
  }
  host_.set_text(kMessagesKey, u"NONE");
  changing = false;
  for (std::thread& thread : threads)
    thread.join();
  sink_.clear();
  std::vector<std::thread> quiet;
  for (int t = 0; t < 4; ++t)
    quiet.emplace_back([] {
      for (int i = 0; i < 100; ++i)
        qv::rng_message(4, kDescription, "engine MT19937");
    });
  for (std::thread& thread : quiet)
    thread.join();
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace qvtest
