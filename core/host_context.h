// The one process-wide slot of the module: the host's service record, written by qvextent/qvextver
// while the host loads the module, before any routine runs.
#pragma once

#include "abi/qvalea_abi.h"

namespace qv {

extern HostContext* host_context;

// The host's message service, or null when there is no host context or no service.
inline MessageService* host_messages() {
  return host_context ? host_context->messages : nullptr;
}

}  // namespace qv
