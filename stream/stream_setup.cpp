// Stream initialisation and set-up: resolves the method, validates the caller's seed and key against
// what the method accepts, picks an automatic seed, announces a named method, hands seed, key and key
// offset to the engine and resets the sampler caches. Problems are reported and leave a usable stream;
// the first problem's code stays in the stream's status.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "config/messages.h"
#include "core/missing_value.h"
#include "distributions/install.h"
#include "stream/auto_seed.h"
#include "stream/rng_stream.h"
#include "stream/seed_slots.h"

namespace qv {
namespace {

// Keys packed with the key offset keep this many bits above the offset.
constexpr uint64_t kPackedKeyLimit64 = 1048575;  // 2^20 - 1, shifted left by 43
constexpr uint64_t kPackedKeyLimit32 = 1023;     // 2^10 - 1, shifted left by 21
constexpr int kPackShift64 = 43;
constexpr int kPackShift32 = 21;

constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

// True when value is a whole number from 0 to 2^64 - 1 (NaN and infinities are not).
bool is_whole_u64(double value) {
  return value >= 0 && value < kTwoPow64 && std::floor(value) == value;
}

// A whole number of 0 to 2^64 - 1 as an unsigned integer; values of 2^63 and above keep their top bit.
// Anything else gives 0, so no double is converted to a type it does not fit.
uint64_t whole_to_u64(double value) {
  if (!is_whole_u64(value)) return 0;
  if (value >= kTwoPow63) return static_cast<uint64_t>(value - kTwoPow63) + (uint64_t{1} << 63);
  return static_cast<uint64_t>(value);
}

bool takes_seed(const RngMethod* method) {
  return (method->flags & (RNGF_SEED32 | RNGF_SEED64)) != 0;
}
bool takes_key(const RngMethod* method) {
  return (method->flags & (RNGF_KEY32 | RNGF_KEY64)) != 0;
}
bool has_key_offset_slot(const RngMethod* method) {
  return (method->flags & (RNGF_KEY_OFFSET32 | RNGF_KEY_OFFSET64)) != 0;
}
bool is_wide(const RngMethod* method) {
  return method->seed_bits > 32;
}

void keep_first_status(RngStream* stream, uint32_t code) {
  if (stream->status == 0) stream->status = code;
}

const char16_t* label(const RngStream* stream) {
  return stream->method_label;
}

int64_t measured_length(const void* request, bool wide) {
  if (request == nullptr) return 0;
  int64_t length = 0;
  if (wide) {
    const char16_t* text = static_cast<const char16_t*>(request);
    while (text[length] != 0)
      ++length;
  } else {
    length = static_cast<int64_t>(std::strlen(static_cast<const char*>(request)));
  }
  return length;
}

// The stream whose announcement is known to fall below the threshold, while a QuietAnnouncement lives.
thread_local const RngStream* quiet_announcement = nullptr;

}  // namespace

QuietAnnouncement::QuietAnnouncement(const RngStream* stream, bool quiet) : previous_(quiet_announcement) {
  quiet_announcement = quiet ? stream : nullptr;
}
QuietAnnouncement::~QuietAnnouncement() {
  quiet_announcement = previous_;
}

void stream_resolve_method(RngStream* stream) {
  stream_resolve_method(stream, static_cast<ResolutionSeen*>(nullptr));
}

void stream_resolve_method(RngStream* stream, bool* announcement_shown) {
  ResolutionSeen seen;
  stream_resolve_method(stream, &seen);
  if (announcement_shown != nullptr) *announcement_shown = seen.announcement_shown;
}

void stream_resolve_method(RngStream* stream, ResolutionSeen* seen) {
  const void* request = stream->method_request;
  if (request != nullptr) {
    stream->stream_flags |= kStreamAnnounce;
    stream->stream_flags &= ~kStreamAnnounced;
  }
  stream->method_request = stream->method->name;
  const bool wide_request = (stream->stream_flags & kStreamRequestWide) != 0;
  // Both notes of resolution (registered, described) are info notes: one test of the threshold for both.
  // The announcement, where the caller asks, is a note.
  const StoreSettings settings;
  const ThresholdPasses passes = rng_messages_pass_threshold(QV_LEVEL_TRACE, QV_LEVEL_NOTE, settings);
  const bool notes_shown = passes.first;
  if (seen != nullptr) *seen = {passes.first, passes.second, settings.record(), settings.changes()};
  stream->status = select_method(request, measured_length(request, wide_request), stream->method,
                                 stream->stream_flags, notes_shown, settings);
  RngMethod* method = stream->method;
  stream->uniform = method->uniform;
  install_sampler_view(stream);
  if (notes_shown && method->describe != nullptr) method->describe();
  std::memcpy(stream->method_label, method->wide_name, sizeof stream->method_label);
  stream->method_label[15] = 0;
  stream->ready = 0;
}

uint64_t usable_key_limit(const RngMethod* method) {
  if (has_key_offset_slot(method)) return method->max_key;
  const uint64_t packed = is_wide(method) ? kPackedKeyLimit64 : kPackedKeyLimit32;
  return method->max_key < packed ? method->max_key : packed;
}

uint64_t key_offset_limit(const RngMethod* method) {
  if (has_key_offset_slot(method)) return is_wide(method) ? UINT64_MAX : UINT32_MAX;
  if (!takes_key(method)) return 0;
  return (uint64_t{1} << (is_wide(method) ? kPackShift64 : kPackShift32)) - 1;
}

namespace {

// A seed or key as the caller gave it; the missing value, like 0, stands for none and is kept as 0.
double given_value(double& value) {
  if (is_missing_value(value)) value = 0;
  return value;
}

void validate_seed(RngStream* stream) {
  const double given = given_value(stream->seed_value);
  const RngMethod* method = stream->method;
  const bool seed_given = given != 0;  // true for NaN as well
  if (takes_seed(method)) {
    if (seed_given) stream->seed = whole_to_u64(map_seed(given, method->max_seed));
    if (stream->seed != 0) {
      if (seed_given && !(is_whole_u64(given) && whole_to_u64(given) == stream->seed))  // not as given
        rng_message(3, QV_RNG_SEED_REPLACED, given, method->max_seed, label(stream), stream->seed,
                    stream->seed);
    } else if ((stream->stream_flags & kStreamSeedZero) != 0) {
      // The seed 0 as it is.
    } else if (is_wide(method)) {
      stream->seed = auto_seed64(label(stream));
    } else {
      stream->seed =
          static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(auto_seed32(label(stream)))));
    }
    return;
  }
  if (seed_given || stream->seed != 0) {
    keep_first_status(stream, QV_RNG_SEED_NOT_TAKEN);
    rng_message(3, QV_RNG_SEED_IGNORED, seed_given ? given : static_cast<double>(stream->seed),
                label(stream));
  }
}

