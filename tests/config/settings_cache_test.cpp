// Settings kept in the host's store record: read once per change of the store, read every time when
// the host keeps no record or while tracing is on.
#include "config/settings_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/messages.h"
#include "support/config_fixture.h"

namespace qvtest {
namespace {

constexpr char16_t kMessagesKey[] = u"OSENV.NYX_RNG_MESSAGES";
constexpr uint32_t kDescription = 0x8c7fe851u;

// The reference host's context behind one that counts the store reads it forwards and can hide the
// store record.
struct CountingContext {
  HostContext ops{};
  HostContext* real = nullptr;
  bool hide_record = false;
  int reads = 0;

  static CountingContext& of(HostContext* self) { return *reinterpret_cast<CountingContext*>(self); }

  explicit CountingContext(HostContext* host) : ops(*host), real(host) {
    ops.name_present = [](HostContext* self, const QvChar16* name, int32_t length) -> uint8_t {
      CountingContext& c = of(self);
      ++c.reads;
      return c.real->name_present(c.real, name, length);
    };
    ops.name_value_get = [](HostContext* self, const QvChar16* name, int32_t length, int32_t type,
                            void* buffer, int64_t* size) -> QvStatus {
      CountingContext& c = of(self);
      if (type == QV_TYPE_STORE_RECORD && c.hide_record) return 0x803fc009u;
      if (type != QV_TYPE_STORE_RECORD) ++c.reads;
      return c.real->name_value_get(c.real, name, length, type, buffer, size);
    };
    ops.name_value_set = [](HostContext* self, const QvChar16* name, int32_t length, int32_t one,
                            int32_t type, const void* value, int64_t size, int64_t zero1,
                            int64_t zero2) -> QvStatus {
      CountingContext& c = of(self);
      return c.real->name_value_set(c.real, name, length, one, type, value, size, zero1, zero2);
    };
  }
};
static_assert(std::is_standard_layout_v<CountingContext> && offsetof(CountingContext, ops) == 0);

class SettingsCacheTest : public ConfigFixture {
 protected:
  void SetUp() override { qv::host_context = &counting_.ops; }
  void TearDown() override { qv::host_context = host_.context(); }

  int shown_after(int32_t severity) {
    sink_.clear();
    qv::rng_message(severity, kDescription, "engine MT19937");
    return static_cast<int>(reports().size());
  }

  CountingContext counting_{host_.context()};
};

TEST_F(SettingsCacheTest, MessageSettingsAreReadOncePerStoreChange) {
  EXPECT_EQ(shown_after(1), 0);
  const int first = counting_.reads;
  EXPECT_GT(first, 0);
  EXPECT_EQ(shown_after(1), 0);
  EXPECT_EQ(shown_after(2), 0);
  EXPECT_EQ(counting_.reads, first);

  // A change anywhere in the store, by the host or through the context, reads them again.
  host_.set_text(u"UNRELATED", u"x");
  EXPECT_EQ(shown_after(1), 0);
  EXPECT_GT(counting_.reads, first);
  host_.set_text(kMessagesKey, u"ALL");
  EXPECT_EQ(shown_after(1), 1);
  EXPECT_EQ(shown_after(1), 1);
  host_.erase(kMessagesKey);
  EXPECT_EQ(shown_after(2), 0);
}

TEST_F(SettingsCacheTest, WithoutAStoreRecordEveryMessageReads) {
  counting_.hide_record = true;
  EXPECT_EQ(shown_after(1), 0);
  const int first = counting_.reads;
  EXPECT_EQ(shown_after(1), 0);
  EXPECT_EQ(counting_.reads, 2 * first);
  host_.set_text(kMessagesKey, u"ALL");
  EXPECT_EQ(shown_after(1), 1);
}

TEST_F(SettingsCacheTest, TracingShowsEveryReadOfEveryMessage) {
  enable_trace();
  host_.set_text(kMessagesKey, u"WARN");
  // A test before several messages leaves the reads to each message, so that the trace shows them.
  EXPECT_TRUE(qv::rng_message_passes_threshold(1));
  shown_after(2);
  const std::vector<std::u16string> once = printed(1);
  ASSERT_FALSE(once.empty());
  shown_after(2);
  EXPECT_EQ(printed(1), once);
}

}  // namespace
}  // namespace qvtest
