// Entry points, instance lifecycle, routine catalogue and version-control record.
#include "module/entry_points.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build_info.h"
#include "core/host_context.h"
#include "host/reference_host.h"
#include "module/instance.h"
#include "perm/perm.h"
#include "support/hosted_test.h"

namespace {

constexpr uint32_t kNoMemory = 0x803fc002u;

class FrameTest : public qvtest::HostedTest {
 protected:
  // rfind with position 0 can match only at the start, so this is a prefix test. The remaining
  // calls keep their order, which the tests on destruction compare.
  std::vector<std::string> journal_calls_other_than_open() const {
    std::vector<std::string> calls;
    for (const std::string& call : host_.journal_calls()) {
      if (call.rfind("open ", 0) != 0) calls.push_back(call);
    }
    return calls;
  }
};

TEST_F(FrameTest, ExtentAndExtverStoreTheLastContext) {
  // The host context is kept by address and this one lives on the stack. The qvextver call below
  // must follow, or the global would point to a dead object after the test.
  HostContext other{};
  EXPECT_EQ(qvextent(&other), 0);
  EXPECT_EQ(qv::host_context, &other);

  uint64_t major = 0, minor = 0;
  EXPECT_EQ(qvextver(host_.context(), &major, &minor), 0);
  EXPECT_EQ(major, 7u);
  EXPECT_EQ(minor, 1u);
  EXPECT_EQ(qv::host_context, host_.context());
}

TEST_F(FrameTest, InstanceHoldsItsOperationsPoolJournalAndCatalogue) {
  const int64_t blocks_before = host_.live_blocks();
  const int64_t pools_before = host_.live_pools();
  ExtensionInstance* instance = qvalea(host_.parent(), host_.messages());
  ASSERT_NE(instance, nullptr);

  // Views the record as 64-bit words, word n at byte 8n, so the check is tied to the layout and
  // not to field names. Moving a field in the record can break it.
  const uint64_t* words = reinterpret_cast<const uint64_t*>(instance);
  for (int word : {0, 1, 2, 7, 8, 9, 10, 13, 14})
    EXPECT_EQ(words[word], 0u) << "word " << word;
  EXPECT_EQ(instance->parent, host_.parent());
  ASSERT_NE(instance->pool, nullptr);
  // The instance has a pool of its own, and creation leaves exactly one live block in it.
  EXPECT_EQ(host_.live_blocks(instance->pool), 1);
  EXPECT_EQ(host_.live_pools(), pools_before + 1);
  EXPECT_NE(instance->journal, nullptr);
  EXPECT_EQ(instance->catalogue, &qv::routine_catalogue);
  // Compares the whole call list, so creation must open the journal once, under this name, and do
  // nothing else with it.
  EXPECT_EQ(host_.journal_calls(), std::vector<std::string>{"open qvfncwubit Jnl"});

  uint64_t version[3] = {};
  EXPECT_EQ(instance->instance_version(instance, &version[0], &version[1], &version[2]), 0);
  EXPECT_EQ(std::vector<uint64_t>(version, version + 3), (std::vector<uint64_t>{7, 1, 1}));
  EXPECT_EQ(instance->instance_base_version(instance, &version[0], &version[1], &version[2]), 0);
  EXPECT_EQ(std::vector<uint64_t>(version, version + 3), (std::vector<uint64_t>{7, 0, 0}));

  // Everything read through the instance must come before this call, since destruction also gives
  // back the pool that holds it. The flag for closing is not set here, so the arguments 1, 2, 3
  // appear in no journal call.
  EXPECT_EQ(instance->instance_destroy(instance, 1, 2, 3), 0);
  EXPECT_EQ(journal_calls_other_than_open(), std::vector<std::string>{"release"});
  EXPECT_EQ(host_.live_blocks(), blocks_before);
  EXPECT_EQ(host_.live_pools(), pools_before);
  EXPECT_EQ(host_.contract_violations(), 0);
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(FrameTest, DestroyPreClosesOnlyWhenTheFlagIsSet) {
  ExtensionInstance* instance = qvalea(host_.parent(), nullptr);
  ASSERT_NE(instance, nullptr);
  // Set by hand, as creation leaves it clear. The three arguments of destroy must then reach
  // pre_close unchanged and in order, before the release.
  instance->journal_close = 1;
  EXPECT_EQ(instance->instance_destroy(instance, 4, 5, 6), 0);
  EXPECT_EQ(journal_calls_other_than_open(), (std::vector<std::string>{"pre_close 4 5 6", "release"}));
}

TEST_F(FrameTest, InstanceWithoutJournalIsDestroyedWithoutJournalCalls) {
  host_.faults().no_journal = true;
  const int64_t blocks_before = host_.live_blocks();
  ExtensionInstance* instance = qvalea(host_.parent(), host_.messages());
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->journal, nullptr);
  // With the flag set but no journal present, destruction must go by the journal pointer and not
  // by the flag alone.
  instance->journal_close = 1;
  EXPECT_EQ(instance->instance_destroy(instance, 0, 0, 0), 0);
  EXPECT_TRUE(journal_calls_other_than_open().empty());
  EXPECT_EQ(host_.live_blocks(), blocks_before);
  EXPECT_TRUE(sink_.messages().empty());
}

// Pool creation or the record's allocation fails: null, the no-memory status reported only through
// a given message service, nothing left allocated.
TEST_F(FrameTest, CreationFailuresReturnNullAndLeaveNothingBehind) {
  struct Case {
    const char* fault;
    bool with_messages;
  };
  for (const Case& c : {Case{"no pools", true}, Case{"no pools", false}, Case{"allocation", true},
                        Case{"allocation", false}}) {
    SCOPED_TRACE(std::string(c.fault) + (c.with_messages ? ", with messages" : ", without messages"));
    sink_.clear();
    const bool no_pools = std::strcmp(c.fault, "no pools") == 0;
    // Both faults are set in each round, so nothing armed for the previous case carries over. An
    // allocation count of 1 fails the next allocation, and 0 fails none.
    host_.faults().no_pools = no_pools;
    host_.faults().fail_allocation_at = no_pools ? 0 : 1;
    const int64_t blocks_before = host_.live_blocks();
    const int64_t pools_before = host_.live_pools();

    EXPECT_EQ(qvalea(host_.parent(), c.with_messages ? host_.messages() : nullptr), nullptr);
    // Without a message service the failure shows only in the null result, and the sink must stay
    // empty.
    EXPECT_EQ(sink_.codes(), c.with_messages ? std::vector<uint32_t>{kNoMemory} : std::vector<uint32_t>{});
    if (c.with_messages) {
      EXPECT_EQ(sink_.messages()[0].level, 4);
    }
    EXPECT_EQ(host_.live_blocks(), blocks_before);
    EXPECT_EQ(host_.live_pools(), pools_before);
    // The list is not cleared between rounds, so this shows that none of the failed creations so
    // far reached the journal.
    EXPECT_TRUE(host_.journal_calls().empty());
  }
}

TEST_F(FrameTest, CatalogueNamesTheEightRoutines) {
  EXPECT_EQ(qv::routine_catalogue.routine_count, 8u);
  // These compare addresses: the catalogue must refer to the module's own tables, and a copy with
  // equal contents would fail.
  EXPECT_EQ(qv::routine_catalogue.registrations, qv::registration_table);
  EXPECT_EQ(qv::routine_catalogue.routines, qv::routine_table);
}

TEST_F(FrameTest, VersionRecordCopyFillsExactly208Bytes) {
  // The 16 extra bytes act as a guard area. They are filled with 0xa5 and must still hold it after
  // the copy, which shows that nothing is written past the record.
  unsigned char buffer[sizeof(VersionControlRecord) + 16];
  std::memset(buffer, 0xa5, sizeof(buffer));
  EXPECT_EQ(qvvercn1(reinterpret_cast<VersionControlRecord*>(buffer)), 0);
  for (size_t i = sizeof(VersionControlRecord); i < sizeof(buffer); ++i)
    ASSERT_EQ(buffer[i], 0xa5) << i;

  const uint64_t* words = reinterpret_cast<const uint64_t*>(buffer);
  // Words 17 to 25 are bytes 136 to 207, the end of the 208-byte record.
  for (int word = 17; word <= 25; ++word)
    EXPECT_EQ(words[word], 0u) << "word " << word;
  EXPECT_EQ(std::memcmp(buffer, &qv::routine_catalogue.version, sizeof(VersionControlRecord)), 0);
  // A null destination must be refused with a nonzero status.
  EXPECT_NE(qvvercn1(nullptr), 0);
}

TEST_F(FrameTest, VersionRecordDescribesThisBuild) {
  VersionControlRecord record;
  ASSERT_EQ(qvvercn1(&record), 0);
  EXPECT_EQ(record.build_time, QVALEA_BUILD_TIME);
  EXPECT_STREQ(record.build_date, QVALEA_BUILD_DATE);
  EXPECT_STREQ(record.platform, QVALEA_PLATFORM);
  // Only a substring is required here, so the text around the source identifier may change freely.
  EXPECT_NE(std::string(record.product_build).find(QVALEA_SOURCE_ID), std::string::npos);
  EXPECT_NE(std::string(record.build_tree).find(QVALEA_SOURCE_ID), std::string::npos);
  EXPECT_STREQ(record.component1, "qvfnc");
  EXPECT_STREQ(record.component2, "qvext");
  EXPECT_NE(std::string(record.component1_build).find(QVALEA_SOURCE_ID), std::string::npos);
  EXPECT_NE(std::string(record.component2_build).find(QVALEA_SOURCE_ID), std::string::npos);
  EXPECT_STREQ(record.version_word, "version");
  EXPECT_STREQ(record.separator, "::");
  for (const char* empty : {record.empty2, record.empty8, record.empty11, record.empty13})
    EXPECT_STREQ(empty, "");
}

// A build step overwrites the labels in place, so each is a 96-byte field: label, spaces up to 65
// characters, then zeros.
TEST_F(FrameTest, LabelFieldsArePaddedFixedWidthAreas) {
  struct Case {
    const char* field;
    std::string label;
  };
  const VersionControlRecord& record = qv::routine_catalogue.version;
  for (const Case& c : {Case{record.hotfix_label, "NYX_VERSION_HOTFIX_NUMBER="},
                        Case{record.image_label, "VERCON_IMAGE_DESCRIPTION="}}) {
    SCOPED_TRACE(c.label);
    // The string is built with an explicit length, so it takes exactly 65 characters even across a
    // zero byte. The first label has 26 characters and needs 39 spaces, the second has 25 and
    // needs 40. The remaining 31 bytes must be zero.
    EXPECT_EQ(std::string(c.field, 65), c.label + std::string(65 - c.label.size(), ' '));
    for (int i = 65; i < 96; ++i)
      EXPECT_EQ(c.field[i], 0) << i;
  }
  // Compares addresses: the record must point at the label arrays themselves, so that text written
  // over them in place is also seen through the record.
  EXPECT_EQ(record.hotfix_label, qv::version_hotfix_label);
  EXPECT_EQ(record.image_label, qv::version_image_label);
}

}  // namespace
