// The state of a qvalea::Stream: restarting, seeking and skipping, and the saved form that save() writes
// and restore() reads back.
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/stream_internal.h"
#include "distributions/distributions.h"
#include "engines/jump_ahead.h"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"

namespace qvalea {
namespace {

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

}  // namespace

// A seekable engine's state right after seeding, from which seek() counts.
void Stream::keep_origin() {
  if (!seekable(*stream_->method)) return;
  origin_.assign(stream_->state_area, stream_->state_area + sizeof stream_->state_area);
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

}  // namespace qvalea
