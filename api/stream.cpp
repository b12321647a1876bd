// qvalea::Stream over the module's own stream set-up, with a built-in reference host for messages and
// settings when the program has not installed a host of its own.
#include "qvalea/stream.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/stream_internal.h"
#include "config/messages.h"
#include "core/missing_value.h"
#include "stream/rng_stream.h"

namespace qvalea {
namespace {

// An integral seed the method takes as it is goes in exactly as the stream's integer seed; anything
// else (a double, or an integer out of the method's range) takes the host's double path.
void place_seed(qv::RngStream* stream, const std::optional<Number>& seed) {
  if (!seed) return;
  const qv::RngMethod& method = *stream->method;
  if (seed->integral() && !seed->negative() && takes_seed(method) && seed->bits() <= method.max_seed) {
    stream->seed = seed->bits();
  } else {
    stream->seed_value = seed->as_double();
  }
}

void place_key(qv::RngStream* stream, const std::optional<Number>& key) {
  if (!key) return;
  const qv::RngMethod& method = *stream->method;
  if (key->integral() && !key->negative() && takes_key(method) && key->bits() <= method.max_key) {
    stream->key = key->bits();
  } else {
    stream->key_value = key->as_double();
  }
}

// The module takes a negative or NaN seed as a request for an automatic seed, silently. Given to the
// C++ interface it is more likely a mistake: say which seed was used instead, as for a mapped seed.
void warn_of_replaced_seed(const qv::RngStream* stream, const std::optional<Number>& seed) {
  if (!seed || !takes_seed(*stream->method)) return;
  const double given = seed->as_double();
  const bool replaced =
      seed->negative() || (!seed->integral() && std::isnan(given) && !qv::is_missing_value(given));
  if (!replaced) return;
  qv::rng_message(3, status::seed_mapped, given, stream->method->max_seed, stream->method_label, stream->seed,
                  stream->seed);
}

// The message of set-up that stands for the status: the first error, or the warning that came with it.
size_t message_for_status(uint32_t status, const std::vector<Message>& messages) {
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
  return messages.size();
}

// Points a copied record at its own method record, state area and method name.
void adopt_copy(qv::RngStream* copy, const qv::RngStream* original) {
  copy->method = &copy->method_record;
  copy->engine_state = copy->state_area;
  if (copy->method_request == original->method->name) copy->method_request = copy->method->name;
  copy->fill_array = nullptr;
  copy->fill_count = 0;
}

}  // namespace

Stream::Stream(const StreamOptions& options) {
  set_up(options);
}

Stream::Stream(std::string_view method, std::optional<Number> seed, std::optional<Number> key,
               uint64_t key_offset)
    : Stream(StreamOptions{std::string(method), seed, key, key_offset, false}) {}

// The method is resolved first, so that an integral seed or key can be checked against what it takes;
// set-up then skips resolution and keeps select_method's code as the first problem.
void Stream::set_up(const StreamOptions& options) {
  ensure_host();
  HeldMessages held;
  auto record = std::make_unique<qv::RngStream>();
  stream_ = record.get();
  stream_->method_request = options.method.empty() ? nullptr : options.method.c_str();
  stream_->method = &stream_->method_record;
  stream_->engine_state = stream_->state_area;
  qv::stream_resolve_method(stream_);
  method_status_ = stream_->status;
  place_seed(stream_, options.seed);
  place_key(stream_, options.key);
  stream_->key_offset = options.key_offset;
  qv::stream_init(stream_);
  if (stream_->status == 0) stream_->status = method_status_;
  warn_of_replaced_seed(stream_, options.seed);
  bind();
  keep_origin();
  const uint32_t code = stream_->status;
  if (options.lenient || code == 0) {
    held.show_except(held.messages().size());
    record.release();  // the stream owns it from here on
    return;
  }
  std::string text;
  size_t used = held.messages().size();
  if (code == status::unknown_method) {
    text = unknown_method_text(options);
  } else {
    used = message_for_status(code, held.messages());
    text = used < held.messages().size() ? held.messages()[used].text : status_text(code);
  }
  held.show_except(used);
  stream_ = nullptr;  // the record goes with `record`
  throw Error(code, text);
}

Stream::Stream(Restored, qv::RngStream* record) : stream_(record) {
  bind();
}

Stream::~Stream() {
  delete stream_;
}

Stream::Stream(const Stream& other)
    : stream_(new qv::RngStream(*other.stream_)),
      method_status_(other.method_status_),
      origin_(other.origin_) {
  adopt_copy(stream_, other.stream_);
  bind();
}

Stream& Stream::operator=(const Stream& other) {
  if (this != &other) {
    Stream copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Stream::Stream(Stream&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      method_status_(other.method_status_),
      origin_(std::move(other.origin_)),
      state_(other.state_),
      next64_(other.next64_),
      next32_(other.next32_),
      uniform_(other.uniform_) {}

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    delete stream_;
    stream_ = std::exchange(other.stream_, nullptr);
    method_status_ = other.method_status_;
    origin_ = std::move(other.origin_);
    state_ = other.state_;
    next64_ = other.next64_;
    next32_ = other.next32_;
    uniform_ = other.uniform_;
  }
  return *this;
}

void Stream::bind() {
  state_ = stream_->engine_state;
  next64_ = stream_->method->next64;
  next32_ = stream_->method->next32;
  uniform_ = stream_->uniform;
}

uint32_t Stream::status() const {
  return stream_->status;
}
std::string Stream::method_name() const {
  return stream_->method->name;
}
std::string Stream::description() const {
  return stream_->method->description;
}
uint64_t Stream::seed() const {
  return stream_->seed;
}
uint64_t Stream::key() const {
  return stream_->key;
}
int Stream::native_bits() const {
  return (stream_->method->flags & qv::RNGF_OUT64) != 0 ? 64 : 32;
}

bool Stream::operator==(const Stream& other) const {
  const qv::RngStream& a = *stream_;
  const qv::RngStream& b = *other.stream_;
  return std::strcmp(a.method->name, b.method->name) == 0 && a.seed == b.seed && a.key == b.key &&
         a.key_offset == b.key_offset && std::memcmp(a.state_area, b.state_area, sizeof a.state_area) == 0 &&
         a.normal_cached == b.normal_cached &&
         (a.normal_cached == 0 ||
          std::bit_cast<uint64_t>(a.normal_spare) == std::bit_cast<uint64_t>(b.normal_spare));
}

}  // namespace qvalea
