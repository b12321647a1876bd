// qvalea::Stream over the module's own stream set-up, with a built-in reference host for messages and
// settings when the program has not installed a host of its own.
#include "qvalea/stream.hpp"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "api/stream_internal.h"
#include "engines/engine_table.h"
#include "engines/mt32.h"
#include "qvalea/seeds.hpp"
#include "stream/auto_seed.h"
#include "stream/rng_stream.h"
#include "stream/seed_rules.h"
#include "stream/stream_request.h"

namespace qvalea {
namespace {

qv::RequestValue request_value(const std::optional<Number>& number) {
  qv::RequestValue value;
  // An absent number keeps the default-constructed value, so it is not confused with a given 0.
  if (!number) return value;
  if (number->integral()) {
    // Sign and bits travel apart from the real field, so a 64-bit integer is not rounded through a
    // double.
    value.kind = qv::RequestValue::kInteger;
    value.negative = number->negative();
    value.bits = number->bits();
  } else {
    value.kind = qv::RequestValue::kReal;
    value.real = number->as_double();
  }
  return value;
}

// An integer exactly, a double in its shortest form.
std::string number_text(const Number& number) {
  // A negative number's bits are in two's complement, and ~bits + 1 is its magnitude: for -5,
  // ~bits is 4 and the sum 5. Unsigned arithmetic also copes with the lowest int64_t, whose
  // magnitude 2^63 has no signed form.
  if (number.integral()) {
    if (!number.negative()) return std::to_string(number.bits());
    // Built in place: GCC 12's -Wrestrict misjudges "-" + std::to_string(...) at -O3.
    std::string text = std::to_string(~number.bits() + 1);
    text.insert(text.begin(), '-');
    return text;
  }
  // NaN is spelled here because to_chars may write it with a sign or in another form. The shortest
  // form of a double takes at most 24 characters, so the buffer of 32 is enough.
  if (std::isnan(number.as_double())) return "NaN";
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, number.as_double()).ptr;
  return std::string(text, end);
}

// The message of a value that a strict stream refuses, naming the method.
std::string refusal_text(const qv::StreamOutcome& outcome, const StreamOptions& options, const char* method) {
  const std::string limit = std::to_string(outcome.limit);
  const std::string of_method = std::string(" method ") + method;
  switch (outcome.refusal) {
    case qv::Refusal::kSeed:
      return "The seed " + number_text(*options.seed) + " is not a whole number from 0 to " + limit + " as" +
             of_method + " needs.";
    case qv::Refusal::kSeedZero:
      return "The seed 0 would leave" + of_method + " in a state it never leaves; give another seed.";
    case qv::Refusal::kSeedStuck:
      return "The seed " + number_text(*options.seed) + " would leave" + of_method +
             " in a state it never leaves after its first draw; give another seed.";
    case qv::Refusal::kSeedNotTaken:
      return "The seed " + number_text(*options.seed) + " is refused:" + of_method + " takes no seed.";
    case qv::Refusal::kKey:
      if (options.key->integral() && !options.key->negative())
        return "The key " + number_text(*options.key) + " exceeds the limit " + limit + " of" + of_method +
               ".";
      return "The key " + number_text(*options.key) + " is not valid: it must be a whole number from 0 to " +
             limit + " for" + of_method + ".";
    case qv::Refusal::kKeyOffset:
      return "The key offset " + std::to_string(options.key_offset) + " exceeds the limit " + limit + " of" +
             of_method + ".";
    case qv::Refusal::kNone:
      break;
  }
  return status_text(outcome.status);
}

// The message of set-up that stands for the status: the first error, or the warning that came with it.
size_t message_for_status(uint32_t status, const std::vector<Message>& messages) {
  // Some statuses differ from the code of the message logged with them: seed_not_taken goes with
  // the warning seed_ignored. Other statuses are matched by a level of 4 or more.
  auto belongs = [status](const Message& m) {
    switch (status) {
      case status::seed_not_taken:
        return m.code == status::seed_ignored;
      case status::key_not_taken:
        return m.code == status::key_ignored;
      case status::key_invalid:
        return m.code == status::key_not_valid || m.code == status::key_too_large;
      default:
        return m.level >= 4;
    }
  };
  for (size_t i = 0; i < messages.size(); ++i) {
    if (belongs(messages[i])) return i;
  }
  // The size stands for no match, and the caller then falls back on the status text.
  return messages.size();
}

// A method name given as a C string; null is refused rather than read.
std::string named_method(const char* method) {
  if (method == nullptr) throw Error(status::unknown_method, "the method name is a null pointer");
  return method;
}

// The first word of a stream's text form: operator<< writes it and operator>> insists on it.
constexpr char kTextTag[] = "qvalea";

static_assert(Stream::default_seed == qv::kDefaultSeed, "the stream layer's default seed, as documented");

// The steps of an empty (moved-from) stream: its inline draws land here and throw.
[[noreturn]] void refuse_empty() {
  throw Error(status::stream_moved_from,
              "the stream was moved from and has no engine: assign a stream to it or seed it first");
}
uint64_t empty_next64(void*) {
  refuse_empty();
}
uint32_t empty_next32(void*) {
  refuse_empty();
}
double empty_uniform(void*) {
  refuse_empty();
}

// MT64's next64 through its bulk draws: the same word and state, the twist in the processor's widest
// instructions.
uint64_t mt64_bulk_word(void* state) {
  uint64_t word;
  qv::kBulkMt64.fill64(state, &word, 1);
  return word;
}

// Points a copied record at its own method record, state area and method name.
void adopt_copy(qv::RngStream* copy, const qv::RngStream* original) {
  // A plain copy of the record still points into the original, which may be destroyed first or
  // move on by itself. The method pointer is set first because the request below is redirected
  // through it.
  copy->method = &copy->method_record;
  copy->engine_state = copy->state_area;
  if (copy->method_request == original->method->name) copy->method_request = copy->method->name;
  // The target of a fill belongs to the original's call, so the copy starts with none.
  copy->fill_array = nullptr;
  copy->fill_count = 0;
}

// ---- Records ----------------------------------------------------------------------------------------

// The records of streams that ended on this thread, kept for the next ones: a program that makes a
// stream per task takes the same record again instead of allocating and zeroing 4 KiB each time. A kept
// record's state area is zero (the bytes past an engine's own always are, and its own are cleared when
// it comes back); the rest but the method record is cleared when it is taken. Once the thread's list is
// gone (records_closed), records are freed at once.
constexpr size_t kKeptRecords = 8;
thread_local bool records_closed = false;

struct KeptRecords {
  qv::RngStream* records[kKeptRecords];
  size_t count = 0;
  ~KeptRecords() {
    records_closed = true;
    while (count > 0)
      delete records[--count];
  }
};
thread_local KeptRecords kept_records;

// Clears the bytes from start to end of the record.
void clear_bytes(void* start, const void* end) {
  std::memset(
      start, 0,
      static_cast<size_t>(static_cast<const unsigned char*>(end) - static_cast<unsigned char*>(start)));
}

// Clears the stream's fields and the samplers' view. Set-up writes the method record, the distribution
// slots and the bulk draws whole (a copy copies them), and the state area is zero.
void clear_kept_record(qv::RngStream* record) {
  clear_bytes(record, &record->method_record);
}

// The bytes of the state area the record's engine may have written: its own, or all of them for a
// record without a resolved method.
size_t used_state_bytes(const qv::RngStream* record) {
  if (record->method != &record->method_record) return sizeof record->state_area;
  const int32_t row = qv::engine_row(record->method_record);
  if (row < 0) return sizeof record->state_area;
  return static_cast<size_t>(qv::kEngineTable[row].values->storage);
}

[[maybe_unused]] bool state_area_is_zero(const qv::RngStream* record) {
  for (const unsigned char byte : record->state_area)
    if (byte != 0) return false;
  return true;
}

}  // namespace

