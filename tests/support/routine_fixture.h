// A call site for driving the permutation routines directly: a reference host installed as the
// module's host and the routines by name; argument blocks come from the host's builder.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "host/argument_block.h"
#include "perm/perm.h"
#include "support/hosted_test.h"

namespace qvtest {

class RoutineTest : public HostedTest {
 protected:
  static RoutineEntry routine(const char16_t* name) {
    for (int i = 0; i < qv::kRoutineCount; ++i) {
      if (std::u16string_view(qv::registration_table[i].name) == name) return qv::routine_table[i];
    }
    return nullptr;
  }
};

}  // namespace qvtest
