// Seeds and keys as a stream request takes them (stream/stream_request.h), for the stream layer's tests.
#pragma once

#include <cstdint>

#include "stream/stream_request.h"

namespace qvtest {

// An integer request value: its two's-complement bits, negative when they are a negative number's.
inline qv::RequestValue integer(uint64_t bits, bool negative = false) {
  qv::RequestValue value;
  value.kind = qv::RequestValue::kInteger;
  value.bits = bits;
  value.negative = negative;
  return value;
}

inline qv::RequestValue real(double x) {
  qv::RequestValue value;
  value.kind = qv::RequestValue::kReal;
  value.real = x;
  return value;
}

}  // namespace qvtest
