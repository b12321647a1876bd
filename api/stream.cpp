// qvalea::Stream over the module's own stream set-up, with a built-in reference host for messages and
// settings when the program has not installed a host of its own.
#include "qvalea/stream.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "api/builtin_host.h"
#include "config/messages.h"
#include "core/host_context.h"
#include "core/missing_value.h"
#include "distributions/distributions.h"
#include "engines/conversion_slots.h"
#include "engines/engine_table.h"
#include "engines/hardware.h"
#include "engines/jump_ahead.h"
#include "host/reference_host.h"
#include "math/math.h"
#include "stream/rng_stream.h"

namespace qvalea {
namespace {

void print_to_stderr(const Message& message) {
  static constexpr const char* kPrefixes[] = {"", "", "NOTE: ", "WARNING: ", "ERROR: "};
  const char* prefix = message.level >= 0 && message.level <= 4 ? kPrefixes[message.level] : "";
  std::fprintf(stderr, "%s%s\n", prefix, message.text.c_str());
}

// While a stream is being set up, its messages are held back on this thread: a strict stream that throws
// turns its error message into the exception instead of showing it as well. Null: shown at once.
thread_local std::vector<Message>* held_messages = nullptr;

// Forwards the built-in host's messages to the current handler.
class HandlerSink : public qvhost::MessageSink {
 public:
  void emit(const qvhost::Message& message) override {
    Message converted{message.level, message.code, qvhost::utf8(message.text)};
    if (held_messages != nullptr) {
      held_messages->push_back(std::move(converted));
      return;
    }
    show(converted);
  }
  void show(const Message& message) {
    MessageHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handler = handler_;
    }
    if (handler) {
      handler(message);
    } else {
      print_to_stderr(message);
    }
  }
  void set(MessageHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
  }

 private:
  std::mutex mutex_;
  MessageHandler handler_;
};

// The built-in host shows warnings as well as errors unless OSENV.NYX_RNG_MESSAGES says otherwise: a
// seed that was mapped or replaced reaches the message handler.
struct BuiltinHost {
  HandlerSink sink;
  qvhost::ReferenceHost host{&sink};
  BuiltinHost() { host.set_text(u"OSENV.NYX_RNG_MESSAGES", u"WARNING"); }
};

BuiltinHost& builtin_host() {
  static BuiltinHost instance;
  return instance;
}

// Streams need a host for settings and messages: take the built-in one unless a host is installed.
void ensure_host() {
  if (qv::host_context == nullptr) qv::host_context = builtin_host().host.context();
}

// Holds this thread's messages back for as long as it lives; show() passes them on afterwards.
class HeldMessages {
 public:
  HeldMessages() : previous_(held_messages) { held_messages = &messages_; }
  ~HeldMessages() { held_messages = previous_; }
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;
  std::vector<Message>& messages() { return messages_; }
  void show_except(size_t skipped) {
    held_messages = previous_;
    for (size_t i = 0; i < messages_.size(); ++i) {
      if (i != skipped) builtin_host().sink.show(messages_[i]);
    }
    messages_.clear();
  }

