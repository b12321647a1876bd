// Placeholder until stream set-up and method selection exist; removed by the real sources.
#include "stream/rng_stream.h"

namespace qv {
int32_t stream_init(RngStream*) { return 1; }
uint32_t stream_setup(RngStream*) { return 0x803fc002u; }
void stream_check(RngStream*, int64_t) {}
uint32_t select_method(const void*, int64_t, RngMethod*, uint64_t) { return 0; }
}  // namespace qv
