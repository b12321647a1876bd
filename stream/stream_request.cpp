// Streams asked for from outside the module: the method resolved first, so that the seed, key and key
// offset are checked against what it takes, then set-up as the module runs it.
#include "stream/stream_request.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#include "config/messages.h"
#include "core/missing_value.h"
#include "engines/engine_table.h"
#include "stream/auto_seed.h"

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

// True when the engine's first draw changes its state onto one that the next draw leaves as it is: a seed
// that falls onto a fixed point at once (an engine that never moves at all, SUBKEY without a key, is not
// one: its constant value is its seed's). Only a state that the engine's own check refuses, one that
// only seeding gives, is stepped to find out, so that set-up costs no draw.
bool first_draw_sticks(RngStream* stream) {
  const int32_t row = engine_row(*stream->method);
  const StateCheckFn check = row < 0 ? nullptr : kEngineTable[row].state->check;
  if (check == nullptr || check(stream->engine_state) == nullptr) return false;
  unsigned char before[sizeof stream->state_area];
  std::memcpy(before, stream->state_area, sizeof before);
  stream->method->next64(stream->engine_state);
  const bool moved = std::memcmp(before, stream->state_area, sizeof before) != 0;
  const bool sticks = moved && state_never_changes(stream);
  std::memcpy(stream->state_area, before, sizeof before);
  return sticks;
}

}  // namespace

namespace {

uint32_t open_method(RngStream* stream, const char* method, ResolutionSeen* seen) {
  stream->method_request = method != nullptr && method[0] != 0 ? method : nullptr;
  stream->method = &stream->method_record;
  stream->engine_state = stream->state_area;
  stream_resolve_method(stream, seen);
  return stream->status;
}

// ---- The prepared image ------------------------------------------------------------------------------

// A thread keeps the record of the last stream it set up through the whole path for a plain request (a
// named method, a whole seed and key within the method's limits, nothing shown, no problem) as it stood
// when set-up ended, without its engine state. A later request of that kind for the same name, while the
// host context, its transcoder and message service, the store record and the store's change count are
// the ones the image was taken at, gives the same record but for its seed, key, key offset and engine
// state: the image is copied and only those are applied.
constexpr size_t kLongestImageName = 16;
struct PreparedImage {
  const void* store_record = nullptr;  // null: no image
  uint64_t store_changes = 0;
  HostContext* context = nullptr;
  MessageService* messages = nullptr;
  HostLocale* locale = nullptr;
  decltype(HostLocale::convert) convert = nullptr;
  size_t length = 0;
  char name[kLongestImageName] = {};
  StateCheckFn check = nullptr;  // the engine's own check of a seeded state
  // The method's limits, as plain_request tests them.
  uint64_t max_seed = 0;
  uint64_t key_limit = 0;  // 0: the method takes no key
  uint64_t offset_limit = 0;
  RngStream* record = nullptr;
  ~PreparedImage() { delete record; }
};
thread_local PreparedImage prepared_image;

// The bytes of a record an image holds: everything but the engine state.
void copy_but_state(RngStream* to, const RngStream* from) {
  const auto* source = reinterpret_cast<const unsigned char*>(from);
  auto* target = reinterpret_cast<unsigned char*>(to);
  const auto state_start = static_cast<size_t>(from->state_area - source);
  const size_t state_end = state_start + sizeof from->state_area;
  std::memcpy(target, source, state_start);
  std::memcpy(target + state_end, source + state_end, sizeof(RngStream) - state_end);
}

// Points a copied record at its own method record, state area and method name.
void point_at_own_parts(RngStream* record) {
  record->method = &record->method_record;
  record->engine_state = record->state_area;
  record->method_request = record->method_record.name;
}

// A strict request that set-up takes without a word: a whole seed other than 0 within the method's
// limit, a whole key (0 or within the limit it applies as given), a key offset within its limit.
bool plain_request(const RngMethod& method, const StreamRequest& request) {
  if (request.lenient || !takes_seed(method)) return false;
  const RequestValue& seed = request.seed;
  if (seed.kind != RequestValue::kInteger || seed.negative || seed.bits == 0 || seed.bits > method.max_seed)
    return false;
  const RequestValue& key = request.key;
  if (key.kind != RequestValue::kAbsent) {
    if (key.kind != RequestValue::kInteger || key.negative) return false;
    if (key.bits != 0 && (!takes_key(method) || key.bits > usable_key_limit(&method))) return false;
  }
  const uint64_t offset_limit = key_offset_limit(&method);
  return offset_limit == 0 || request.key_offset <= offset_limit;
}

// The request as plain_request tests it, against the limits the image keeps of its method.
bool plain_for_image(const PreparedImage& image, const StreamRequest& request) {
  const RequestValue& seed = request.seed;
  const RequestValue& key = request.key;
  return !request.lenient && seed.kind == RequestValue::kInteger && !seed.negative && seed.bits != 0 &&
         seed.bits <= image.max_seed &&
         (key.kind == RequestValue::kAbsent ||
          (key.kind == RequestValue::kInteger && !key.negative && key.bits <= image.key_limit)) &&
         (image.offset_limit == 0 || request.key_offset <= image.offset_limit);
}

// The host as the image was taken with it; its store is read only when the host is the same one.
bool image_context_holds(const PreparedImage& image) {
  HostContext* context = host_context;
  if (context == nullptr || context != image.context || context->messages != image.messages ||
      context->locale != image.locale || (image.locale != nullptr && image.locale->convert != image.convert))
    return false;
  const StoreSettings settings;
  return settings.record() == image.store_record && settings.changes() == image.store_changes;
}

// Keeps the stream just set up as the thread's image, when its request and set-up qualify.
void keep_image(const RngStream* stream, const char* name, const ResolutionSeen& seen,
                const StreamRequest& request) {
  const RngMethod& method = *stream->method;
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  if (seen.notes_shown || seen.announcement_shown || seen.store_record == nullptr || length == 0 ||
      length > kLongestImageName || stream->status != 0 || method.state_bytes == 0 ||
      !plain_request(method, request))
    return;
  PreparedImage& image = prepared_image;
  if (image.record == nullptr) image.record = new (std::nothrow) RngStream();
  if (image.record == nullptr) return;
  HostContext* context = host_context;
  image.store_record = seen.store_record;
  image.store_changes = seen.store_changes;
  image.context = context;
  image.messages = host_messages();
  image.locale = context != nullptr ? context->locale : nullptr;
  image.convert = image.locale != nullptr ? image.locale->convert : nullptr;
  image.length = length;
  std::memcpy(image.name, name, length);
  const int32_t row = engine_row(method);
  image.check = row < 0 ? nullptr : kEngineTable[row].state->check;
  image.max_seed = method.max_seed;
  image.key_limit = takes_key(method) ? usable_key_limit(&method) : 0;
  image.offset_limit = key_offset_limit(&method);
  copy_but_state(image.record, stream);
  point_at_own_parts(image.record);
}

}  // namespace

