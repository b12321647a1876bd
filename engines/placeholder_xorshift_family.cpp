// Placeholder until these engines exist; removed by their real sources.
#include "engines/rng_method.h"

namespace qv {
void register_xor64(RngMethod*, uint64_t) {}
void register_xor128(RngMethod*, uint64_t) {}
void register_xor1024(RngMethod*, uint64_t) {}
void register_xor4096(RngMethod*, uint64_t) {}
void register_xorgens(RngMethod*, uint64_t) {}
void register_rdrand(RngMethod*, uint64_t) {}
void register_subkey32(RngMethod*, uint64_t) {}
void register_subkey64(RngMethod*, uint64_t) {}
void register_ranuni(RngMethod*, uint64_t) {}
void register_mh3(RngMethod*, uint64_t) {}
}  // namespace qv
