// A reference host installed as the module's host context for the duration of one test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { qv::host_context = host_.context(); }
  void TearDown() override { qv::host_context = nullptr; }

  // Information messages and notes are dropped by the default threshold; this shows them all.
  void show_all_messages() { host_.set_text(u"OSENV.NYX_RNG_MESSAGES", u"ALL"); }
  // Takes the fault switches into the context record the module holds.
  void refresh_context() { qv::host_context = host_.context(); }

  std::vector<std::string> texts() const {
    std::vector<std::string> shown;
    for (const qvhost::Message& m : sink_.messages())
      shown.push_back(qvhost::utf8(m.text));
    return shown;
  }

  qvhost::CapturedSink sink_;
  qvhost::ReferenceHost host_{&sink_};
};
