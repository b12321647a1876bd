// The module's own stream record, set up directly as the routines set up theirs: seed and key are
// doubles, as the routines' arguments carry them.
#pragma once

#include <cstdint>

#include "stream/rng_stream.h"

namespace qvtest {

struct RawStream {
  qv::RngStream record{};
  RawStream(const char* method, double seed, double key = 0) {
    record.method_request = method;
    record.seed_value = seed;
    record.key_value = key;
    qv::stream_init(&record);
  }
  uint64_t next64() { return record.method->next64(record.engine_state); }
};

}  // namespace qvtest
