// RngMethod: how an engine presents itself to a stream. Identity texts, sizes, capability bits, seed
// and key limits, and a fixed sequence of operation slots. A registration routine per engine fills it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Capability bits of RngMethod::flags.
inline constexpr uint32_t RNGF_DESCRIBED = 0x1;
inline constexpr uint32_t RNGF_REPRODUCIBLE = 0x2;
inline constexpr uint32_t RNGF_STATE_BITS = 0x4;
inline constexpr uint32_t RNGF_SEED32 = 0x8;
inline constexpr uint32_t RNGF_SEED64 = 0x10;
inline constexpr uint32_t RNGF_KEY32 = 0x20;
inline constexpr uint32_t RNGF_KEY64 = 0x40;
inline constexpr uint32_t RNGF_KEY_OFFSET32 = 0x80;
inline constexpr uint32_t RNGF_KEY_OFFSET64 = 0x100;
inline constexpr uint32_t RNGF_SEEK32 = 0x200;
inline constexpr uint32_t RNGF_SEEK64 = 0x400;
inline constexpr uint32_t RNGF_OUT32 = 0x800;
inline constexpr uint32_t RNGF_OUT64 = 0x1000;
// A mark the hardware engine and the 32-bit Mersenne Twisters carry for the host; the module reads it
// nowhere.
inline constexpr uint32_t RNGF_LEGACY_MARK = 0x2000;

// Slot signatures. S, the engine state, is the stream's state area passed untyped.
using DescribeFn = int32_t (*)();
using Dump32Fn = void (*)(const uint32_t* words, int32_t count);
using Dump64Fn = void (*)(const uint64_t* words, int32_t count);
using SeedBytesFn = int32_t (*)(void* state, const char* bytes, int32_t length, int32_t mode);
using Seed32Fn = int32_t (*)(void* state, uint32_t value);
using Seed64Fn = int32_t (*)(void* state, uint64_t value);
using SeedDoubleFn = int32_t (*)(void* state, double value);
using Seek32Fn = void (*)(void* state, uint32_t position);
using Seek64Fn = void (*)(void* state, uint64_t position);
using Next32Fn = uint32_t (*)(void* state);
using Next64Fn = uint64_t (*)(void* state);
using UniformFn = double (*)(void* state);

struct RngMethod {
  int32_t name_size;         // always 16
  int32_t description_size;  // always 64
  char name[16];
  char description[64];
  char16_t wide_name[16];
  uint64_t state_bytes;  // 0 only for the stateless hardware engine
  int32_t state_bits;
  int32_t seed_bits;  // above 32: the stream uses the 64-bit seed and key slots
  uint32_t flags;
  uint64_t max_seed;
  uint64_t max_key;

  DescribeFn describe;
  Dump32Fn dump32;
  Dump64Fn dump64;
  SeedBytesFn seed_bytes;
  Seed32Fn seed32;
  Seed64Fn seed64;
  SeedDoubleFn seed_double;
  Seed32Fn key32;
  Seed64Fn key64;
  SeedDoubleFn key_double;
  Seed32Fn key_offset32;
  Seed64Fn key_offset64;
  Seek32Fn seek32;
  Seek64Fn seek64;
  Next32Fn next32;
  Next64Fn next64;
  UniformFn uniform;
  UniformFn uniform_native32;
  UniformFn uniform_scaled;
  UniformFn u32_redraw;
  UniformFn u32_mid;
  UniformFn u32_oc;
  UniformFn u32_co;
  UniformFn u32_cc;
  UniformFn u53_redraw;
  UniformFn u53_odd;
  UniformFn u53_oc;
  UniformFn u53_co;
  UniformFn u53_cc;
  UniformFn u64_redraw;
  UniformFn u64_odd;
  UniformFn u64_oc;
  UniformFn u64_co;
  UniformFn u64_cc;
  UniformFn uniform_full;
};

static_assert(offsetof(RngMethod, name) == 8);
static_assert(offsetof(RngMethod, description) == 24);
static_assert(offsetof(RngMethod, wide_name) == 88);
static_assert(offsetof(RngMethod, state_bytes) == 120);
static_assert(offsetof(RngMethod, max_seed) == 144);
static_assert(offsetof(RngMethod, describe) == 160);
static_assert(sizeof(RngMethod) == 160 + 35 * 8);

// The fixed values of one engine's record.
struct EngineRegistration {
  const char* name;
  const char16_t* wide_name;
  const char* description;  // empty for RANUNI
  uint32_t flags;
  int32_t storage;  // what describe returns: all bytes the engine uses in the state area
  uint64_t state_bytes;
  int32_t state_bits;
  int32_t seed_bits;
  uint64_t max_seed;
  uint64_t max_key;
};

// Common registration steps: clears the record, sets the sizes, names, description, flags and limits,
// raises note 0x8c7fe851 with the description (the name when it is empty) and installs the no-op
// defaults of the key and key-offset slots. The engine then installs its own routines.
void begin_registration(RngMethod* method, const EngineRegistration& values);
// Raises note 0x8c7fe851 for a record filled by copying one that an engine's registration filled: the
// description, or the name when it is empty, as registration raises it.
void note_registration(const RngMethod& method);

// A seed, key or key-offset slot that takes nothing: result code 0 for any value.
template <class Value>
int32_t take_nothing(void*, Value) {
  return 0;
}

// An engine's registration routine: fills the record for that engine. Cannot fail. The routines are
// declared with the engine table (engines/engine_table.h).
using RegisterFn = void (*)(RngMethod* method, uint64_t stream_flags);

}  // namespace qv
