// The reference host's system information: the processor record (CPUID), task and host words, the clock.
#include "host/system_info.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define QVHOST_HAS_CPUID 1
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qvhost {
namespace {

constexpr uint32_t kRdrandBit = 1u << 30;  // CPUID leaf 1, ECX

struct CpuidWords {
  uint32_t max_leaf = 0;
  uint32_t vendor[3] = {0, 0, 0};
  uint32_t leaf1[4] = {0, 0, 0, 0};
  uint32_t leaf7[3] = {0, 0, 0};
};

// Words of a leaf the processor does not report stay zero, so callers can test feature bits
// without first asking whether CPUID exists.
CpuidWords read_cpuid() {
  CpuidWords w;
#ifdef QVHOST_HAS_CPUID
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return w;
  w.max_leaf = a;
  // Leaf 0 spells its text in the order EBX, EDX, ECX. Storing b, d, c lets the twelve bytes read
  // straight through in memory.
  w.vendor[0] = b, w.vendor[1] = d, w.vendor[2] = c;
  if (w.max_leaf >= 1 && __get_cpuid(1, &a, &b, &c, &d) != 0) {
    w.leaf1[0] = a, w.leaf1[1] = b, w.leaf1[2] = c, w.leaf1[3] = d;
  }
  // Leaf 7 has subleaves, so ECX must be set to 0 on input. The macro does not check the highest
  // leaf itself, which makes this guard necessary.
  if (w.max_leaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    w.leaf7[0] = b, w.leaf7[1] = c, w.leaf7[2] = d;
  }
#endif
  return w;
}

// Copies bytes at a byte offset, so no alignment is needed. Nothing is bounds-checked: the caller
// keeps offset + 4 * count within the record.
void put_words(ProcessorRecord& record, size_t offset, const uint32_t* words, size_t count) {
  std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, words, count * sizeof(uint32_t));
}

}  // namespace

ProcessorRecord read_processor_record() {
  ProcessorRecord record;
  // Clears padding as well as fields, so every byte not written below is zero.
  std::memset(&record, 0, sizeof record);
  const CpuidWords w = read_cpuid();
  put_words(record, 4, w.vendor, 3);
  put_words(record, 16, &w.max_leaf, 1);
  put_words(record, 20, w.leaf1, 4);
  put_words(record, 36, w.leaf7, 3);
  if ((w.leaf1[2] & kRdrandBit) != 0) {
    reinterpret_cast<uint8_t*>(&record)[QV_PROCESSOR_RDRAND_BYTE] |= QV_PROCESSOR_RDRAND_BIT;
  }
  return record;
}

bool processor_has_rdrand() {
  return (read_cpuid().leaf1[2] & kRdrandBit) != 0;
}

uint64_t process_word() {
#ifdef _WIN32
  const uint64_t pid = GetCurrentProcessId();
#else
  const uint64_t pid = static_cast<uint64_t>(getpid());
#endif
  int on_stack = 0;
  const auto on_heap = std::make_unique<int>(0);
  const uint64_t stack_address = reinterpret_cast<uintptr_t>(&on_stack);
  const uint64_t heap_address = reinterpret_cast<uintptr_t>(on_heap.get());
  const uint64_t code_address = reinterpret_cast<uintptr_t>(&process_word);
  // XOR alone would cancel equal terms. Hashing each address first, with a different offset, keeps
  // related addresses from cancelling one another.
  return fmix64(pid ^ fmix64(stack_address) ^ fmix64(heap_address + 1) ^ fmix64(code_address + 2));
}

double monotonic_seconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The clock's epoch is arbitrary, so only differences between two results mean anything. For
  // example, 1500000000 ns gives 1 + 0.5 = 1.5.
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // Whole seconds and the fraction separately, so that the fraction keeps its nanoseconds.
  return static_cast<double>(ns / 1000000000) + static_cast<double>(ns % 1000000000) * 1e-9;
}

}  // namespace qvhost
