// Streams asked for from outside the module: the method resolved first, so that the seed, key and key
// offset are checked against what it takes, then set-up as the module runs it.
#include "stream/stream_request.h"

#include <cmath>
#include <cstring>

#include "config/messages.h"
#include "core/missing_value.h"

namespace qv {
namespace {

constexpr uint32_t kSeedReplaced = QV_RNG_SEED_REPLACED;
constexpr uint32_t kSeedNotTaken = QV_RNG_SEED_NOT_TAKEN;
constexpr uint32_t kKeyInvalid = QV_RNG_KEY_INVALID;
constexpr double kTwoPow63 = 0x1p63;
constexpr double kTwoPow64 = 0x1p64;

bool takes_seed(const RngMethod& method) {
  return (method.flags & (RNGF_SEED32 | RNGF_SEED64)) != 0;
}
bool takes_key(const RngMethod& method) {
  return (method.flags & (RNGF_KEY32 | RNGF_KEY64)) != 0;
}

// The value as a whole number from 0 to 2^64 - 1, if it is one.
bool whole_value(const RequestValue& value, uint64_t* whole) {
  if (value.kind == RequestValue::kInteger) {
    *whole = value.bits;
    return !value.negative;
  }
  const double real = value.real;
  if (value.kind != RequestValue::kReal || !(real >= 0 && real < kTwoPow64) || std::floor(real) != real)
    return false;
  *whole = real >= kTwoPow63 ? static_cast<uint64_t>(real - kTwoPow63) + (uint64_t{1} << 63)
                             : static_cast<uint64_t>(real);
  return true;
}

// The value as the host gives it, a double (an integer beyond 2^53 rounded).
double host_value(const RequestValue& value) {
  if (value.kind == RequestValue::kReal) return value.real;
  return value.negative ? -static_cast<double>(~value.bits + 1) : static_cast<double>(value.bits);
}

// Negative and NaN seeds are the module's requests for an automatic seed, taken without a word.
bool replaced_silently(const RequestValue& seed) {
  if (seed.kind == RequestValue::kInteger) return seed.negative;
  return seed.kind == RequestValue::kReal &&
         (seed.real < 0 || (std::isnan(seed.real) && !is_missing_value(seed.real)));
}

StreamOutcome refused(const RngStream* stream, Refusal refusal, uint32_t status, uint64_t limit,
                      uint32_t method_status) {
  return StreamOutcome{stream->method, 0, status, refusal, limit, method_status};
}

// True when the engine's next draw leaves its state as it is: it would give the same words for ever.
bool state_never_changes(RngStream* stream) {
  unsigned char before[sizeof stream->state_area];
  std::memcpy(before, stream->state_area, sizeof before);
  stream->method->next64(stream->engine_state);
  const bool unchanged = std::memcmp(before, stream->state_area, sizeof before) == 0;
  std::memcpy(stream->state_area, before, sizeof before);
  return unchanged;
}

}  // namespace

uint32_t stream_open_method(RngStream* stream, const char* method) {
  stream->method_request = method != nullptr && method[0] != 0 ? method : nullptr;
  stream->method = &stream->method_record;
  stream->engine_state = stream->state_area;
  stream_resolve_method(stream);
  return stream->status;
}

StreamOutcome stream_open(RngStream* stream, const StreamRequest& request) {
  const uint32_t method_status = stream_open_method(stream, request.method);
  const RngMethod& method = *stream->method;
  const bool strict = !request.lenient;
  if (strict && method_status != 0) return refused(stream, Refusal::kNone, method_status, 0, method_status);

  RequestValue seed = request.seed;
  if (seed.kind == RequestValue::kAbsent && request.default_seed && takes_seed(method)) {
    seed.kind = RequestValue::kInteger;
    seed.bits = kDefaultSeed;
  }
  uint64_t whole = 0;
  if (seed.kind != RequestValue::kAbsent) {
    if (takes_seed(method) && whole_value(seed, &whole) && whole <= method.max_seed) {
      stream->seed = whole;
      if (whole == 0) stream->stream_flags |= kStreamSeedZero;
    } else if (strict && takes_seed(method)) {
      return refused(stream, Refusal::kSeed, kSeedReplaced, method.max_seed, method_status);
    } else if (strict) {  // the seed 0 as well, which the host's path would not even mention
      return refused(stream, Refusal::kSeedNotTaken, kSeedNotTaken, 0, method_status);
    } else {
      stream->seed_value = host_value(seed);  // ignored with a warning by a method without seed
    }
  }

  const RequestValue& key = request.key;
  const uint64_t key_limit = usable_key_limit(&method);
  const bool key_zero = whole_value(key, &whole) && whole == 0;  // a key of 0 changes nothing
  if (key.kind != RequestValue::kAbsent && !key_zero) {
    if (takes_key(method) && whole_value(key, &whole) && whole <= key_limit) {
      stream->key = whole;
    } else if (strict && takes_key(method)) {
      return refused(stream, Refusal::kKey, kKeyInvalid, key_limit, method_status);
    } else if (key.kind == RequestValue::kInteger && !key.negative) {
      stream->key = key.bits;  // reported beyond its limit, with its exact value
    } else {
      stream->key_value = host_value(key);
    }
  }

  // An engine without key and key-offset slot has no field: an offset changes nothing there, as on the
  // call sites of the routines, which give every stream one.
  const uint64_t offset_limit = key_offset_limit(&method);
  if (strict && offset_limit != 0 && request.key_offset > offset_limit)
    return refused(stream, Refusal::kKeyOffset, kKeyInvalid, offset_limit, method_status);
  stream->key_offset = request.key_offset;

  stream_init(stream);
  if (stream->status == 0) stream->status = method_status;

  if ((stream->stream_flags & kStreamSeedZero) != 0 && state_never_changes(stream)) {
    if (strict) {
      stream->ready = 0;  // refused: not to be drawn from
      return refused(stream, Refusal::kSeedZero, kSeedReplaced, method.max_seed, method_status);
    }
    // The host's rule instead: zero asks for an automatic seed.
    stream->stream_flags &= ~kStreamSeedZero;
    stream->seed = 0;
    stream_setup(stream);
    if (stream->status == 0) stream->status = method_status;
    rng_message(3, kSeedReplaced, 0.0, method.max_seed, stream->method_label, stream->seed, stream->seed);
  } else if (takes_seed(method) && replaced_silently(seed)) {
    rng_message(3, kSeedReplaced, host_value(seed), method.max_seed, stream->method_label, stream->seed,
                stream->seed);
  }
  return StreamOutcome{stream->method, stream->seed, stream->status, Refusal::kNone, 0, method_status};
}

}  // namespace qv
