// The permutation routines of the static library on a captured reference host with a forced seed,
// their argument messages going to a recording service.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/argument_block.h"
#include "perm/perm.h"
#include "support/hosted_test.h"
#include "support/recording_service.h"

namespace qvtest {

class ArgumentCheck : public HostedTest {
 protected:
  void SetUp() override { host_.set_double(u"qvbug.RNGSEED", 4242); }

  // Arguments whose messages go to the recording service.
  std::unique_ptr<qvhost::Arguments> arguments(qvhost::Unit unit = qvhost::Unit::wide) {
    auto made = std::make_unique<qvhost::Arguments>(host_, unit);
    made->site().messages = recorder->service();
    return made;
  }
  // A numeric first argument followed by `others` fixed-length character values.
  std::unique_ptr<qvhost::Arguments> mixed(int others) {
    auto made = arguments();
    made->add_number(1);
    for (int i = 0; i < others; ++i)
      made->add_fixed("ab");
    return made;
  }
  uint32_t call(qvhost::Arguments& args, CallContext* context, RoutineEntry routine = qv::randperm_wide) {
    result = 0;
    return routine(args.block(), &result, context);
  }

  std::unique_ptr<qvtest::RecordingService> recorder = std::make_unique<qvtest::RecordingService>();
  double result = 0;
};

}  // namespace qvtest