qv::RngStream* take_record() {
  KeptRecords& kept = kept_records;
  if (records_closed || kept.count == 0) return new qv::RngStream();
  qv::RngStream* record = kept.records[--kept.count];
  clear_kept_record(record);
  return record;
}

qv::RngStream* take_uncleared_record() {
  KeptRecords& kept = kept_records;
  if (records_closed || kept.count == 0) return new qv::RngStream();
  return kept.records[--kept.count];
}

void give_back_record(qv::RngStream* record) noexcept {
  if (record == nullptr) return;
  if (records_closed || kept_records.count == kKeptRecords) {
    delete record;
    return;
  }
  std::memset(record->state_area, 0, used_state_bytes(record));
  assert(state_area_is_zero(record));
  kept_records.records[kept_records.count++] = record;
}

Stream::Stream(const StreamOptions& options) {
  set_up(options);
}

Stream::Stream() : Stream(StreamOptions{}) {}

Stream::Stream(std::string_view method, std::optional<Number> seed, std::optional<Number> key,
               uint64_t key_offset) {
  if (!set_up_prepared(method, seed, key, key_offset))
    set_up(StreamOptions{std::string(method), seed, key, key_offset, false});
}

Stream::Stream(const char* method, std::optional<Number> seed, std::optional<Number> key,
               uint64_t key_offset) {
  if (method == nullptr || !set_up_prepared(method, seed, key, key_offset))
    set_up(StreamOptions{named_method(method), seed, key, key_offset, false});
}