 private:
  std::vector<Message>* previous_;
  std::vector<Message> messages_;
};

qv::UniformFn find_slot(const qv::RngMethod& method, std::string_view name) {
  const qv::ConversionSlot slot = qv::find_conversion_slot(name);
  return slot != nullptr ? method.*slot : nullptr;
}

// Points the stream's fill buffer at the span for one array-form call, then forgets it again.
template <class Call>
int32_t fill_into(qv::RngStream* stream, std::span<double> out, Call call) {
  stream->fill_array = out.empty() ? nullptr : out.data();
  stream->fill_count = static_cast<int64_t>(out.size());
  const int32_t status = call();
  stream->fill_array = nullptr;
  stream->fill_count = 0;
  return status;
}

bool takes_seed(const qv::RngMethod& method) {
  return (method.flags & (qv::RNGF_SEED32 | qv::RNGF_SEED64)) != 0;
}
bool takes_key(const qv::RngMethod& method) {
  return (method.flags & (qv::RNGF_KEY32 | qv::RNGF_KEY64)) != 0;
}
bool seekable(const qv::RngMethod& method) {
  return (method.flags & (qv::RNGF_SEEK32 | qv::RNGF_SEEK64)) != 0;
}
bool native64(const qv::RngMethod& method) {
  return (method.flags & qv::RNGF_OUT64) != 0;
}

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

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string hex(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", code);
  return text;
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

std::string unknown_method_text(const StreamOptions& options) {
  if (options.method.empty())
    return "the configured method (OSENV.NYX_RNG_METHOD) is not known; " +
           status_text(status::unknown_method);
  std::string text = "unknown method '" + options.method + "'";
  const std::vector<std::string> similar = similar_method_names(options.method);
  for (size_t i = 0; i < similar.size(); ++i)
    text += (i == 0 ? "; did you mean " : i + 1 == similar.size() ? " or " : ", ") + similar[i];
  return text + (similar.empty() ? "" : "?");
}

// ---- The saved form of a stream ---------------------------------------------------------------------

constexpr char kSaveMagic[8] = {'q', 'v', 'S', 't', 'r', 'e', 'a', 'm'};
constexpr uint32_t kSaveVersion = 1;
constexpr size_t kSaveHeaderBytes = sizeof kSaveMagic + 4 + 4 + 16;  // magic, version, size, method
constexpr size_t kChecksumBytes = 8;

uint64_t fnv1a(const std::byte* data, size_t size) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < size; ++i) {
    hash ^= static_cast<uint64_t>(data[i]);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

class Writer {
 public:
  template <class T>
  void operator()(const T& value) {
    if constexpr (std::is_same_v<T, double>) {
      put(std::bit_cast<uint64_t>(value), 8);
    } else {
      put(static_cast<uint64_t>(value), sizeof(T));
    }
  }
  void bytes(const unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
      out.push_back(static_cast<std::byte>(data[i]));
  }
  void put(uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i)
      out.push_back(static_cast<std::byte>(value >> (8 * i)));
  }
  std::vector<std::byte> out;
};

class Reader {
 public:
  explicit Reader(std::span<const std::byte> in) : in_(in) {}
  template <class T>
  void operator()(T& value) {
    if constexpr (std::is_same_v<T, double>) {
      value = std::bit_cast<double>(get(8));
    } else {
      value = static_cast<T>(get(sizeof(T)));
    }
  }
  void bytes(unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
      data[i] = static_cast<unsigned char>(next());
  }
  uint64_t get(size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
      value |= static_cast<uint64_t>(next()) << (8 * i);
    return value;
  }
  bool overrun() const { return overrun_; }
  size_t position() const { return position_; }

