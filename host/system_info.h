// What the reference host tells about the machine and the process: the processor record built from
// CPUID, a value that differs between processes, and a monotonic clock.
#pragma once

#include <cstdint>

#include "abi/qvalea_abi.h"
#include "qvalea/engines/fmix.hpp"

namespace qvhost {

// A valid processor record for this machine. Bytes 4-15: vendor text; 16-19: highest basic CPUID leaf;
// 20-35: leaf 1 EAX, EBX, ECX, EDX; 36-47: leaf 7 EBX, ECX, EDX; byte 119 bit 6 (0x40): RDRAND exists
// (leaf 1 ECX bit 30). Machines without CPUID get a record of zeros.
ProcessorRecord read_processor_record();

// True when CPUID says the processor has RDRAND.
bool processor_has_rdrand();

// A value that mixes the process id with address-space values (stack, heap and code addresses).
uint64_t process_word();

// Seconds on the monotonic clock, sub-microsecond resolution.
double monotonic_seconds();

// MurmurHash3's 64-bit finaliser, the engines' own, for mixing values into words that differ.
using qvalea::engines::fmix64;

}  // namespace qvhost
