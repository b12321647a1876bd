// The state of a qvalea::Stream: restarting, seeking and skipping, and the saved form that save() writes
// and restore() reads back.
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/stream_access.h"
#include "api/stream_internal.h"
#include "distributions/install.h"
#include "distributions/sampler_support.h"
#include "engines/engine_table.h"
#include "engines/jump_ahead.h"
#include "qvalea/state.hpp"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"
#include "stream/stream_request.h"

namespace qvalea {
namespace {

constexpr char kSaveMagic[8] = {'q', 'v', 'S', 't', 'r', 'e', 'a', 'm'};
// Version 2 adds the stream's mode (strict or lenient), keeps only the engine's own state bytes and
// ends with the digest of the stream's first state; version 1 saves are still read where that is safe.
constexpr uint32_t kSaveVersion = 2;
constexpr uint32_t kFirstVersion = 1;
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

// Every field of the record but the engine state that a stream's future outputs depend on, in the saved
// order.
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
}

Error invalid_state(const std::string& why) {
  return Error(status::state_invalid, "not a saved qvalea stream: " + why);
}

// ---- The engine state, checked ----------------------------------------------------------------------

// Every registered method is a row of the engine table; its wide name is the row's own name.
const qv::EngineEntry& engine_of(const qv::RngMethod& method) {
  return qv::kEngineTable[qv::engine_row(method)];
}

// The bytes of the state area the engine uses.
size_t engine_bytes(const qv::RngMethod& method) {
  return static_cast<size_t>(engine_of(method).values->storage);
}

// Empty when the state area holds a state the method's engine reaches; otherwise why not, naming the
// field. The bytes past the engine's own are always 0. The state set-up gives (first_state, null when
// there is none to compare) is one by definition, even where no draw leaves it (RANUNI just seeded with
// a word above 2^31 - 2); any other state must pass the engine's check.
std::string state_fault(const qv::RngMethod& method, const unsigned char* area, size_t size,
                        const unsigned char* first_state) {
  const qv::EngineEntry& engine = engine_of(method);
  const std::string name = method.name;
  const size_t own = engine_bytes(method);
  for (size_t i = own; i < size; ++i)
    if (area[i] != 0) return name + " state: bytes past its " + std::to_string(own) + " are set";
  if (first_state != nullptr && std::memcmp(area, first_state, own) == 0) return {};
  const char* fault = engine.state->check == nullptr ? nullptr : engine.state->check(area);
  return fault == nullptr ? std::string{} : name + " state: " + fault;
}

// The digest of a stream's first state, bound to its engine's own name: a save of one engine relabelled
// as another fails it, because the other's set-up of the same seed, key and offset gives another first
// state and its name enters the digest.
uint64_t first_state_digest(const qv::RngMethod& method, const unsigned char* first_state) {
  std::vector<std::byte> bound(sizeof method.name + engine_bytes(method));
  std::memcpy(bound.data(), method.name, sizeof method.name);
  std::memcpy(bound.data() + sizeof method.name, first_state, engine_bytes(method));
  return fnv1a(bound.data(), bound.size());
}

// The name of another engine of the table whose state the area could be as well, or empty. A version 1
// save carries nothing else that tells its engine, so it is read only when this is empty.
std::string other_engine_accepting(const qv::RngMethod& method, const unsigned char* area, size_t size) {
  const qv::EngineEntry& own = engine_of(method);
  for (const qv::EngineEntry& other : qv::kEngineTable) {
    if (&other == &own) continue;
    bool fits = true;
    for (size_t i = static_cast<size_t>(other.values->storage); fits && i < size; ++i)
      fits = area[i] == 0;
    if (fits && (other.state->check == nullptr || other.state->check(area) == nullptr))
      return other.values->name;
  }
  return {};
}

uint64_t read_element(const unsigned char* at, int width) {
  if (width == 4) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void write_element(unsigned char* at, int width, uint64_t value) {
  if (width == 4) {
    const auto word = static_cast<uint32_t>(value);
    std::memcpy(at, &word, sizeof word);
  } else {
    std::memcpy(at, &value, sizeof value);
  }
}

// The layout's fields with the values in area (zeros when area is null).
std::vector<StateField> fields_of(const qv::StateLayout& layout, const unsigned char* area) {
  std::vector<StateField> fields;
  for (const qv::StateField& field : layout.fields) {
    if (field.name == nullptr) break;
    StateField out{field.name, 8 * field.width, std::vector<uint64_t>(field.count)};
    for (size_t k = 0; area != nullptr && k < field.count; ++k)
      out.values[k] = read_element(area + field.offset + k * field.width, field.width);
    fields.push_back(std::move(out));
  }
  return fields;
}

Error invalid_fields(const std::string& why) {
  return Error(status::state_invalid, "not a state of this method: " + why);
}

// Writes the given fields into area by the layout: each field once, with its width and element count.
void place_fields(const qv::StateLayout& layout, std::span<const StateField> given, unsigned char* area) {
  size_t matched = 0;
  for (const qv::StateField& field : layout.fields) {
    if (field.name == nullptr) break;
    const StateField* found = nullptr;
    for (const StateField& candidate : given) {
      if (candidate.name != field.name) continue;
      if (found != nullptr) throw invalid_fields("field '" + candidate.name + "' is given twice");
      found = &candidate;
    }
    if (found == nullptr) throw invalid_fields("field '" + std::string(field.name) + "' is missing");
    if (found->bits != 8 * field.width)
      throw invalid_fields("field '" + found->name + "' has " + std::to_string(8 * field.width) +
                           "-bit values");
    if (found->values.size() != field.count)
      throw invalid_fields("field '" + found->name + "' has " + std::to_string(field.count) +
                           " values, not " + std::to_string(found->values.size()));
    for (size_t k = 0; k < field.count; ++k) {
      const uint64_t value = found->values[k];
      if (field.width == 4 && value > 0xffffffffULL)
        throw invalid_fields("field '" + found->name + "' value " + std::to_string(value) +
                             " is above 2^32 - 1");
      write_element(area + field.offset + k * field.width, field.width, value);
    }
    ++matched;
  }
  if (matched != given.size()) {
    for (const StateField& candidate : given) {
      bool known = false;
      for (const qv::StateField& field : layout.fields)
        known = known || (field.name != nullptr && candidate.name == field.name);
      if (!known) throw invalid_fields("there is no field '" + candidate.name + "'");
    }
  }
}

// A stream of the method seeded with 1 (the hardware engine takes no seed).
Stream seeded_with_one(std::string_view method) {
  try {
    return Stream{std::string(method), Number(1)};
  } catch (const Error& error) {
    if (error.code() != status::seed_not_taken) throw;
    return Stream{std::string(method)};
  }
}

// ---- The sampler caches, checked ------------------------------------------------------------------

// A cache's fields from saved bytes are used only when the sampler's own set-up, run again for the
// cached parameters on a copy of the stream, gives them bit for bit: forged set-up values could keep a
// search or a product going for ever (a gamma whole part of 2^31, a Poisson sum that is NaN) or give
// variates of other parameters.
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class... Fields>
bool same_fields(const qv::RngStream& a, const qv::RngStream& b, Fields... fields) {
  return (same_bits(a.*fields, b.*fields) && ...);
}

// Forgets the cached key and calls the sampler again with it; false when that set nothing up (the key
// is no valid parameter, so no call ever uses the cache).
template <auto Key, void (*Sample)(qv::RngStream&, double)>
bool set_up_again(qv::RngStream& copy) {
  const double key = copy.*Key;
  copy.*Key = qv::cache_reset_value();
  Sample(copy, key);
  return same_bits(copy.*Key, key);
}

template <auto... Fields>
bool same_cache(const qv::RngStream& a, const qv::RngStream& b) {
  return same_fields(a, b, Fields...);
}

void sample_gamma(qv::RngStream& c, double shape) {
  c.dist.rand_gamma(&c, shape);
}
void sample_beta(qv::RngStream& c, double a) {
  c.dist.rand_beta(&c, a, c.beta_b);
}
void sample_binomial(qv::RngStream& c, double p) {
  c.dist.rand_binomial(&c, c.binom_n, p);
}
void sample_poisson(qv::RngStream& c, double mean) {
  c.dist.rand_poisson(&c, mean);
}

struct CacheCheck {
  const char* name;
  bool (*set_up_again)(qv::RngStream& copy);
  bool (*same)(const qv::RngStream& a, const qv::RngStream& b);
};

using R = qv::RngStream;
constexpr CacheCheck kCacheChecks[] = {
    {"gamma", set_up_again<&R::gamma_shape, sample_gamma>,
     same_cache<&R::gamma_a, &R::gamma_b, &R::gamma_c, &R::gamma_frac, &R::gamma_frac_m1, &R::gamma_frac_inv,
                &R::gamma_mix, &R::gamma_whole>},
    {"beta", set_up_again<&R::beta_a, sample_beta>, same_cache<&R::beta_work>},
    {"binomial", set_up_again<&R::binom_p, sample_binomial>,
     same_cache<&R::binom_mean, &R::binom_sd, &R::binom_p0, &R::binom_ratio, &R::binom_ratio_n1,
                &R::binom_underflow>},
    {"Poisson", set_up_again<&R::pois_mean, sample_poisson>,
     same_cache<&R::pois_top, &R::pois_p0, &R::pois_frac_p0, &R::pois_mode_cdf, &R::pois_mode_pmf,
                &R::pois_mode, &R::pois_method>},
};

// Empty when every sampler cache of the record is what its set-up gives; otherwise which is not. The
// set-ups run on a copy drawing from a freshly seeded XOR128, so that a sampler's rejection loop after
// its set-up ends in a few rounds whatever the stream's own engine gives.
std::string cache_fault(const qv::RngStream& record) {
  if (record.normal_cached > 1 || (record.normal_cached == 1 && !std::isfinite(record.normal_spare)))
    return "the normal spare is not one the sampler leaves";
  if (record.binom_underflow > 1) return "the binomial cache is not one the sampler leaves";
  const qv::EngineEntry& replay_engine = qv::kEngineTable[qv::engine_index(u"XOR128")];
  qv::RngMethod replay_method{};
  replay_engine.register_engine(&replay_method, 0);
  for (const CacheCheck& check : kCacheChecks) {
    auto copy = std::make_unique<qv::RngStream>(record);
    copy->engine_state = copy->state_area;
    replay_engine.seed_state(copy->engine_state, 1);
    copy->uniform = replay_method.uniform;
    copy->bulk_uniform = replay_method.uniform;
    copy->fill_uniforms = nullptr;
    copy->uniform_pair = nullptr;
    copy->state_size = static_cast<size_t>(replay_engine.values->storage);
    copy->fill_array = nullptr;
    copy->fill_count = 0;
    if (check.set_up_again(*copy) && !check.same(*copy, record))
      return std::string("the ") + check.name + " cache is not one the sampler leaves";
  }
  return {};
}

}  // namespace

std::vector<StateField> state_layout(std::string_view method) {
  const Stream stream = seeded_with_one(method);
  return fields_of(*engine_of(*StreamAccess::record(stream)->method).state, nullptr);
}

std::vector<StateField> state_fields(const Stream& stream) {
  const qv::RngStream& record = *StreamAccess::record(stream);
  return fields_of(*engine_of(*record.method).state, record.state_area);
}

Stream stream_from_state(std::string_view method, std::span<const StateField> fields) {
  Stream stream = seeded_with_one(method);
  qv::RngStream& record = *StreamAccess::record(stream);
  alignas(16) unsigned char area[sizeof record.state_area] = {};
  place_fields(*engine_of(*record.method).state, fields, area);
  const std::string fault = state_fault(*record.method, area, sizeof area, nullptr);
  if (!fault.empty()) throw Error(status::state_invalid, fault);
  std::memcpy(record.state_area, area, sizeof area);
  StreamAccess::keep_origin(stream);
  return stream;
}

// Every seekable engine's state fits the room the stream keeps for its origin.
static_assert([] {
  for (const qv::EngineEntry& engine : qv::kEngineTable)
    if ((engine.values->flags & (qv::RNGF_SEEK32 | qv::RNGF_SEEK64)) != 0 &&
        engine.values->storage > static_cast<int32_t>(detail::SeekOrigin::capacity))
      return false;
  return true;
}());

// A seekable engine's state right after seeding, from which seek() counts.
void Stream::keep_origin() {
  if (!seekable(*stream_->method)) return;
  origin_.assign(stream_->state_area, stream_->state_area + engine_bytes(*stream_->method));
}

void Stream::restart() {
  qv::stream_setup(live());
  if (stream_->status == 0) stream_->status = method_status_;
  bind();
  keep_origin();
}

// The skip runs on a copy of the origin, so a stream that cannot seek keeps its state.
bool Stream::seek(uint64_t position) {
  live();
  if (origin_.empty()) return false;
  alignas(16) unsigned char area[sizeof stream_->state_area] = {};
  std::memcpy(area, origin_.data(), origin_.size());
  if (!qv::skip_native_words(*stream_->method, area, position)) return false;
  std::memcpy(stream_->state_area, area, origin_.size());
  return true;
}

void Stream::skip_native(uint64_t n) {
  const qv::RngMethod& method = *live()->method;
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
  const qv::RngMethod& method = *live()->method;
  auto first = std::make_unique<qv::RngStream>();
  {
    HeldMessages quiet;  // set-up runs again on a copy, for the digest of the first state
    qv::set_up_copy(*stream_, method_status_, first.get());
  }
  Writer writer;
  for (char c : kSaveMagic)
    writer.put(static_cast<unsigned char>(c), 1);
  writer.put(kSaveVersion, 4);
  writer.put(0, 4);  // payload size, filled in below
  writer.bytes(reinterpret_cast<const unsigned char*>(method.name), sizeof method.name);
  writer(method_status_);
  writer.put(lenient_ ? 1 : 0, 1);
  visit_state(*stream_, writer);
  writer.put(engine_bytes(method), 4);
  writer.bytes(stream_->state_area, engine_bytes(method));
  writer.put(origin_.size(), 4);
  writer.bytes(origin_.data(), origin_.size());
  writer.put(first_state_digest(method, first->state_area), 8);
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
  if (version != kSaveVersion && version != kFirstVersion)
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
  qv::stream_open_method(record.get(), name);
  if (record->status != 0 || std::strcmp(record->method->name, name) != 0)
    throw invalid_state("method '" + std::string(name) + "' is not one this build can run here");
  const qv::RngMethod& method = *record->method;
  const std::string method_name = method.name;
  qv::install_distributions(&record->dist);
  uint32_t method_status = 0;
  reader(method_status);
  const uint64_t mode = version == kFirstVersion ? 0 : reader.get(1);
  if (mode > 1) throw invalid_state("mode " + std::to_string(mode) + " is neither strict nor lenient");
  visit_state(*record, reader);
  const size_t own_bytes = engine_bytes(method);
  if (version == kFirstVersion) {
    reader.bytes(record->state_area, sizeof record->state_area);
  } else if (const uint64_t state_size = reader.get(4); state_size != own_bytes) {
    throw invalid_state("a state of " + std::to_string(state_size) + " bytes is not one of " + method_name +
                        "'s " + std::to_string(own_bytes));
  } else {
    reader.bytes(record->state_area, own_bytes);
  }
  // The origin is the engine's own bytes; version 1 saves of earlier builds hold the whole state area.
  const uint64_t origin_size = reader.get(4);
  if (origin_size != 0 &&
      (!seekable(method) ||
       (origin_size != own_bytes && (version != kFirstVersion || origin_size != sizeof record->state_area))))
    throw invalid_state("bad seek origin");
  alignas(16) unsigned char origin_area[sizeof record->state_area] = {};
  reader.bytes(origin_area, origin_size);
  const uint64_t digest = version == kFirstVersion ? 0 : reader.get(8);
  if (reader.overrun() || reader.position() + sizeof kSaveMagic != checked) throw invalid_state("bad layout");

  // The stream's own fields, by the rules of set-up in its mode (a version 1 save names none: strict
  // where its fields are a strict stream's, else lenient), and set-up run again for its first state.
  bool lenient = mode == 1;
  auto first = std::make_unique<qv::RngStream>();
  const char* fault = qv::replay_saved_setup(*record, lenient, method_status, first.get());
  if (fault != nullptr && version == kFirstVersion) {
    lenient = true;
    fault = qv::replay_saved_setup(*record, lenient, method_status, first.get());
  }
  if (fault != nullptr) throw invalid_state(method_name + " stream " + fault);
  if (version != kFirstVersion && digest != first_state_digest(method, first->state_area))
    throw invalid_state("its first state is not the one " + method_name +
                        "'s set-up gives for its seed, key and key offset (a save of another method?)");
  if (const std::string why =
          state_fault(method, record->state_area, sizeof record->state_area, first->state_area);
      !why.empty())
    throw invalid_state(why);
  if (const std::string why = state_fault(method, origin_area, sizeof origin_area, first->state_area);
      origin_size != 0 && !why.empty())
    throw invalid_state("seek origin: " + why);
  if (version == kFirstVersion) {
    if (const std::string other =
            other_engine_accepting(method, record->state_area, sizeof record->state_area);
        !other.empty())
      throw invalid_state("a version 1 save whose state could be one of " + other +
                          " as well: nothing in it tells which engine made it");
  }
  // Set-up leaves only its announcement bits and, for the seed 0 given as it is, the seed-zero bit; a
  // request read as UTF-16 is never one of this library's.
  uint64_t flags_set_up_leaves = qv::kStreamAnnounce | qv::kStreamAnnounced;
  if (record->seed == 0) flags_set_up_leaves |= qv::kStreamSeedZero;
  if ((record->stream_flags & ~flags_set_up_leaves) != 0)
    throw invalid_state("stream flags that set-up never leaves");
  if (const std::string why = cache_fault(*record); !why.empty()) throw invalid_state(why);
  record->head_magic = qv::kStreamHeadMagic;
  record->tail_magic = qv::kStreamTailMagic;
  record->ready = 1;
  Stream stream(Restored{}, record.release());
  stream.method_status_ = method_status;
  stream.lenient_ = lenient;
  stream.origin_.assign(origin_area, origin_area + (origin_size == 0 ? 0 : own_bytes));
  return stream;
}

}  // namespace qvalea