 private:
  std::byte next() {
    if (position_ >= in_.size()) {
      overrun_ = true;
      return std::byte{0};
    }
    return in_[position_++];
  }
  std::span<const std::byte> in_;
  size_t position_ = 0;
  bool overrun_ = false;
};

// Every field of the record that a stream's future outputs depend on, in the saved order.
template <class Record, class Visit>
void visit_state(Record& s, Visit& visit) {
  visit(s.seed);
  visit(s.key);
  visit(s.key_offset);
  visit(s.stream_flags);
  visit(s.status);
  visit(s.seed_value);
  visit(s.key_value);
  visit(s.beta_a);
  visit(s.beta_b);
  for (auto& word : s.beta_work)
    visit(word);
  visit(s.gamma_shape);
  visit(s.gamma_a);
  visit(s.gamma_b);
  visit(s.gamma_c);
  visit(s.gamma_frac);
  visit(s.gamma_frac_m1);
  visit(s.gamma_frac_inv);
  visit(s.gamma_mix);
  visit(s.gamma_whole);
  visit(s.binom_p);
  visit(s.binom_mean);
  visit(s.binom_sd);
  visit(s.binom_p0);
  visit(s.binom_ratio);
  visit(s.binom_ratio_n1);
  visit(s.binom_n);
  visit(s.binom_underflow);
  visit(s.pois_mean);
  visit(s.pois_top);
  visit(s.pois_p0);
  visit(s.pois_frac_p0);
  visit(s.pois_mode_cdf);
  visit(s.pois_mode_pmf);
  visit(s.pois_mode);
  visit(s.pois_method);
  visit(s.normal_cached);
  visit(s.normal_spare);
  visit.bytes(s.state_area, sizeof s.state_area);
}

Error invalid_state(const std::string& why) {
  return Error(status::state_invalid, "not a saved qvalea stream: " + why);
}

// Points a copied record at its own method record, state area and method name.
void adopt_copy(qv::RngStream* copy, const qv::RngStream* original) {
  copy->method = &copy->method_record;
  copy->engine_state = copy->state_area;
  if (copy->method_request == original->method->name) copy->method_request = copy->method->name;
  copy->fill_array = nullptr;
  copy->fill_count = 0;
}

// Domain checks of the location and scale forms.
void require_finite(const char* distribution, const char* name, double value) {
  if (!std::isfinite(value))
    throw std::invalid_argument(std::string(distribution) + ": " + name + " must be finite, not " +
                                std::to_string(value));
}
void require_scale(const char* distribution, const char* name, double value) {
  if (!std::isfinite(value) || value < 0)
    throw std::invalid_argument(std::string(distribution) + ": " + name +
                                " must be finite and at least 0, not " + std::to_string(value));
}
void require_interval(double low, double high) {
  require_finite("uniform", "low", low);
  require_finite("uniform", "high", high);
  if (low > high || !std::isfinite(high - low))
    throw std::invalid_argument("uniform: needs low <= high with a finite width, not [" +
                                std::to_string(low) + ", " + std::to_string(high) + ")");
}
void require_integer_range(int64_t low, int64_t high) {
  if (low >= high)
    throw std::invalid_argument("integers: needs low < high, not [" + std::to_string(low) + ", " +
                                std::to_string(high) + ")");
}

template <class Transform>
void transform_all(std::span<double> out, Transform transform) {
  for (double& value : out)
    value = transform(value);
}

}  // namespace

qvhost::ReferenceHost& builtin_reference_host() {
  return builtin_host().host;
}

std::string status_text(uint32_t code) {
  if (code == status::state_invalid) return "The bytes are not a saved stream of this library.";
  const char16_t* text = qvhost::ReferenceHost::catalogue_text(code);
  if (text == nullptr) return "unknown status " + hex(code);
  return qvhost::utf8(text);
}

namespace {

MethodInfo method_info(const qv::EngineEntry& engine, const char16_t* name) {
  qv::RngMethod method{};
  engine.register_engine(&method, 0);
  MethodInfo info;
  info.name = qvhost::utf8(name);
  info.engine = method.name;
  info.description = method.description;
  info.seed_bits = takes_seed(method) ? method.seed_bits : 0;
  info.max_seed = takes_seed(method) ? method.max_seed : 0;
  info.max_key = takes_key(method) ? qv::usable_key_limit(&method) : 0;
  info.key_bits = std::bit_width(info.max_key);
  info.needs_hardware = method.state_bytes == 0;
  info.available = !info.needs_hardware || qv::hw_available() == 1;
  info.native_bits = native64(method) ? 64 : 32;
  info.seekable = seekable(method);
  return info;
}

}  // namespace

std::vector<MethodInfo> methods() {
  ensure_host();
  HeldMessages quiet;  // the registration notes are not news here
  std::vector<MethodInfo> list;
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    for (const char16_t* name : engine.names) {
      if (name == nullptr) continue;
      list.push_back(method_info(engine, name));
    }
  }
  return list;
}

bool is_conversion_slot(std::string_view name) {
  return qv::find_conversion_slot(name) != nullptr;
}

std::vector<std::string> similar_method_names(std::string_view name, size_t limit) {
  const std::string wanted = upper_case(name);
  std::vector<std::pair<size_t, std::string>> ranked;
  for (const MethodInfo& info : methods()) {
    const bool seen =
        std::any_of(ranked.begin(), ranked.end(), [&](const auto& r) { return r.second == info.name; });
    if (!seen) ranked.emplace_back(edit_distance(wanted, info.name), info.name);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& [distance, text] : ranked) {
    if (names.size() >= limit || distance > std::max<size_t>(2, wanted.size() / 2)) break;
    names.push_back(text);
  }
  return names;
}

void set_message_handler(MessageHandler handler) {
  builtin_host().sink.set(std::move(handler));
}

void configure(std::string_view key, std::string_view text) {
  builtin_host().host.set_text(qvhost::utf16(key), qvhost::utf16(text));
}

