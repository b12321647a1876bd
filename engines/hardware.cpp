// The processor's hardware random-number instruction. Availability comes from the host's processor
// record, asked afresh at every call; the draws use the RDRAND intrinsics, enabled per function so the
// rest of the module stays at the baseline instruction set.
#include "engines/hardware.h"

#include "abi/qvalea_abi.h"
#include "core/host_context.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qv {
namespace {

// The instruction reports failure when its entropy source is momentarily drained; a source that keeps
// failing must not hang the caller.
constexpr int kDrawAttempts = 100;

const ProcessorRecord* query_processor_record(HostContext* context) {
  if (context == nullptr || context->system_info == nullptr) return nullptr;
  ProcessorQuery query{};
  if (context->system_info(context, 16, &query, QV_SYSINFO_PROCESSOR) != QV_OK) return nullptr;
  return query.processor;
}

}  // namespace

int32_t hw_available() {
  const ProcessorRecord* record = query_processor_record(host_context);
  if (record == nullptr || record->invalid != 0) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  return (bytes[QV_PROCESSOR_RDRAND_BYTE] & QV_PROCESSOR_RDRAND_BIT) != 0 ? 1 : 0;
}

#if defined(__x86_64__)

__attribute__((target("rdrnd"))) uint32_t hw_draw32() {
  unsigned int value = 0;
  for (int attempt = 0; attempt < kDrawAttempts; ++attempt) {
    if (_rdrand32_step(&value)) return value;
  }
  return 0;
}

__attribute__((target("rdrnd"))) uint64_t hw_draw64() {
  unsigned long long value = 0;
  for (int attempt = 0; attempt < kDrawAttempts; ++attempt) {
    if (_rdrand64_step(&value)) return value;
  }
  return 0;
}

#else

// No such instruction on this processor family: hw_available() answers 0 on any honest host.
uint32_t hw_draw32() {
  return 0;
}
uint64_t hw_draw64() {
  return 0;
}

#endif

}  // namespace qv
