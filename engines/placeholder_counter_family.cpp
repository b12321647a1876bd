// Placeholder until these engines exist; removed by their real sources.
#include "engines/rng_method.h"

namespace qv {
void register_fry2x32(RngMethod*, uint64_t) {}
void register_fry2x64(RngMethod*, uint64_t) {}
void register_fry4x64(RngMethod*, uint64_t) {}
void register_pcg32i(RngMethod*, uint64_t) {}
void register_pcg64i(RngMethod*, uint64_t) {}
}  // namespace qv
