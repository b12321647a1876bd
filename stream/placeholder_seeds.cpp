// Placeholder until the automatic seeds exist; removed by the real sources.
#include "stream/auto_seed.h"

namespace qv {
uint64_t auto_seed64() { return 1; }
uint32_t auto_seed32() { return 1; }
double map_seed(double, uint64_t) { return 0; }
}  // namespace qv
