// The host-language routines RANDPERM and RANDPERK, their registration table and argument checks.
#pragma once

#include <cstdint>

#include "abi/qvalea_abi.h"

namespace qv {

inline constexpr int kRoutineCount = 8;

// The eight registration entries and their entry points, in the same order; read by the host through
// the routine catalogue.
extern const RegistrationEntry registration_table[kRoutineCount];
extern const RoutineEntry routine_table[kRoutineCount];

// Entry points: lengths of character values in 16-bit units (wide) or bytes.
uint32_t randperm_wide(ArgumentBlock* arguments, double* result, CallContext* context);
uint32_t randperm_bytes(ArgumentBlock* arguments, double* result, CallContext* context);
uint32_t randperk_wide(ArgumentBlock* arguments, double* result, CallContext* context);
uint32_t randperk_bytes(ArgumentBlock* arguments, double* result, CallContext* context);

}  // namespace qv