bool stream_open_prepared(RngStream* stream, std::string_view method, const StreamRequest& request,
                          StreamOutcome* outcome) {
  const PreparedImage& image = prepared_image;
  if (image.store_record == nullptr || method.size() != image.length ||
      std::memcmp(method.data(), image.name, image.length) != 0)
    return false;
  if (!plain_for_image(image, request) || !image_context_holds(image)) return false;
  copy_but_state(stream, image.record);
  point_at_own_parts(stream);
  stream->seed = request.seed.bits;
  stream->key = request.key.kind == RequestValue::kInteger ? request.key.bits : 0;
  stream->key_offset = request.key_offset;
  stream_hand_over(stream);
  // A seed whose first draw sticks is refused by the whole path, with its message.
  if (image.check != nullptr && image.check(stream->engine_state) != nullptr && first_draw_sticks(stream))
    return false;
  *outcome = StreamOutcome{stream->method, stream->seed, 0, Refusal::kNone, 0, 0};
  return true;
}

void drop_prepared_image() {
  prepared_image.store_record = nullptr;
}

uint32_t stream_open_method(RngStream* stream, const char* method) {
  return open_method(stream, method, nullptr);
}

StreamOutcome stream_open(RngStream* stream, const StreamRequest& request) {
  ResolutionSeen seen;
  const uint32_t method_status = open_method(stream, request.method, &seen);
  const bool announcement_shown = seen.announcement_shown;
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

  {
    const QuietAnnouncement quiet(stream, !announcement_shown);
    stream_init(stream);
  }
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
  } else if (strict && seed.kind != RequestValue::kAbsent && takes_seed(method) &&
             first_draw_sticks(stream)) {
    stream->ready = 0;  // refused: not to be drawn from
    return refused(stream, Refusal::kSeedStuck, kSeedReplaced, method.max_seed, method_status);
  } else if (takes_seed(method) && replaced_silently(seed)) {
    rng_message(3, kSeedReplaced, host_value(seed), method.max_seed, stream->method_label, stream->seed,
                stream->seed);
  } else if (method_status == 0) {
    keep_image(stream, request.method, seen, request);
  }
  return StreamOutcome{stream->method, stream->seed, stream->status, Refusal::kNone, 0, method_status};
}

}  // namespace qv

