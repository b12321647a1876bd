// The message path: severity remapping, display threshold, note and error limits, failing reports.
#include "config/messages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "support/config_fixture.h"

namespace {

using qvhost::StoreValue;
using qvtest::ConfigFixture;

// Raises messages through qv::rng_message against the fixture's host and checks what reaches the
// sink, what status returns, and what the message path writes back to the store. The OSENV keys
// are both input and output: tests set the severity, threshold and limit keys beforehand, then
// read the limit keys afterwards to see which counter a message used. Store contents outlast a
// single message, so a test that needs a fresh start must erase the keys as well as clear the
// sink. The last test swaps in its own message service to see how a failing report travels back to
// the caller.
constexpr char16_t kSeverityKey[] = u"OSENV.NYX_RNG_SEVERITY";
constexpr char16_t kMessagesKey[] = u"OSENV.NYX_RNG_MESSAGES";
constexpr char16_t kNoteLimitKey[] = u"OSENV.NYX_RNG_NOTE_LIMIT";
constexpr char16_t kErrorLimitKey[] = u"OSENV.NYX_RNG_ERROR_LIMIT";
constexpr uint32_t kDescription = 0x8c7fe851u;  // an engine's self-description
constexpr uint32_t kUnknownKeyword = 0x8c7fe8c9u;
constexpr uint32_t kLimitUsedUp = 0x8c7fe8cau;

class MessagesTest : public ConfigFixture {
 protected:
  uint32_t message(int32_t severity) { return qv::rng_message(severity, kDescription, "engine MT19937"); }

  // Levels at which the description was shown, in order.
  std::vector<int32_t> shown_levels() const {
    std::vector<int32_t> levels;
    for (const auto& [code, level] : reports()) {
      if (code == kDescription) levels.push_back(level);
    }
    return levels;
  }

