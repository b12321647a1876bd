// The record behind a qvalea::Stream, for the library's own benchmarks and tests that look at the
// module's internal interface beneath it. Not installed.
#pragma once

#include "qvalea/stream.hpp"

namespace qvalea {

struct StreamAccess {
  static qv::RngStream* record(Stream& stream) { return stream.live(); }
  static const qv::RngStream* record(const Stream& stream) { return stream.live(); }
  // A lenient stream keeps the host's behaviour: the missing value for parameters outside the domain.
  static bool lenient(const Stream& stream) { return stream.lenient_; }
  // Takes the engine state as it is now as the origin seek() counts from.
  static void keep_origin(Stream& stream) { stream.keep_origin(); }
  // Copies source's record and set-up into target's own record (same method), for assign_in_place.
  static void take_record_contents(Stream& target, Stream& source);
};

}  // namespace qvalea