void validate_key(RngStream* stream) {
  const double given = given_value(stream->key_value);
  const RngMethod* method = stream->method;
  const bool key_given = given != 0;  // true for NaN as well
  if (takes_key(method)) {
    if (key_given && (!is_whole_u64(given) || whole_to_u64(given) > method->max_key)) {
      keep_first_status(stream, QV_RNG_KEY_INVALID);
      // The bound named is the largest key the stream applies as given, which packing may lower.
      rng_message(4, QV_RNG_KEY_NOT_VALID, given, usable_key_limit(method), label(stream));
      return;
    }
    if (key_given) stream->key = whole_to_u64(given);
    if (stream->key > method->max_key) {
      keep_first_status(stream, QV_RNG_KEY_INVALID);
      rng_message(4, QV_RNG_KEY_TOO_LARGE, stream->key, method->max_key, label(stream));
    }
    return;
  }
  if (key_given || stream->key != 0) {
    keep_first_status(stream, QV_RNG_KEY_NOT_TAKEN);
    rng_message(3, QV_RNG_KEY_IGNORED, key_given ? given : static_cast<double>(stream->key), label(stream));
  }
}

// A named method is announced once, by its description when it has one.
void announce(RngStream* stream) {
  const uint64_t flags = stream->stream_flags;
  if ((flags & kStreamAnnounce) == 0 || (flags & kStreamAnnounced) != 0) return;
  stream->stream_flags |= kStreamAnnounced;
  if (quiet_announcement == stream) return;
  const RngMethod* method = stream->method;
  const char* text = (method->flags & RNGF_DESCRIBED) ? method->description : method->name;
  const uint64_t seed = stream->seed;
  const uint64_t key = stream->key;
  if (key != 0) {
    rng_message(2, QV_RNG_ANNOUNCE_KEY, text, seed, seed, key, key);
  } else if (seed != 0) {
    rng_message(2, QV_RNG_ANNOUNCE_SEED, text, seed, seed);
  } else {
    rng_message(2, QV_RNG_ANNOUNCE, text, seed);
  }
}

