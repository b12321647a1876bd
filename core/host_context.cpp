// The module's only process-wide state; see host_context.h.
#include "core/host_context.h"

namespace qv {

HostContext* host_context = nullptr;

}  // namespace qv
