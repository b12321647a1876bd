// Placeholder until the distributions exist; removed by the real sources.
#include "dist/distributions.h"

namespace qv {
void install_distributions(RngStream*) {}
}  // namespace qv
