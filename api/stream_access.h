// The record behind a qvalea::Stream, for the library's own benchmarks and tests that look at the
// module's internal interface beneath it. Not installed.
#pragma once

#include "qvalea/stream.hpp"

namespace qvalea {

struct StreamAccess {
  static qv::RngStream* record(Stream& stream) { return stream.stream_; }
};

}  // namespace qvalea
