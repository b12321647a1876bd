// Placeholder until the frame exists; removed by the frame's real sources.
#include "frame/host_context.h"

namespace qv {
// Holds the host context that qvextent and qvextver store for the module. The exported entry
// points do little else: the version call reports 7.1, status calls return 0, and qvalea returns a
// null instance.
HostContext* host_context = nullptr;
}

extern "C" {
__attribute__((visibility("default"))) int64_t qvextent(HostContext* context) {
  qv::host_context = context;
  return 0;
}
__attribute__((visibility("default"))) int64_t qvextver(HostContext* context, uint64_t* major, uint64_t* minor) {
  *major = 7;
  *minor = 1;
  qv::host_context = context;
  return 0;
}
__attribute__((visibility("default"))) int64_t qvvercn1(VersionControlRecord*) { return 0; }
__attribute__((visibility("default"))) ExtensionInstance* qvalea(HostParent*, MessageService*) { return nullptr; }
}