// A plain request whose set-up can show nothing: the stream from the thread's prepared image, with no
// options, strings or held messages built. Values given as doubles take the whole path, which tests
// them for whole numbers.
bool Stream::set_up_prepared(std::string_view method, const std::optional<Number>& seed,
                             const std::optional<Number>& key, uint64_t key_offset) {
  if (!seed || !seed->integral() || (key && !key->integral())) return false;
  // No host installed: the image, taken with a host, does not hold, and set_up installs the built-in one.
  qv::StreamRequest request;
  request.seed = request_value(seed);
  request.key = request_value(key);
  request.key_offset = key_offset;
  HeldRecord record(take_uncleared_record());
  qv::StreamOutcome outcome;
  if (!qv::stream_open_prepared(record.get(), method, request, &outcome)) return false;
  stream_ = record.release();
  method_status_ = 0;
  lenient_ = false;
  bind();
  keep_origin();
  return true;
}

StreamOptions Stream::options_from_words(const std::array<uint32_t, 4>& words, std::string_view method,
                                         uint64_t key_offset) {
  const SequenceSeed taken = sequence_seed(method, words);  // the stream layer's rule
  StreamOptions options{std::string(method), {}, {}, key_offset, false};
  if (taken.seed) options.seed = *taken.seed;
  if (taken.key) options.key = *taken.key;
  return options;
}

Stream Stream::automatic(std::string_view method, std::optional<Number> key, uint64_t key_offset) {
  StreamOptions options{std::string(method), {}, key, key_offset, false};
  options.automatic_seed = true;
  return Stream(options);
}

// An empty stream has no method, key or offset to keep: it takes the default method, as Stream(...).
void Stream::reseed_from_words(const std::array<uint32_t, 4>& words) {
  if (stream_ == nullptr) {
    *this = Stream(options_from_words(words, {}, 0));
    return;
  }
  *this = Stream(options_from_words(words, method_name(), key_offset()));
}

void Stream::seed(Number value) {
  if (stream_ == nullptr) {
    *this = Stream(StreamOptions{{}, value, {}, 0, false});
    return;
  }
  std::optional<Number> key;
  if (stream_->key != 0) key = stream_->key;
  *this = Stream(StreamOptions{method_name(), value, key, key_offset(), lenient_});
}

// A method without seed has no default seed to take: it starts afresh without one.
void Stream::seed() {
  if (stream_ == nullptr) {
    *this = Stream();
    return;
  }
  std::optional<Number> key;
  if (stream_->key != 0) key = stream_->key;
  *this = Stream(StreamOptions{method_name(), {}, key, key_offset(), lenient_});
}

