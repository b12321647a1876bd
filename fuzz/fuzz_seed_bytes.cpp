// seed_bytes of every engine with arbitrary bytes, lengths and modes: afterwards the engine still
// draws, and its uniform stays inside (0, 1).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engines/engine_table.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "stream/rng_stream.h"

namespace {

// Every engine of the engine table but the hardware engine, which takes no bytes.
constexpr int32_t kSeededEngines = qv::kEngineCount - 1;
static_assert(qv::kEngineTable[kSeededEngines].values->seed_bits == 0, "the hardware engine comes last");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::FuzzInput input(data, size);
  qvfuzz::fuzz_host();
  static qv::RngStream stream;
  std::memset(&stream, 0, sizeof stream);
  stream.method_request = qv::kEngineTable[input.byte() % kSeededEngines].values->name;
  stream.seed_value = 1 + input.byte();
  if (qv::stream_init(&stream) != 0) std::abort();

  const int32_t mode = input.byte() % 4;
  const bool negative_length = input.byte() == 255;
  const std::string bytes = input.rest();
  const int32_t length =
      negative_length ? -static_cast<int32_t>(bytes.size()) - 1 : static_cast<int32_t>(bytes.size());
  stream.method->seed_bytes(stream.engine_state, bytes.data(), length, mode);

  for (int i = 0; i < 64; ++i) {
    const double u = stream.uniform(stream.engine_state);
    if (!(u > 0.0 && u < 1.0)) std::abort();
  }
  stream.method->next32(stream.engine_state);
  stream.method->next64(stream.engine_state);
  return 0;
}
