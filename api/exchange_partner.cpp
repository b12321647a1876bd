// RANDPERM's partner rule for the faces outside the module, which shuffle as the routine does.
#include "perm/perm_internal.h"
#include "qvalea/stream.hpp"

namespace qvalea {

int64_t exchange_partner_offset(double u, uint64_t range) {
  return qv::offset_below_wide(u, static_cast<double>(range));
}

}  // namespace qvalea