void configure(std::string_view key, double value) {
  builtin_host().host.set_double(qvhost::utf16(key), value);
}

void unconfigure(std::string_view key) {
  builtin_host().host.erase(qvhost::utf16(key));
}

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

// A seekable engine's state right after seeding, from which seek() counts.
void Stream::keep_origin() {
  if (!seekable(*stream_->method)) return;
  origin_.assign(stream_->state_area, stream_->state_area + sizeof stream_->state_area);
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

void Stream::restart() {
  qv::stream_setup(stream_);
  if (stream_->status == 0) stream_->status = method_status_;
  bind();
  keep_origin();
}

bool Stream::seek(uint64_t position) {
  if (origin_.empty()) return false;
  std::memcpy(stream_->state_area, origin_.data(), origin_.size());
  return qv::skip_native_words(*stream_->method, state_, position);
}

void Stream::discard(uint64_t n) {
  const qv::RngMethod& method = *stream_->method;
  if (qv::skip_native_words(method, state_, n)) return;
  if (native64(method)) {
    for (uint64_t i = 0; i < n; ++i)
      next64_(state_);
  } else {
    for (uint64_t i = 0; i < n; ++i)
      next32_(state_);
  }
}

std::vector<std::byte> Stream::save() const {
  Writer writer;
  for (char c : kSaveMagic)
    writer.put(static_cast<unsigned char>(c), 1);
  writer.put(kSaveVersion, 4);
  writer.put(0, 4);  // payload size, filled in below
  writer.bytes(reinterpret_cast<const unsigned char*>(stream_->method->name), sizeof stream_->method->name);
  writer(method_status_);
  visit_state(*stream_, writer);
  writer.put(origin_.size(), 4);
  writer.bytes(origin_.data(), origin_.size());
  const uint64_t payload = writer.out.size() - kSaveHeaderBytes;
  for (size_t i = 0; i < 4; ++i)
    writer.out[sizeof kSaveMagic + 4 + i] = static_cast<std::byte>(payload >> (8 * i));
  writer.put(fnv1a(writer.out.data(), writer.out.size()), kChecksumBytes);
  return writer.out;
}

Stream Stream::restore(std::span<const std::byte> bytes) {
  if (bytes.size() < kSaveHeaderBytes + kChecksumBytes) throw invalid_state("too short");
  if (std::memcmp(bytes.data(), kSaveMagic, sizeof kSaveMagic) != 0) throw invalid_state("no stream header");
  Reader reader(bytes.subspan(sizeof kSaveMagic));
  const uint64_t version = reader.get(4);
  if (version != kSaveVersion)
    throw invalid_state("format version " + std::to_string(version) + " is not known");
  const uint64_t payload = reader.get(4);
  if (payload != bytes.size() - kSaveHeaderBytes - kChecksumBytes) throw invalid_state("truncated or padded");
  const size_t checked = bytes.size() - kChecksumBytes;
  Reader checksum(bytes.subspan(checked));
  if (checksum.get(kChecksumBytes) != fnv1a(bytes.data(), checked)) throw invalid_state("checksum mismatch");
  char name[17] = {};
  reader.bytes(reinterpret_cast<unsigned char*>(name), 16);

  ensure_host();
  HeldMessages quiet;  // the method is rebuilt, not chosen anew
  auto record = std::make_unique<qv::RngStream>();
  record->method_request = name;
  record->method = &record->method_record;
  record->engine_state = record->state_area;
  qv::stream_resolve_method(record.get());
  if (record->status != 0 || std::strcmp(record->method->name, name) != 0)
    throw invalid_state("method '" + std::string(name) + "' is not one this build can run here");
  qv::install_distributions(&record->dist);
  uint32_t method_status = 0;
  reader(method_status);
  visit_state(*record, reader);
  const uint64_t origin_size = reader.get(4);
  if (origin_size != 0 && origin_size != sizeof record->state_area) throw invalid_state("bad seek origin");
  std::vector<unsigned char> origin(origin_size);
  reader.bytes(origin.data(), origin.size());
  if (reader.overrun() || reader.position() + sizeof kSaveMagic != checked) throw invalid_state("bad layout");
  record->head_magic = qv::kStreamHeadMagic;
  record->tail_magic = qv::kStreamTailMagic;
  record->ready = 1;
  Stream stream(Restored{}, record.release());
  stream.method_status_ = method_status;
  stream.origin_ = std::move(origin);
  return stream;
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

void Stream::generate(std::span<uint32_t> out) {
  qv::draw_words32(stream_, out.data(), out.size());
}

void Stream::generate(std::span<uint64_t> out) {
  qv::draw_words64(stream_, out.data(), out.size());
}

std::optional<double> Stream::draw(std::string_view slot) {
  const qv::UniformFn conversion = find_slot(*stream_->method, slot);
  if (conversion == nullptr) return std::nullopt;
  return conversion(state_);
}

bool Stream::has_slot(std::string_view slot) const {
  return find_slot(*stream_->method, slot) != nullptr;
}

double Stream::bernoulli(double p) {
  return stream_->dist.rand_bernoulli(stream_, p);
}
double Stream::beta(double a, double b) {
  return stream_->dist.rand_beta(stream_, a, b);
}
double Stream::binomial(int32_t n, double p) {
  return stream_->dist.rand_binomial(stream_, n, p);
}
double Stream::cauchy() {
  return stream_->dist.rand_cauchy(stream_);
}
double Stream::chi_square(double df) {
  return stream_->dist.rand_chi_square(stream_, df);
}
double Stream::erlang(int32_t shape) {
  return stream_->dist.rand_erlang(stream_, shape);
}
double Stream::exponential() {
  return stream_->dist.rand_exponential(stream_);
}
double Stream::f(double df1, double df2) {
  return stream_->dist.rand_f(stream_, df1, df2);
}
double Stream::gamma(double shape) {
  return stream_->dist.rand_gamma(stream_, shape);
}
double Stream::geometric(double p) {
  return stream_->dist.rand_geometric(stream_, p);
}
double Stream::hypergeometric(int32_t population, int32_t successes, int32_t draws) {
  return stream_->dist.rand_hypergeometric(stream_, population, successes, draws);
}
double Stream::lognormal() {
  return stream_->dist.rand_lognormal(stream_);
}
double Stream::neg_binomial(double p, double r) {
  return stream_->dist.rand_neg_binomial(stream_, p, r);
}
double Stream::normal() {
  return stream_->dist.rand_normal(stream_);
}
double Stream::poisson(double mean) {
  return stream_->dist.rand_poisson(stream_, mean);
}
double Stream::table(std::span<const double> probabilities) {
  return stream_->dist.rand_table(stream_, static_cast<int32_t>(probabilities.size()), probabilities.data());
}
double Stream::t(double df) {
  return stream_->dist.rand_t(stream_, df);
}
double Stream::triangular(double mode) {
  return stream_->dist.rand_triangular(stream_, mode);
}
double Stream::uniform_variate() {
  return stream_->dist.rand_uniform(stream_);
}
double Stream::weibull(double shape, double scale) {
  return stream_->dist.rand_weibull(stream_, shape, scale);
}

int32_t Stream::fill_bernoulli(std::span<double> out, double p) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_bernoulli(stream_, p); });
}