  // An empty optional means the key is absent. A shown message writes its counter to the store, so
  // mere presence tells which limit it used.
  std::optional<StoreValue> limit(const char16_t* key) const { return stored(key); }
};

// One message under a configuration: whether and at which level it shows, and which limit it used.
TEST_F(MessagesTest, SeverityAndThresholdDecideWhatIsShown) {
  struct Case {
    const char* label;
    std::map<std::u16string, std::u16string> config;
    int32_t severity;
    std::vector<int32_t> levels;  // empty: dropped
    bool note_limit_used;
    bool error_limit_used;
  };
  // Levels 1 to 4 are information, note, warning and error. A message shown at level 2 uses the
  // note limit, one shown at 3 or 4 the error limit. The level after remapping decides:
  // information under severity ERROR is shown as 4 and uses the error limit.
  const std::vector<Case> cases = {
      {"default: information dropped", {}, 1, {}, false, false},
      {"default: note dropped", {}, 2, {}, false, false},
      {"default: warning dropped", {}, 3, {}, false, false},
      {"default: error shown", {}, 4, {4}, false, true},
      {"none: error dropped", {{kMessagesKey, u"NONE"}}, 4, {}, false, false},
      {"no: error dropped", {{kMessagesKey, u"no"}}, 4, {}, false, false},
      {"all: information shown as note", {{kMessagesKey, u"ALL"}}, 1, {2}, true, false},
      {"all: warning shown", {{kMessagesKey, u"all"}}, 3, {3}, false, true},
      {"warn: note dropped", {{kMessagesKey, u"WARN"}}, 2, {}, false, false},
      {"warn: warning shown", {{kMessagesKey, u"warning"}}, 3, {3}, false, true},
      {"severity all, threshold all", {{kSeverityKey, u"ALL"}, {kMessagesKey, u"ALL"}}, 1, {2}, true, false},
      {"severity all, default threshold", {{kSeverityKey, u"ALL"}}, 1, {}, false, false},
      {"severity error promotes information", {{kSeverityKey, u"ERROR"}}, 1, {4}, false, true},
      {"severity error leaves notes alone", {{kSeverityKey, u"ERROR"}}, 2, {}, false, false},
      {"severity warn, threshold warn",
       {{kSeverityKey, u"WARN"}, {kMessagesKey, u"WARN"}},
       1,
       {3},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    sink_.clear();
    // The limit keys go too, because an earlier case's shown message left its counter in the store
    // and would make the presence checks below wrong.
    for (const char16_t* key : {kSeverityKey, kMessagesKey, kNoteLimitKey, kErrorLimitKey})
      host_.erase(key);
    for (const auto& [key, value] : c.config)
      host_.set_text(key, value);

    // The test before several messages answers as the message itself, counting nothing.
    EXPECT_EQ(qv::rng_message_passes_threshold(c.severity), !c.levels.empty());
    EXPECT_FALSE(limit(kNoteLimitKey).has_value());
    // A dropped message also returns 0, so the status does not tell whether anything was shown.
    EXPECT_EQ(message(c.severity), 0u);
    EXPECT_EQ(shown_levels(), c.levels);
    EXPECT_EQ(reports().size(), c.levels.size());  // nothing else was reported
    EXPECT_EQ(limit(kNoteLimitKey).has_value(), c.note_limit_used);
    EXPECT_EQ(limit(kErrorLimitKey).has_value(), c.error_limit_used);
  }
}

TEST_F(MessagesTest, NoteLimitOfTwoLetsTwoMoreNotesThrough) {
  host_.set_text(kMessagesKey, u"ALL");
  host_.set_integer(kNoteLimitKey, 2);

  message(2);
  EXPECT_EQ(limit(kNoteLimitKey), holding(int64_t{1}));
  message(1);
  EXPECT_EQ(limit(kNoteLimitKey), holding(int64_t{0}));
  // The second note takes the counter from 1 to 0, and the notice that the limit is used up comes
  // just before that last note.
  EXPECT_EQ(reports(), (std::vector<std::pair<uint32_t, int32_t>>{
                           {kDescription, 2}, {kLimitUsedUp, 2}, {kDescription, 2}}));

  sink_.clear();
  message(2);
  message(1);
  EXPECT_TRUE(reports().empty());
  // The counter stops at -1: two dropped notes leave -1, not -2.
  EXPECT_EQ(limit(kNoteLimitKey), holding(int64_t{-1}));

  // Warnings and errors count against their own limit.
  message(3);
  message(4);
  EXPECT_EQ(shown_levels(), (std::vector<int32_t>{3, 4}));
  // With no stored limit, the first message leaves 100 and the second 99.
  EXPECT_EQ(limit(kErrorLimitKey), holding(int64_t{99}));
}

// Without a configured limit the counter runs from 100 after the first error down to 0 after the
// 101st, which is still shown. The 102nd makes it -1, and the rest are dropped.
TEST_F(MessagesTest, ErrorLimitAllowsOneHundredAndOneErrors) {
  int shown = 0;
  for (int i = 0; i < 105; ++i) {
    sink_.clear();
    message(4);
    shown += static_cast<int>(shown_levels().size());
  }
  EXPECT_EQ(shown, 101);
  EXPECT_EQ(limit(kErrorLimitKey), holding(int64_t{-1}));
  EXPECT_FALSE(limit(kNoteLimitKey).has_value());
}

TEST_F(MessagesTest, UnknownThresholdIsReportedOnceAndErased) {
  host_.set_text(kMessagesKey, u"LOUD");
  message(4);
  EXPECT_EQ(reports(), (std::vector<std::pair<uint32_t, int32_t>>{{kUnknownKeyword, 4}, {kDescription, 4}}));
  // The unknown keyword is overwritten in the store, so the second message has nothing to complain
  // about. The error itself is shown both times.
  EXPECT_EQ(limit(kMessagesKey), holding(u""));
  sink_.clear();
  message(4);
  EXPECT_EQ(reports(), (std::vector<std::pair<uint32_t, int32_t>>{{kDescription, 4}}));
}

TEST_F(MessagesTest, NothingHappensWithoutMessageService) {
  host_.faults().no_message_service = true;
  refresh_context();
  EXPECT_EQ(message(4), 0u);
  EXPECT_FALSE(qv::rng_message_passes_threshold(4));
  // An error would be shown and counted by default; here it leaves no counter behind.
  EXPECT_FALSE(limit(kErrorLimitKey).has_value());
  EXPECT_TRUE(sink_.messages().empty());
}

// A message service whose report answers a failing status for the first call, recording every call.
struct FailingReports {
  // Must stay the first member: report() receives a pointer to the service and casts it back to
  // the whole object, which the standard-layout assertion below supports.
  MessageService service{};
  // Borrowed from the test, which must keep the vector alive while the service is in use.
  std::vector<std::pair<int32_t, uint32_t>>* calls;

  static constexpr uint32_t kFailure = 0x803fc0ffu;

  static QvStatus format(MessageService*, const QvChar16*, int32_t, QvChar16*, int64_t, int64_t*, ...) {
    return kFailure;
  }
  static QvStatus print(MessageService*, int32_t, const QvChar16*, int64_t, ...) { return 0; }
  static QvStatus compose(MessageService*, QvStatus, QvChar16*, int64_t, int64_t*, ...) { return kFailure; }
  static QvStatus report(MessageService* self, int32_t severity, QvStatus code, ...) {
    auto& calls = *reinterpret_cast<FailingReports*>(self)->calls;
    calls.emplace_back(severity, code);
    // The call is recorded before the test of size, so size 1 means the first call. Later calls
    // succeed, letting the report of the failure itself go through.
    return calls.size() == 1 ? kFailure : 0;
  }

  explicit FailingReports(std::vector<std::pair<int32_t, uint32_t>>* record)
      : service{format, print, compose, report}, calls(record) {}
};
static_assert(std::is_standard_layout_v<FailingReports>);

TEST_F(MessagesTest, FailingReportIsReportedOnceAndReturned) {
  std::vector<std::pair<int32_t, uint32_t>> calls;
  FailingReports failing(&calls);
  MessageService* host_messages = qv::host_context->messages;
  qv::host_context->messages = &failing.service;
  const uint32_t status = message(4);
  // Restored before the checks, since the context would otherwise keep a pointer to a local object
  // after the test ends.
  qv::host_context->messages = host_messages;

  EXPECT_EQ(status, FailingReports::kFailure);
  // Pairs here are severity then code, the reverse of reports(). The failing status is reported
  // once, at the original severity 4.
  EXPECT_EQ(calls,
            (std::vector<std::pair<int32_t, uint32_t>>{{4, kDescription}, {4, FailingReports::kFailure}}));
}

}  // namespace
