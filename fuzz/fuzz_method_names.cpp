// Method names of any length as 8-bit and UTF-16 text: selection always ends in a complete engine
// record and one of its three statuses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "stream/rng_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::FuzzInput input(data, size);
  qvfuzz::FuzzHost& fuzz_host = qvfuzz::fuzz_host();
  fuzz_host.host.faults().no_hardware_rng = input.flag();
  const bool wide = input.flag();
  const bool measured = input.flag();
  const std::string text = input.rest();

  qv::RngMethod method{};
  uint32_t status;
  if (wide) {
    std::u16string name(text.size() / 2, u'\0');
    std::memcpy(name.data(), text.data(), name.size() * 2);
    status = qv::select_method(name.c_str(), measured ? -1 : static_cast<int64_t>(name.size()), &method,
                               qv::kStreamRequestWide);
  } else {
    status = qv::select_method(text.c_str(), measured ? -1 : static_cast<int64_t>(text.size()), &method, 0);
  }
  if (status != 0 && status != QV_RNG_NAME_NOT_USABLE && status != QV_RNG_NO_HARDWARE) std::abort();
  // Whatever was asked for, the record is a whole engine that can draw.
  if (method.uniform == nullptr || method.next32 == nullptr || method.next64 == nullptr) std::abort();
  if (method.name[15] != '\0' || std::strlen(method.name) == 0) std::abort();
  if (status != 0 && std::strcmp(method.name, "MTHYBRID") != 0) std::abort();
  return 0;
}