int32_t Stream::fill_beta(std::span<double> out, double a, double b) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_beta(stream_, a, b); });
}

int32_t Stream::fill_binomial(std::span<double> out, int32_t n, double p) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_binomial(stream_, n, p); });
}

int32_t Stream::fill_cauchy(std::span<double> out) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_cauchy(stream_); });
}

int32_t Stream::fill_chi_square(std::span<double> out, double df) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_chi_square(stream_, df); });
}

int32_t Stream::fill_erlang(std::span<double> out, int32_t shape) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_erlang(stream_, shape); });
}

int32_t Stream::fill_exponential(std::span<double> out) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_exponential(stream_); });
}

int32_t Stream::fill_f(std::span<double> out, double df1, double df2) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_f(stream_, df1, df2); });
}

int32_t Stream::fill_gamma(std::span<double> out, double shape) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_gamma(stream_, shape); });
}

int32_t Stream::fill_geometric(std::span<double> out, double p) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_geometric(stream_, p); });
}

int32_t Stream::fill_hypergeometric(std::span<double> out, int32_t population, int32_t successes,
                                    int32_t draws) {
  return fill_into(stream_, out,
                   [&] { return stream_->dist.fill_hypergeometric(stream_, population, successes, draws); });
}

int32_t Stream::fill_lognormal(std::span<double> out) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_lognormal(stream_); });
}