void hand_over_seed(RngStream* stream) {
  const RngMethod* method = stream->method;
  if (!takes_seed(method)) return;
  if (stream->seed == 0 && (stream->stream_flags & kStreamSeedZero) != 0) {
    seed_state_exactly(method, stream->engine_state, 0);
    return;
  }
  if (is_wide(method)) {
    if (method->seed64 != nullptr) method->seed64(stream->engine_state, stream->seed);
  } else if (method->seed32 != nullptr) {
    method->seed32(stream->engine_state, static_cast<uint32_t>(stream->seed));
  }
}

void apply_key(RngStream* stream, uint64_t key) {
  const RngMethod* method = stream->method;
  if (is_wide(method)) {
    if (method->key64 != nullptr) method->key64(stream->engine_state, key);
  } else if (method->key32 != nullptr) {
    method->key32(stream->engine_state, static_cast<uint32_t>(key));
  }
}

// Engines with a key-offset slot take the offset on its own; the others get it packed below the key.
void hand_over_key(RngStream* stream) {
  const RngMethod* method = stream->method;
  const uint64_t key = stream->key;
  if (has_key_offset_slot(method)) {
    if (is_wide(method)) {
      if (method->key_offset64 != nullptr) method->key_offset64(stream->engine_state, stream->key_offset);
    } else if (stream->key_offset > UINT32_MAX) {
      // Cut to the slot's 32 bits, offset 2^32 would give offset 0's stream: refused and ignored.
      keep_first_status(stream, QV_RNG_KEY_INVALID);
      rng_message(3, QV_RNG_KEY_TOO_LARGE, stream->key_offset, uint64_t{UINT32_MAX}, label(stream));
    } else if (method->key_offset32 != nullptr) {
      method->key_offset32(stream->engine_state, static_cast<uint32_t>(stream->key_offset));
    }
    if (takes_key(method)) apply_key(stream, key);
    return;
  }
  if (!takes_key(method)) return;
  const uint64_t limit = is_wide(method) ? kPackedKeyLimit64 : kPackedKeyLimit32;
  const int shift = is_wide(method) ? kPackShift64 : kPackShift32;
  if (key > limit) {
    keep_first_status(stream, QV_RNG_KEY_INVALID);
    rng_message(4, QV_RNG_KEY_TOO_LARGE, key, limit, label(stream));
  }
  // The offset has the bits below the key's; a wider offset would merge with the key (offset 2^21 would
  // give the stream of key 1, and 2^43 on a 32-bit engine no key at all), so it is refused and ignored.
  const uint64_t offset_limit = (uint64_t{1} << shift) - 1;
  uint64_t offset = stream->key_offset;
  if (offset > offset_limit) {
    keep_first_status(stream, QV_RNG_KEY_INVALID);
    rng_message(3, QV_RNG_KEY_TOO_LARGE, offset, offset_limit, label(stream));
    offset = 0;
  }
  // The packed key is applied even when the key was too large; its high bits are lost in the shift.
  apply_key(stream, key << shift | offset);
}

}  // namespace

int32_t stream_init(RngStream* stream) {
  if (stream == nullptr) return 1;
  stream->method = &stream->method_record;
  stream->engine_state = stream->state_area;
  stream_setup(stream);
  install_distributions(&stream->dist);
  return stream->ready ? 0 : 1;
}

uint32_t stream_setup(RngStream* stream) {
  if (stream == nullptr) return QV_HOST_NO_MEMORY;
  stream->head_magic = kStreamHeadMagic;
  stream->tail_magic = kStreamTailMagic;
  stream->status = 0;
  if (stream->method == nullptr) stream->method = &stream->method_record;
  if (stream->engine_state == nullptr) stream->engine_state = stream->state_area;
  // A record that was never filled has no uniform: resolve it even if the request already names it.
  if (stream->method_request != stream->method->name || stream->method->uniform == nullptr)
    stream_resolve_method(stream);
  validate_seed(stream);
  validate_key(stream);
  announce(stream);
  stream_hand_over(stream);
  stream->ready = 1;
  return stream->status;
}

void stream_hand_over(RngStream* stream) {
  hand_over_seed(stream);
  hand_over_key(stream);
  reset_sampler_caches(stream);
}

}  // namespace qv
