// The permutation routines of the static library on a captured reference host with a forced seed,
// their argument messages going to a recording service.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/host_context.h"
#include "host/reference_host.h"
#include "perm/perm.h"
#include "support/argument_block.h"
#include "support/recording_service.h"

namespace qvtest {

class ArgumentCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::host_context = host.context();
    host.set_double(u"qvbug.RNGSEED", 4242);
  }
  void TearDown() override { qv::host_context = nullptr; }

  // Arguments whose messages go to the recording service.
  std::unique_ptr<Arguments> arguments(qvtest::Unit unit = qvtest::Unit::wide) {
    auto made = std::make_unique<Arguments>(host, unit);
    made->site().messages = recorder->service();
    return made;
  }
  // A numeric first argument followed by `others` fixed-length character values.
  std::unique_ptr<Arguments> mixed(int others) {
    auto made = arguments();
    made->add_number(1);
    for (int i = 0; i < others; ++i)
      made->add_fixed("ab");
    return made;
  }
  uint32_t call(Arguments& args, CallContext* context, RoutineEntry routine = qv::randperm_wide) {
    result = 0;
    return routine(args.block(), &result, context);
  }

  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
  std::unique_ptr<qvtest::RecordingService> recorder = std::make_unique<qvtest::RecordingService>();
  double result = 0;
};

}  // namespace qvtest
