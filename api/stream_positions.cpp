// Positions of a stream: advance() forward and back where the engine can jump, and position().
#include <cstdint>
#include <optional>

#include "engines/jump_ahead.h"
#include "qvalea/bitgen.hpp"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"

namespace qvalea {

bool Stream::advance(int64_t n) {
  const qv::RngMethod& method = *live()->method;
  if (n >= 0) {
    if (qv::skip_native_words(method, state_, static_cast<uint64_t>(n))) return true;
    return mersenne_advance(*this, static_cast<uint64_t>(n));
  }
  return qv::backstep_native_words(method, state_, uint64_t{0} - static_cast<uint64_t>(n));
}

std::optional<uint64_t> Stream::position() const {
  const qv::RngMethod& method = *live()->method;
  uint64_t words = 0;
  if (qv::threefry_position(method, state_, &words)) return words;
  // PCG: the distance from the state right after seeding, which a restarted copy holds.
  if (!qv::pcg_position(method, state_, state_, &words)) return std::nullopt;
  Stream origin(*this);
  origin.restart();
  if (qv::pcg_position(method, origin.state_, state_, &words)) return words;
  return std::nullopt;
}

}  // namespace qvalea
