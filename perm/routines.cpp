// RANDPERM and RANDPERK: the call site's stream, created on its first call, the argument check on the
// first call of an argument block, and the forward Fisher-Yates shuffles over the values.
#include <cstdint>
#include <cstring>

#include "core/host_context.h"
#include "core/missing_value.h"
#include "perm/perm.h"
#include "perm/perm_internal.h"
#include "stream/rng_stream.h"
#include "stream/stream_request.h"

namespace qv {
namespace {

constexpr char16_t kNoCallSiteData[] =
    u"NULL pointer to ADDITIONAL_FNCPAR_DATA passed to qvfncperm via p->reb in RANDPERM/RANDPERK";

struct Routine {
  const char* name;
  int32_t first;  // position of the first value to permute
};
constexpr Routine kRandperm{"RANDPERM", 1};
constexpr Routine kRandperk{"RANDPERK", 2};

void report_to_host(uint32_t status) {
  MessageService* messages = host_messages();
  if (messages != nullptr) messages->report(messages, QV_LEVEL_ERROR, status);
}

// The call site's stream: created zero-filled from the context's pool on the first call, with the
// call site's key offset, the configured or default method and an automatic seed.
uint32_t call_site_stream(ADDITIONAL_FNCPAR_DATA* site, CallContext* context, RngStream*& stream) {
  stream = static_cast<RngStream*>(site->stream);
  if (stream == nullptr) {
    Pool* pool = context != nullptr ? context->pool : nullptr;
    if (pool == nullptr) return QV_ROUTINE_NO_MEMORY;
    stream = static_cast<RngStream*>(pool->allocate(pool, sizeof(RngStream), QV_ZERO_FILL));
    if (stream == nullptr) return QV_ROUTINE_NO_MEMORY;
    site->stream = stream;
    StreamRequest request;  // the configured or default method, an automatic seed, no key
    request.key_offset = site->key_offset;
    request.lenient = true;  // the host's rules: every problem reported, a usable stream
    stream_open(stream, request);
    if (!stream->ready) {
      report_to_host(stream->status);
      return QV_ROUTINE_REJECTED;
    }
  }
  if (!stream->ready || stream->uniform == nullptr) {
    report_to_host(stream->status);
    return QV_ROUTINE_REJECTED;
  }
  return 0;
}

// Exchanges value i with a value drawn from i .. n - 1, for i = 0 .. rounds - 1; values start at entry
// first_index. Stops at the first exchange that fails.
// A refused pair is reported through the message gate: on a call whose check was skipped it is the only
// word the host gets about it.
uint32_t shuffle(const Routine& routine, ArgumentBlock* arguments, CallContext* context, LengthUnit unit,
                 RngStream* stream, int32_t first_index, int32_t n, int32_t rounds) {
  if (shuffle_unfailing(arguments, context, unit, stream, first_index, n, rounds)) return 0;
  for (int32_t i = 0; i < rounds; ++i) {
    const double u = stream->uniform(stream->engine_state);
    const int32_t j = i + offset_below(u, static_cast<double>(n - i));
    const uint32_t status = exchange_values(arguments, context, unit, first_index + i, first_index + j);
    if (status == QV_ROUTINE_NOT_DONE)
      report_refused_exchange(arguments, context, unit, first_index + i, first_index + j, routine.name);
    if (status != 0) return status;
  }
  return 0;
}

bool is_numeric(const ArgumentEntry& entry) {
  const uint8_t type = entry.type & QV_ARG_TYPE_MASK;
  return entry.value != nullptr &&
         (type == QV_ARG_NUMERIC || type == QV_ARG_NUMERIC_B || type == QV_ARG_NUMERIC_C);
}

// k of RANDPERK, from argument 1: a number from 1 to below the argument count, truncated.
uint32_t permutation_size(ArgumentBlock* arguments, int32_t argument_count, int32_t& rounds) {
  if (argument_count < 1) return QV_ROUTINE_NOT_DONE;
  const ArgumentEntry& entry = arguments->entries[0];
  double k = 0;
  if (is_numeric(entry)) std::memcpy(&k, entry.value, sizeof k);
  if (!is_numeric(entry) || is_missing_value(k) || !(k >= 1 && k < static_cast<double>(argument_count))) {
    mark_argument(arguments, 0);
    return QV_ROUTINE_NOT_DONE;
  }
  rounds = static_cast<int32_t>(k);
  return 0;
}

uint32_t permute(const Routine& routine, LengthUnit unit, ArgumentBlock* arguments, RngStream* stream,
                 CallContext* context) {
  const int32_t argument_count = arguments->count > 0 ? arguments->count : 0;
  const int32_t first_index = routine.first - 1;
  const int32_t n = argument_count > first_index ? argument_count - first_index : 0;
  int32_t rounds = n;
  if (&routine == &kRandperk) {
    const uint32_t status = permutation_size(arguments, argument_count, rounds);
    if (status != 0) return status;
  }
  return shuffle(routine, arguments, context, unit, stream, first_index, n, rounds);
}

uint32_t run_routine(const Routine& routine, LengthUnit unit, ArgumentBlock* arguments, double* result,
                     CallContext* context) {
  if (arguments == nullptr || arguments->reb == nullptr) {
    MessageService* messages = host_messages();
    if (messages != nullptr) messages->print(messages, QV_LEVEL_ERROR, kNoCallSiteData, 0);
    return QV_ROUTINE_REJECTED;
  }
  RngStream* stream = nullptr;
  uint32_t status = call_site_stream(arguments->reb, context, stream);
  if (status != 0) return status;
  if (arguments->limits == nullptr) {
    const int32_t argument_count = arguments->count > 0 ? arguments->count : 0;
    const int32_t values = argument_count - (routine.first - 1);
    status = validate_arguments(arguments, context, unit, routine.first, values, routine.name);
  }
  if (status == 0) status = permute(routine, unit, arguments, stream, context);
  if (result != nullptr) *result = 1.0;
  return status;
}

}  // namespace

uint32_t randperm_wide(ArgumentBlock* arguments, double* result, CallContext* context) {
  return run_routine(kRandperm, LengthUnit::wide, arguments, result, context);
}
uint32_t randperm_bytes(ArgumentBlock* arguments, double* result, CallContext* context) {
  return run_routine(kRandperm, LengthUnit::bytes, arguments, result, context);
}
uint32_t randperk_wide(ArgumentBlock* arguments, double* result, CallContext* context) {
  return run_routine(kRandperk, LengthUnit::wide, arguments, result, context);
}
uint32_t randperk_bytes(ArgumentBlock* arguments, double* result, CallContext* context) {
  return run_routine(kRandperk, LengthUnit::bytes, arguments, result, context);
}

}  // namespace qv
