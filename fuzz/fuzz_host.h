// One reference host per fuzzing process, installed as the module's host context.
#pragma once

#include "core/host_context.h"
#include "host/reference_host.h"

namespace qvfuzz {

// Drops every message: the fuzzers judge statuses and values, not texts.
class DiscardSink : public qvhost::MessageSink {
 public:
  void emit(const qvhost::Message&) override {}
};

struct FuzzHost {
  DiscardSink sink;
  qvhost::ReferenceHost host{&sink};
  FuzzHost() { qv::host_context = host.context(); }
};

inline FuzzHost& fuzz_host() {
  static FuzzHost instance;
  qv::host_context = instance.host.context();
  return instance;
}

}  // namespace qvfuzz
