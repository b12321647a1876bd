// The host fixture with helpers for the configuration tests: the trace switch, and what the host
// printed, reported and stored.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"
#include "support/hosted_test.h"

namespace qvtest {

inline constexpr char16_t kTraceKey[] = u"OSENV.NYX_QVNR_DEBUG";

class ConfigFixture : public HostedTest {
 protected:
  void enable_trace() { host_.set_integer(kTraceKey, 1); }

  // Texts of the lines print()ed at level.
  std::vector<std::u16string> printed(int32_t level) const {
    std::vector<std::u16string> lines;
    for (const qvhost::Message& message : sink_.messages()) {
      if (message.code == 0 && message.level == level) lines.push_back(message.text);
    }
    return lines;
  }

  // Codes of report()ed messages with their levels, in order.
  std::vector<std::pair<uint32_t, int32_t>> reports() const {
    std::vector<std::pair<uint32_t, int32_t>> shown;
    for (const qvhost::Message& message : sink_.messages()) {
      if (message.code != 0) shown.emplace_back(message.code, message.level);
    }
    return shown;
  }

  std::optional<qvhost::StoreValue> stored(std::u16string_view name) const { return host_.get(name); }
  // What stored() gives for a name that holds value (a double, an integer or a text).
  template <class Value>
  static std::optional<qvhost::StoreValue> holding(const Value& value) {
    if constexpr (std::is_convertible_v<const Value&, std::u16string_view>) {
      return qvhost::StoreValue{std::u16string(std::u16string_view(value))};
    } else {
      return qvhost::StoreValue{value};
    }
  }
};

inline bool is_other_type_status(uint32_t status) {
  return status == 0x803fc009u || status == 0x803fc264u;
}

}  // namespace qvtest