// The stream layer resolves the method and decides what the seed, key and key offset mean; a strict
// stream turns its refusal, or the first problem of set-up, into the exception.
void Stream::set_up(const StreamOptions& options) {
  if (options.automatic_seed && options.seed)
    throw std::invalid_argument(
        "qvalea::StreamOptions: an automatic seed was asked for together with the seed " +
        number_text(*options.seed) + "; give one or the other");
  ensure_host();
  HeldMessages held;
  HeldRecord record(take_record());
  qv::StreamRequest request;
  request.method = options.method.c_str();
  request.seed = request_value(options.seed);
  request.key = request_value(options.key);
  request.key_offset = options.key_offset;
  request.lenient = options.lenient;
  request.default_seed = !options.automatic_seed;
  const qv::StreamOutcome outcome = qv::stream_open(record.get(), request);
  const uint32_t code = outcome.status;
  if (options.lenient || code == 0) {
    stream_ = record.release();  // the stream owns it from here on
    method_status_ = outcome.method_status;
    lenient_ = options.lenient;
    bind();
    keep_origin();
    held.show_except(held.messages().size());
    return;
  }
  std::string text;
  size_t used = held.messages().size();
  if (outcome.refusal != qv::Refusal::kNone) {
    text = refusal_text(outcome, options, record->method->name);
  } else if (code == status::unknown_method) {
    text = unknown_method_text(options);
  } else {
    used = message_for_status(code, held.messages());
    text = used < held.messages().size() ? held.messages()[used].text : status_text(code);
  }
  held.show_except(used);
  throw Error(code, text);
}

std::optional<std::string> forced_seed_problem(std::string_view method, const Number& seed) {
  const qv::RngMethod resolved = resolved_method(method);
  const std::string given = number_text(seed);
  const std::string name = resolved.name;
  switch (qv::forced_seed_fault(resolved, request_value(seed))) {  // the stream layer's rule
    case qv::ForcedSeedFault::kNone:
      return std::nullopt;
    case qv::ForcedSeedFault::kMethodTakesNoSeed:
      return "method " + name + " takes no seed, forced or not";
    case qv::ForcedSeedFault::kNotADouble:
      return "the forced seed is a double, which cannot hold " + given + " exactly";
    case qv::ForcedSeedFault::kOutOfRange:
      break;
  }
  const std::string limit = std::to_string(qv::forced_seed_limit(resolved.seed_bits));
  return "The forced seed " + given + " is not a whole number from 1 to " + limit + " as method " + name +
         " needs.";
}

// Takes ownership of the record. Method status, leniency and origin are not set here, so whoever
// restores a stream has to supply them.
Stream::Stream(Restored, qv::RngStream* record) : stream_(record) {
  bind();
}

Stream::~Stream() {
  give_back_record(stream_);
}

Stream::Stream(const Stream& other)
    : method_status_(other.method_status_), lenient_(other.lenient_), origin_(other.origin_) {
  if (other.stream_ == nullptr) {
    become_empty();
    return;
  }
  stream_ = take_record();
  *stream_ = *other.stream_;
  adopt_copy(stream_, other.stream_);
  bind();
}

