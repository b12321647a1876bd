// Automatic seeds and the mapping of a seed given as a double. An automatic seed is the forced seed of
// qvbug.RNGSEED when one is set, else a hardware value, else a mixture of the clock with host and task
// words. The clock is read through the host; every loop here is bounded.
#include "stream/auto_seed.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "abi/qvalea_abi.h"
#include "config/config.h"
#include "config/messages.h"
#include "core/host_context.h"
#include "core/missing_value.h"
#include "engines/hardware.h"
#include "engines/key_hash.h"

namespace qv {
namespace {

constexpr char16_t kForcedSeedKey[] = u"qvbug.RNGSEED";
constexpr int32_t kForcedSeedKeyLength = 13;
constexpr uint32_t kSeedMappingOutOfRange = QV_RNG_SEED_MAPPING;
constexpr uint32_t kSeedMapped = QV_RNG_SEED_REPLACED;
constexpr int64_t kClockSpinReadings = 10'000'000;
constexpr double kTwoPow63 = 0x1p63;
constexpr double kTwoPow64 = 0x1p64;
// 1 + 2^-50 (bit pattern 0x3FF0000000000004).
constexpr double kClockRatioFactor = 0x1.0000000000004p0;

// Truncation toward zero to a signed 64-bit integer; NaN and values outside the range give
// 0x8000000000000000, the result of the processor's own conversion.
int64_t truncate_to_int64(double v) {
  if (!(v >= -kTwoPow63 && v < kTwoPow63)) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// As truncate_to_int64, but values from 2^63 up are taken as unsigned (2^64 and above give 0).
uint64_t truncate_to_uint64(double v) {
  if (v >= kTwoPow63) return static_cast<uint64_t>(truncate_to_int64(v - kTwoPow63)) + (uint64_t{1} << 63);
  return static_cast<uint64_t>(truncate_to_int64(v));
}

double forced_seed() {
  return config_get_double(kForcedSeedKey, kForcedSeedKeyLength, 0.0);
}

// A forced value that truncates to no usable seed (a fraction below 1, a value beyond the integer range,
// NaN, an infinity, or low 32 bits of zero for a 32-bit seed) is mapped into 1 .. limit as a stream's
// seed is, with warning 0x8c7fe818: a forced seed never gives way to an automatic one.
uint64_t mapped_forced_seed(double forced, uint64_t limit, const char16_t* method_label) {
  double mapped = map_seed(std::fabs(forced), limit);
  if (!(mapped >= 1)) mapped = 1;
  const auto seed = static_cast<uint64_t>(mapped);
  rng_message(3, kSeedMapped, forced, limit, method_label != nullptr ? method_label : kForcedSeedKey, seed,
              seed);
  return seed;
}

// The forced seed of qvbug.RNGSEED for a 64-bit seed, or 0 when none is set.
uint64_t forced_seed64(const char16_t* method_label) {
  const double forced = forced_seed();
  if (forced == 0) return 0;
  const uint64_t truncated = truncate_to_uint64(forced);
  if (std::isfinite(forced) && truncated != 0) return truncated;
  return mapped_forced_seed(forced, UINT64_MAX, method_label);
}

// The same for a 32-bit seed: the low 32 bits of the truncated value.
uint32_t forced_seed32(const char16_t* method_label) {
  const double forced = forced_seed();
  if (forced == 0) return 0;
  const auto truncated = static_cast<uint32_t>(truncate_to_int64(forced));
  if (std::isfinite(forced) && truncated != 0) return truncated;
  return static_cast<uint32_t>(mapped_forced_seed(forced, UINT32_MAX, method_label));
}

double read_clock() {
  HostContext* context = host_context;
  double reading[2] = {0.0, 0.0};
  if (context != nullptr && context->system_info != nullptr) {
    context->system_info(context, 16, reading, QV_SYSINFO_CLOCK);
  }
  return reading[0] - reading[1];
}

struct ClockTick {
  double first;  // t0
  double last;   // t, the first reading that differs from t0
};

// Waits for the clock's next tick, so that the last reading lies at the start of a tick. A clock that
// never ticks ends the wait after kClockSpinReadings readings.
ClockTick spin_to_next_tick() {
  ClockTick tick{read_clock(), 0.0};
  tick.last = tick.first;
  HostContext* context = host_context;
  if (context == nullptr || context->system_info == nullptr) return tick;
  for (int64_t reading = 0; reading < kClockSpinReadings; ++reading) {
    tick.last = read_clock();
    if (tick.last != tick.first) break;  // a NaN reading ends the wait too
  }
  return tick;
}

uint64_t host_word() {
  HostContext* context = host_context;
  HostInformation information{};
  if (context != nullptr && context->system_info != nullptr) {
    context->system_info(context, 8, &information, QV_SYSINFO_HOST);
  }
  return information.host_word;
}

uint64_t task_word() {
  HostContext* context = host_context;
  if (context == nullptr || context->current_task == nullptr) return 0;
  const TaskRecord* task = context->current_task(context);
  return task != nullptr ? task->task_word : 0;
}

uint64_t clock_seed64() {
  const ClockTick tick = spin_to_next_tick();
  const uint64_t w = host_word();
  const uint64_t k = task_word();
  const uint64_t n = truncate_to_uint64(1000000000.0 * tick.last);
  return fmix64(n + w + 2 * k + 1);
}

uint32_t clock_seed32() {
  const ClockTick tick = spin_to_next_tick();
  const double t0 = tick.first;
  const double t = tick.last;
  const double elapsed = t - t0;
  const double x = elapsed != 0.0 || std::isnan(elapsed) ? t * kClockRatioFactor / elapsed : t;
  // fmod of an infinite or NaN x is NaN, which no integer holds: it counts as 0.
  const double reduced = std::fmod(x, 4294967296.0);
  const uint32_t a = std::isnan(reduced) ? 0 : static_cast<uint32_t>(static_cast<int64_t>(reduced));
  return a != 0 ? a : 1;
}

// A 64-bit word as a seed: itself up to 2048, else its top 53 bits.
uint64_t in_seed_range64(uint64_t x) {
  return x <= 2048 ? x : x >> 11;
}

// The low 31 bits, with 2^31 - 1 taken as 1.
uint32_t in_seed_range32(uint32_t a) {
  a &= 0x7fffffff;
  return a == 0x7fffffff ? 1 : a;
}

// An automatic seed of one width from its sources in their order: the forced seed as it is, else a
// hardware word, else (no hardware, or a hardware word of 0) the clock's, then brought into the seed
// range.
template <auto Forced, auto Hardware, auto Clock, auto InSeedRange>
auto automatic_seed(const char16_t* method_label) {
  using Word = decltype(Forced(method_label));
  const Word forced = Forced(method_label);
  if (forced != 0) return forced;
  Word word = 0;
  if (hw_available() == 1) word = Hardware();
  if (word == 0) word = Clock();
  return InSeedRange(word);
}

}  // namespace

uint64_t auto_seed64(const char16_t* method_label) {
  return automatic_seed<forced_seed64, hw_draw64, clock_seed64, in_seed_range64>(method_label);
}

uint32_t auto_seed32(const char16_t* method_label) {
  return automatic_seed<forced_seed32, hw_draw32, clock_seed32, in_seed_range32>(method_label);
}

uint64_t forced_seed_limit(int32_t seed_bits) {
  if (seed_bits == 0) return 0;
  return seed_bits > 32 ? UINT64_MAX : UINT32_MAX;
}

bool forced_seed_taken_as_given(double forced, int32_t seed_bits) {
  if (seed_bits == 0 || !(forced >= 1) || std::floor(forced) != forced) return false;
  // The 64-bit limit is no double: every whole double below 2^64 is taken.
  return seed_bits > 32 ? forced < kTwoPow64 : forced <= static_cast<double>(forced_seed_limit(seed_bits));
}

double map_seed(double x, uint64_t limit) {
  if (is_missing_value(x) || x <= 0) return 0;
  if (x < kTwoPow64 && x == std::floor(x) && static_cast<uint64_t>(x) <= limit) return x;
  // NaN and infinity have no frexp mantissa: their fraction bits stand in for it (infinity maps to 1).
  int exponent = 0;
  const double m =
      std::isfinite(x)
          ? std::frexp(x, &exponent)
          : 0.5 + static_cast<double>(std::bit_cast<uint64_t>(x) & ((uint64_t{1} << 52) - 1)) * 0x1p-53;
  const uint64_t c = limit < (uint64_t{1} << 53) ? limit : (uint64_t{1} << 53);
  const double cd = static_cast<double>(c);
  const double y = std::floor((m - 0.5) * 2 * (cd - 2) + 1);
  if (y < 1 || y > cd) rng_message(4, kSeedMappingOutOfRange, x, c, y);
  return y;
}

}  // namespace qv
