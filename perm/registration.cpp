#include "perm/perm.h"

namespace qv {
namespace {

constexpr uint32_t kRandperm = 1;
constexpr uint32_t kRandperk = 2;

constexpr RegistrationEntry entry(const char16_t* name, uint32_t kind, bool dollar) {
  return RegistrationEntry{name,
                           0,
                           kind,
                           0x42,
                           static_cast<uint8_t>(dollar ? 1 : 0),
                           0x80,
                           0x60,
                           0,
                           kind == kRandperm ? 0x3fffffffu : 0x3ffffff9u,
                           0,
                           0};
}

}  // namespace

const RegistrationEntry registration_table[kRoutineCount] = {
    entry(u"RANDPERM", kRandperm, false), entry(u"RANDPERM#", kRandperm, false),
    entry(u"RANDPERM$", kRandperm, true), entry(u"RANDPERM$#", kRandperm, true),
    entry(u"RANDPERK", kRandperk, false), entry(u"RANDPERK#", kRandperk, false),
    entry(u"RANDPERK$", kRandperk, true), entry(u"RANDPERK$#", kRandperk, true),
};

const RoutineEntry routine_table[kRoutineCount] = {
    randperm_wide, randperm_bytes, randperm_wide, randperm_bytes,
    randperk_wide, randperk_bytes, randperk_wide, randperk_bytes,
};

}  // namespace qv
