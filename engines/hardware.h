// The processor's hardware random-number instruction (RDRAND).
#pragma once

#include <cstdint>

namespace qv {

// 1 when the host's processor record says the instruction exists; asked afresh at every call.
int32_t hw_available();
// One hardware value; a failing instruction is retried a bounded number of times, then 0 is returned.
uint32_t hw_draw32();
uint64_t hw_draw64();

}  // namespace qv
