// Placeholder until the engine core and the Mersenne Twister engines exist; removed by the real sources.
#include "engines/conversions.h"
#include "engines/hardware.h"
#include "engines/key_hash.h"
#include "engines/rng_method.h"

namespace qv {
// Gives the registration, seeding, dump, hashing and hardware entry points bodies that do no work.
// The record passed to a registration routine stays untouched, and the mixers and key hashes hand
// back their input or seed.
void begin_registration(RngMethod*, const EngineRegistration&) {}
int32_t describe_engine(const char*, int32_t storage) {
  return storage;
}
void dump_words32(const uint32_t*, int32_t, int32_t) {}
void dump_words64(const uint64_t*, int32_t, int32_t) {}
uint64_t seed_from_double(double, int32_t, uint64_t) {
  return 1;
}
uint32_t fmix32(uint32_t h) {
  return h;
}
uint64_t fmix64(uint64_t k) {
  return k;
}
uint32_t key_hash32(const void*, int32_t, uint32_t seed) {
  return seed;
}
uint64_t key_hash64(const void*, int32_t, uint64_t seed) {
  return seed;
}
// Any answer but 1 makes rdrand_next32 and rdrand_next64 return 0 without calling the two draws
// below.
int32_t hw_available() {
  return 0;
}
uint32_t hw_draw32() {
  return 0;
}
uint64_t hw_draw64() {
  return 0;
}
void register_mt1998(RngMethod*, uint64_t) {}
void register_mt32(RngMethod*, uint64_t) {}
void register_mt64(RngMethod*, uint64_t) {}
void register_mthybrid(RngMethod*, uint64_t) {}
}  // namespace qv
