// The engine steps of a stream, and assignment that keeps the engine state in place.
#include "qvalea/bitgen.hpp"

#include <cstring>
#include <string>

#include "stream/rng_stream.h"
#include "stream_access.h"

namespace qvalea {

EngineSteps engine_steps(Stream& stream) {
  const qv::RngStream* record = StreamAccess::record(stream);
  const qv::RngMethod& method = *record->method;
  const qv::BulkMethod& bulk = record->bulk;
  EngineSteps steps{record->engine_state, method.next64, method.next32, nullptr, nullptr};
  if (bulk.next64 == method.next64 && bulk.next32 == method.next32) {
    // The engine table's single-word steps are over these very slots.
    steps.next_double = bulk.next_double;
    steps.next_native = stream.native_bits() == 64 ? method.next64 : bulk.next32_widened;
  } else if (stream.native_bits() == 64) {
    // A 64-bit engine's u53_co is a * 2^-53 of the top 53 bits a of its next64 word.
    steps.next_double = method.u53_co;
    steps.next_native = method.next64;
  }
  return steps;
}

void assign_in_place(Stream& target, const Stream& source) {
  if (target.method_name() != source.method_name())
    throw Error(status::state_invalid, "a " + source.method_name() + " stream cannot take the place of a " +
                                           target.method_name() + " stream");
  Stream copy(source);
  StreamAccess::take_record_contents(target, copy);
}

void StreamAccess::take_record_contents(Stream& target, Stream& source) {
  qv::RngStream* into = target.stream_;
  const qv::RngStream* from = source.stream_;
  *into = *from;
  // The record's pointers into itself point into the target's record again.
  into->method = &into->method_record;
  into->engine_state = into->state_area;
  if (from->method_request == from->method->name) into->method_request = into->method->name;
  target.method_status_ = source.method_status_;
  target.lenient_ = source.lenient_;
  target.origin_ = source.origin_;
  target.bind();
}

}  // namespace qvalea
