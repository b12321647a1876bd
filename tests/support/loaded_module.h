// The shared module loaded by a captured reference host the way a host kernel loads it, with the
// routines at hand and the order a stream of the same set-up gives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/argument_block.h"
#include "stream/rng_stream.h"
#include "support/hosted_test.h"
#include "support/predicted_shuffle.h"

namespace qvtest {

class LoadedModule : public HostedTest {
 protected:
  void SetUp() override { ASSERT_TRUE(loader.load(QVALEA_MODULE_PATH, host_)) << loader.error(); }

  RoutineEntry routine(std::u16string_view name) {
    const RoutineEntry entry = loader.find_routine(name);
    EXPECT_NE(entry, nullptr) << qvhost::utf8(name);
    return entry;
  }
  uint32_t call(std::u16string_view name, qvhost::Arguments& args, CallContext* context) {
    result = 0;
    return routine(name)(args.block(), &result, context);
  }

  // The order a stream of the same set-up gives, computed with the module's static library (on the
  // same host, installed for it).
  static std::vector<int> predicted(int n, int calls, uint32_t key_offset = 0) {
    return predicted_shuffle(n, n, key_offset, calls);
  }

  qvhost::ModuleLoader loader;
  double result = 0;
};

}  // namespace qvtest