int32_t Stream::fill_neg_binomial(std::span<double> out, double p, double r) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_neg_binomial(stream_, p, r); });
}

int32_t Stream::fill_normal(std::span<double> out) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_normal(stream_); });
}

int32_t Stream::fill_poisson(std::span<double> out, double mean) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_poisson(stream_, mean); });
}

int32_t Stream::fill_table(std::span<double> out, std::span<const double> probabilities) {
  return fill_into(stream_, out, [&] {
    return stream_->dist.fill_table(stream_, static_cast<int32_t>(probabilities.size()),
                                    probabilities.data());
  });
}

int32_t Stream::fill_t(std::span<double> out, double df) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_t(stream_, df); });
}

int32_t Stream::fill_triangular(std::span<double> out, double mode) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_triangular(stream_, mode); });
}

int32_t Stream::fill_uniform(std::span<double> out) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_uniform(stream_); });
}

int32_t Stream::fill_weibull(std::span<double> out, double shape, double scale) {
  return fill_into(stream_, out, [&] { return stream_->dist.fill_weibull(stream_, shape, scale); });
}

// ---- Location and scale, bounded integers ---------------------------------------------------------------

double Stream::normal(double mean, double sd) {
  require_finite("normal", "mean", mean);
  require_scale("normal", "sd", sd);
  return mean + sd * normal();
}

double Stream::lognormal(double mu, double sigma) {
  require_finite("lognormal", "mu", mu);
  require_scale("lognormal", "sigma", sigma);
  return qv::math::exp(mu + sigma * normal());
}

double Stream::exponential(double scale) {
  require_scale("exponential", "scale", scale);
  return scale * exponential();
}

double Stream::uniform(double low, double high) {
  require_interval(low, high);
  return low + (high - low) * uniform_variate();
}

double Stream::gamma(double shape, double scale) {
  require_scale("gamma", "shape", shape);
  require_scale("gamma", "scale", scale);
  return scale * gamma(shape);
}

int64_t Stream::integers(int64_t low, int64_t high) {
  require_integer_range(low, high);
  const uint64_t range = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
  const uint64_t threshold = (0 - range) % range;  // 2^64 mod range
  uint64_t word = next64();
  while (word < threshold)
    word = next64();
  return static_cast<int64_t>(static_cast<uint64_t>(low) + word % range);
}

int32_t Stream::fill_normal(std::span<double> out, double mean, double sd) {
  require_finite("normal", "mean", mean);
  require_scale("normal", "sd", sd);
  const int32_t status = fill_normal(out);
  transform_all(out, [&](double z) { return mean + sd * z; });
  return status;
}

int32_t Stream::fill_lognormal(std::span<double> out, double mu, double sigma) {
  require_finite("lognormal", "mu", mu);
  require_scale("lognormal", "sigma", sigma);
  const int32_t status = fill_normal(out);
  transform_all(out, [&](double z) { return qv::math::exp(mu + sigma * z); });
  return status;
}

int32_t Stream::fill_exponential(std::span<double> out, double scale) {
  require_scale("exponential", "scale", scale);
  const int32_t status = fill_exponential(out);
  transform_all(out, [&](double x) { return scale * x; });
  return status;
}

int32_t Stream::fill_uniform(std::span<double> out, double low, double high) {
  require_interval(low, high);
  const int32_t status = fill_uniform(out);
  transform_all(out, [&](double u) { return low + (high - low) * u; });
  return status;
}

int32_t Stream::fill_gamma(std::span<double> out, double shape, double scale) {
  require_scale("gamma", "shape", shape);
  require_scale("gamma", "scale", scale);
  const int32_t status = fill_gamma(out, shape);
  transform_all(out, [&](double x) { return scale * x; });
  return status;
}

void Stream::integers(std::span<int64_t> out, int64_t low, int64_t high) {
  require_integer_range(low, high);
  for (int64_t& value : out)
    value = integers(low, high);
}

}  // namespace qvalea
