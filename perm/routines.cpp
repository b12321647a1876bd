// Placeholder entry points until the permutation routines exist: every call is rejected.
#include "perm/perm.h"

namespace qv {

uint32_t randperm_wide(ArgumentBlock*, double*, CallContext*) { return QV_ROUTINE_REJECTED; }
uint32_t randperm_bytes(ArgumentBlock*, double*, CallContext*) { return QV_ROUTINE_REJECTED; }
uint32_t randperk_wide(ArgumentBlock*, double*, CallContext*) { return QV_ROUTINE_REJECTED; }
uint32_t randperk_bytes(ArgumentBlock*, double*, CallContext*) { return QV_ROUTINE_REJECTED; }

}  // namespace qv
