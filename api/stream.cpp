// qvalea::Stream over the module's own stream set-up, with a built-in reference host for messages and
// settings when the program has not installed a host of its own.
#include "qvalea/stream.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

#include "dist/distributions.h"
#include "engines/conversion_slots.h"
#include "frame/host_context.h"
#include "host/reference_host.h"
#include "stream/rng_stream.h"

namespace qvalea {
namespace {

void print_to_stderr(const Message& message) {
  static constexpr const char* kPrefixes[] = {"", "", "NOTE: ", "WARNING: ", "ERROR: "};
  const char* prefix = message.level >= 0 && message.level <= 4 ? kPrefixes[message.level] : "";
  std::fprintf(stderr, "%s%s\n", prefix, message.text.c_str());
}

// Forwards the built-in host's messages to the current handler.
class HandlerSink : public qvhost::MessageSink {
 public:
  void emit(const qvhost::Message& message) override {
    const Message converted{message.level, message.code, qvhost::utf8(message.text)};
    MessageHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handler = handler_;
    }
    if (handler) {
      handler(converted);
    } else {
      print_to_stderr(converted);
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

struct BuiltinHost {
  HandlerSink sink;
  qvhost::ReferenceHost host{&sink};
};

BuiltinHost& builtin_host() {
  static BuiltinHost instance;
  return instance;
}

// Streams need a host for settings and messages: take the built-in one unless a host is installed.
void ensure_host() {
  if (qv::host_context == nullptr) qv::host_context = builtin_host().host.context();
}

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

}  // namespace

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
  ensure_host();
  stream_ = new qv::RngStream{};
  stream_->method_request = options.method.empty() ? nullptr : options.method.c_str();
  stream_->seed_value = options.seed.value_or(0.0);
  stream_->key_value = options.key.value_or(0.0);
  stream_->key_offset = options.key_offset;
  qv::stream_init(stream_);
  bind();
}

Stream::Stream(std::string_view method, std::optional<double> seed, std::optional<double> key,
               uint64_t key_offset)
    : Stream(StreamOptions{std::string(method), seed, key, key_offset}) {}

Stream::~Stream() {
  delete stream_;
}

Stream::Stream(Stream&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      state_(other.state_),
      next64_(other.next64_),
      next32_(other.next32_),
      uniform_(other.uniform_) {}

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    delete stream_;
    stream_ = std::exchange(other.stream_, nullptr);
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

void Stream::restart() {
  qv::stream_setup(stream_);
  bind();
}

bool Stream::seek(uint64_t position) {
  const qv::RngMethod& method = *stream_->method;
  if ((method.flags & qv::RNGF_SEEK64) != 0 && method.seek64 != nullptr) {
    method.seek64(state_, position);
    return true;
  }
  if ((method.flags & qv::RNGF_SEEK32) != 0 && method.seek32 != nullptr && position <= UINT32_MAX) {
    method.seek32(state_, static_cast<uint32_t>(position));
    return true;
  }
  return false;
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

}  // namespace qvalea
