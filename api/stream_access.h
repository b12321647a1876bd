// The record behind a qvalea::Stream, for the library's own benchmarks and tests that look at the
// module's internal interface beneath it. Not installed.
#pragma once

#include "qvalea/stream.hpp"

namespace qvalea {

struct StreamAccess {
  static qv::RngStream* record(Stream& stream) { return stream.stream_; }
  static const qv::RngStream* record(const Stream& stream) { return stream.stream_; }
  // Takes the engine state as it is now as the origin seek() counts from.
  static void keep_origin(Stream& stream) { stream.keep_origin(); }
};

}  // namespace qvalea