Stream& Stream::operator=(const Stream& other) {
  if (this != &other) {
    // The copy is made first, so if it throws this stream keeps its old record.
    Stream copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Stream::Stream(Stream&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      method_status_(other.method_status_),
      lenient_(other.lenient_),
      origin_(std::move(other.origin_)),
      state_(other.state_),
      next64_(other.next64_),
      next32_(other.next32_),
      uniform_(other.uniform_),
      mt64_(other.mt64_),
      twisted_word64_(other.twisted_word64_) {
  other.become_empty();
}

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    give_back_record(stream_);
    stream_ = std::exchange(other.stream_, nullptr);
    method_status_ = other.method_status_;
    lenient_ = other.lenient_;
    origin_ = std::move(other.origin_);
    state_ = other.state_;
    next64_ = other.next64_;
    next32_ = other.next32_;
    uniform_ = other.uniform_;
    mt64_ = other.mt64_;
    twisted_word64_ = other.twisted_word64_;
    other.become_empty();
  }
  return *this;
}

// No record and no way into another stream's engine: the inline draws throw.
void Stream::become_empty() noexcept {
  give_back_record(stream_);
  stream_ = nullptr;
  method_status_ = 0;
  lenient_ = false;
  origin_.clear();
  state_ = nullptr;
  next64_ = empty_next64;
  next32_ = empty_next32;
  uniform_ = empty_uniform;
  mt64_ = spent_mt64();
  twisted_word64_ = empty_next64;
}

qv::RngStream* Stream::live() const {
  if (stream_ == nullptr) refuse_empty();
  return stream_;
}

void Stream::bind() {
  state_ = stream_->engine_state;
  next64_ = stream_->method->next64;
  next32_ = stream_->method->next32;
  uniform_ = stream_->uniform;
  // The stream's view of MT64's state is the module engine's record.
  using EngineState = qv::MtState<uint64_t, Mt64::words>;
  static_assert(sizeof(EngineState) == sizeof(Mt64State) &&
                offsetof(EngineState, index) == offsetof(Mt64State, index));
  const bool mt64 = next64_ == qv::kBulkMt64.next64;
  mt64_ = mt64 ? static_cast<Mt64State*>(state_) : spent_mt64();
  twisted_word64_ = mt64 ? mt64_bulk_word : next64_;
}

// Read-only memory: the inline draws write a state only while it has words left, which this one never
// has.
Stream::Mt64State* Stream::spent_mt64() noexcept {
  static constexpr Mt64State spent{{}, Mt64::words};
  return const_cast<Mt64State*>(&spent);
}

uint32_t Stream::status() const {
  return live()->status;
}
std::string Stream::method_name() const {
  return live()->method->name;
}
std::string Stream::description() const {
  return live()->method->description;
}
uint64_t Stream::initial_seed() const {
  return live()->seed;
}
uint64_t Stream::key() const {
  return live()->key;
}
uint64_t Stream::key_offset() const {
  return live()->key_offset;
}
int Stream::native_bits() const {
  return native64(*live()->method) ? 64 : 32;
}

// One operator() is one native word on a 64-bit engine and two on a 32-bit one; skipping twice keeps
// 2z from overflowing.
void Stream::discard(uint64_t z) {
  skip_native(z);
  if (native_bits() == 32) skip_native(z);
}

// Two empty streams are equal; an empty stream equals no stream with an engine.
bool Stream::operator==(const Stream& other) const {
  if (stream_ == nullptr || other.stream_ == nullptr) return stream_ == other.stream_;
  const qv::RngStream& a = *stream_;
  const qv::RngStream& b = *other.stream_;
  return std::strcmp(a.method->name, b.method->name) == 0 && a.seed == b.seed && a.key == b.key &&
         a.key_offset == b.key_offset && std::memcmp(a.state_area, b.state_area, sizeof a.state_area) == 0 &&
         a.normal_cached == b.normal_cached &&
         (a.normal_cached == 0 ||
          std::bit_cast<uint64_t>(a.normal_spare) == std::bit_cast<uint64_t>(b.normal_spare));
}

std::string Stream::text_form() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = kTextTag;
  text += ' ';
  for (const std::byte byte : save()) {
    text += kDigits[std::to_integer<unsigned>(byte) >> 4];
    text += kDigits[std::to_integer<unsigned>(byte) & 0xf];
  }
  return text;
}

// False, and the stream as it was, for anything but the text of a saved stream.
bool Stream::read_text_form(const std::string& tag, const std::string& digits) {
  std::vector<std::byte> bytes;
  bool readable = tag == kTextTag && digits.size() % 2 == 0;
  for (size_t i = 0; readable && i < digits.size(); i += 2) {
    unsigned value = 0;
    const auto [end, failure] = std::from_chars(digits.data() + i, digits.data() + i + 2, value, 16);
    readable = failure == std::errc() && end == digits.data() + i + 2;
    bytes.push_back(static_cast<std::byte>(value));
  }
  if (!readable) return false;
  try {
    *this = Stream::restore(bytes);
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace qvalea
