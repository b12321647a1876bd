// A reference host with captured messages, installed as the module's host context for one test. The
// context that was installed before comes back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"

namespace qvtest {

class HostedTest : public ::testing::Test {
 protected:
  HostedTest() : saved_context_(qv::host_context) { qv::host_context = host_.context(); }
  ~HostedTest() override { qv::host_context = saved_context_; }

  // Re-reads the context so that fault switches changed by the test take effect.
  void refresh_context() { qv::host_context = host_.context(); }
  // Information messages and notes are dropped by the default threshold; this shows them all.
  void show_all_messages() { host_.set_text(u"OSENV.NYX_RNG_MESSAGES", u"ALL"); }

  // The texts of the messages the host showed, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> shown;
    for (const qvhost::Message& m : sink_.messages())
      shown.push_back(qvhost::utf8(m.text));
    return shown;
  }

  qvhost::CapturedSink sink_;
  qvhost::ReferenceHost host_{&sink_};

 private:
  HostContext* saved_context_;
};

}  // namespace qvtest
