// The registration table the host reads the eight routine names from, and their entry points.
#include "perm/perm.h"

namespace qv {
namespace {

constexpr uint32_t kRandperm = QV_ROUTINE_KIND_RANDPERM;
constexpr uint32_t kRandperk = QV_ROUTINE_KIND_RANDPERK;

// Keeps the name pointer as given, so the text must outlive the table, as the string literals
// below do.
constexpr RegistrationEntry entry(const char16_t* name, uint32_t kind, bool dollar) {
  // Each kind other than kRandperm gets the RANDPERK argument mask, so a third kind would need its
  // own case here.
  return RegistrationEntry{name,
                           0,
                           kind,
                           QV_REGISTRATION_SIGNATURE,
                           static_cast<uint8_t>(dollar ? 1 : 0),
                           QV_REGISTRATION_FLAGS_A,
                           QV_REGISTRATION_FLAGS_B,
                           0,
                           kind == kRandperm ? QV_RANDPERM_ARGUMENT_MASK : QV_RANDPERK_ARGUMENT_MASK,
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

// Paired with the names by index alone, so both tables must be reordered together: index 5,
// RANDPERK#, runs randperk_bytes. A trailing # picks the entry point that counts lengths in bytes;
// $ only sets the registration flag, so each pair of functions appears twice.
const RoutineEntry routine_table[kRoutineCount] = {
    randperm_wide, randperm_bytes, randperm_wide, randperm_bytes,
    randperk_wide, randperk_bytes, randperk_wide, randperk_bytes,
};

}  // namespace qv
