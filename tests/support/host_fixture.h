// A reference host whose messages are captured, for the host's own tests.
#pragma once

#include <gtest/gtest.h>

#include "host/reference_host.h"

class HostTest : public ::testing::Test {
 protected:
  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
  HostContext* context() { return host.context(); }
  MessageService* messages() { return host.messages(); }
};

// A host test with a parent pool at hand.
class PoolTest : public HostTest {
 protected:
  Pool* parent_pool(const char16_t* name = u"qvu pool") {
    const PoolOptions options{};
    return host.parent()->create_pool(host.parent(), &options, messages(), name);
  }
};
