// A reference host installed as the module's host context for one test, with its messages captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"

namespace engine_review {

class HostedTest : public ::testing::Test {
 protected:
  void SetUp() override { qv::host_context = host_.context(); }
  void TearDown() override { qv::host_context = nullptr; }

  std::vector<std::string> texts() const {
    std::vector<std::string> shown;
    for (const qvhost::Message& m : sink_.messages())
      shown.push_back(qvhost::utf8(m.text));
    return shown;
  }

  qvhost::CapturedSink sink_;
  qvhost::ReferenceHost host_{&sink_};
};

}  // namespace engine_review
