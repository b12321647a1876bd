// The tests' one host fixture: a reference host with captured messages, installed as the module's
// host context while it lives (the context installed before comes back afterwards). InstalledHost is
// the same for a scope of a test that is not a HostedTest (a parameterised one, say).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"

namespace qvtest {

struct InstalledHost {
  InstalledHost() : saved(qv::host_context) { qv::host_context = host.context(); }
  ~InstalledHost() { qv::host_context = saved; }
  InstalledHost(const InstalledHost&) = delete;
  InstalledHost& operator=(const InstalledHost&) = delete;

  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
  HostContext* saved;
};

class HostedTest : public ::testing::Test {
 protected:
  // Re-reads the context so that fault switches changed by the test take effect.
  void refresh_context() { qv::host_context = host_.context(); }
  // Information messages and notes are dropped by the default threshold; this shows them all.
  void show_all_messages() { host_.set_text(u"OSENV.NYX_RNG_MESSAGES", u"ALL"); }

  HostContext* context() { return host_.context(); }
  MessageService* messages() { return host_.messages(); }
  // A pool of the host parent, as the module creates its own.
  Pool* parent_pool(const char16_t* name = u"qvu pool") {
    const PoolOptions options{};
    return host_.parent()->create_pool(host_.parent(), &options, messages(), name);
  }

  // The texts of the messages the host showed, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> shown;
    for (const qvhost::Message& m : sink_.messages())
      shown.push_back(qvhost::utf8(m.text));
    return shown;
  }

  InstalledHost installed_;
  qvhost::CapturedSink& sink_ = installed_.sink;
  qvhost::ReferenceHost& host_ = installed_.host;
};

}  // namespace qvtest