// ---- Saved streams, set up again ----------------------------------------------------------------------

namespace qv {
namespace {

constexpr uint32_t kNameNotUsable = QV_RNG_NAME_NOT_USABLE;
constexpr uint32_t kNoHardware = QV_RNG_NO_HARDWARE;
// An automatic seed of a 32-bit engine is kept sign-extended from its 32 bits.
constexpr uint64_t kLowestExtendedSeed32 = 0xffffffff80000000ULL;

bool seed_in_range(const RngMethod& method, uint64_t seed) {
  return seed <= method.max_seed || (method.seed_bits <= 32 && seed >= kLowestExtendedSeed32);
}

// What select_method may have reported for the request the stream was made from: nothing, or one of its
// two fallbacks onto MTHYBRID.
const char* method_status_fault(const RngStream& record, bool lenient, uint32_t method_status) {
  if (method_status == 0) return nullptr;
  if (!lenient) return "method status: a strict stream never falls back to another method";
  if (method_status != kNameNotUsable && method_status != kNoHardware)
    return "method status: not a code that method selection gives";
  if (std::strcmp(record.method->name, "MTHYBRID") != 0)
    return "method status: a fallback always runs MTHYBRID";
  return nullptr;
}

// The seed, the key, the key offset and the given values, by the rules of stream_open in the mode.
const char* request_fault(const RngStream& record, bool lenient) {
  const RngMethod& method = *record.method;
  const bool seed_zero = (record.stream_flags & kStreamSeedZero) != 0;
  if (!lenient && record.seed_value != 0) return "seed: a strict stream keeps no seed it had to map";
  if (!lenient && record.key_value != 0) return "key: a strict stream keeps no key it could not take";
  if (!takes_seed(method)) {
    if (record.seed != 0 || seed_zero) return "seed: the method takes none";
  } else if (record.seed_value != 0 && !is_missing_value(record.seed_value)) {
    if (!(map_seed(record.seed_value, method.max_seed) >= 1))
      return "seed: its given value asks for an automatic seed at every restart";
  } else if (record.seed == 0 && !seed_zero) {
    return "seed: 0 without the seed-zero flag asks for an automatic seed at every restart";
  } else if (!seed_in_range(method, record.seed)) {
    return "seed: above the method's largest seed";
  }
  if (seed_zero && record.seed != 0) return "flags: the seed-zero flag on a seed other than 0";
  if (lenient) return nullptr;
  if (record.key != 0 && !takes_key(method)) return "key: the method takes none";
  if (record.key > usable_key_limit(&method)) return "key: above the method's largest key";
  const uint64_t offset_limit = key_offset_limit(&method);
  if (offset_limit != 0 && record.key_offset > offset_limit)
    return "key offset: above the method's largest key offset";
  if (record.status != 0) return "status: a strict stream is set up without a problem";
  return nullptr;
}

}  // namespace

void set_up_copy(const RngStream& record, uint32_t method_status, RngStream* copy) {
  *copy = record;
  copy->method = &copy->method_record;
  copy->engine_state = copy->state_area;
  copy->method_request = copy->method->name;
  copy->fill_array = nullptr;
  copy->fill_count = 0;
  stream_setup(copy);
  if (copy->status == 0) copy->status = method_status;
}

const char* replay_saved_setup(const RngStream& record, bool lenient, uint32_t method_status,
                               RngStream* replayed) {
  if (const char* fault = method_status_fault(record, lenient, method_status)) return fault;
  if (const char* fault = request_fault(record, lenient)) return fault;
  set_up_copy(record, method_status, replayed);
  if (replayed->seed != record.seed) return "seed: not the one set-up takes from the given value";
  if (replayed->key != record.key) return "key: not the one set-up takes from the given value";
  if (replayed->status != record.status) return "status: not the one set-up reports";
  if ((replayed->stream_flags & kStreamSeedZero) != 0 && state_never_changes(replayed))
    return "seed: 0 leaves the method in a state it never leaves";
  if (!lenient && takes_seed(*record.method) && first_draw_sticks(replayed))
    return "seed: its first draw leaves the method in a state it never leaves";
  return nullptr;
}

}  // namespace qv
