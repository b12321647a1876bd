// Argument blocks of any shape handed to each of the eight routines, called up to three times on the
// same block: every call returns one of the routines' statuses and the arguments always hold the same
// multiset of values as before (the address sanitizer watches every byte the exchanges touch).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "perm/perm.h"

namespace {

struct FuzzLock {
  HostLock lock{&FuzzLock::acquire, &FuzzLock::release};
  std::mutex mutex;
  static int32_t acquire(HostLock* self, int32_t, int32_t) {
    reinterpret_cast<FuzzLock*>(self)->mutex.lock();
    return 0;
  }
  static void release(HostLock* self) { reinterpret_cast<FuzzLock*>(self)->mutex.unlock(); }
};

struct Argument {
  uint8_t type = 0;
  double number = 0;
  CharValue chars{};
};

bool allowed_status(uint32_t status) {
  return status == 0 || status == QV_ROUTINE_REJECTED || status == QV_ROUTINE_NO_MEMORY ||
         status == QV_ROUTINE_NOT_DONE;
}

// What an argument holds, as text: its type class and its value (characters up to the current length).
std::string value_of(const ArgumentEntry& entry, bool bytes) {
  const uint8_t type = entry.type & QV_ARG_TYPE_MASK;
  if (entry.value == nullptr) return "null";
  if (type == QV_ARG_NUMERIC || type == QV_ARG_NUMERIC_B || type == QV_ARG_NUMERIC_C) {
    std::string out = "n";
    out.append(static_cast<const char*>(entry.value), sizeof(double));
    return out;
  }
  if (type == QV_ARG_FIXED_CHAR || type == QV_ARG_VARYING_CHAR) {
    const CharValue* value = static_cast<const CharValue*>(entry.value);
    const uint64_t size = value->length * (bytes ? 1 : 2);
    std::string out = type == QV_ARG_FIXED_CHAR ? "f" : "v";
    out.append(static_cast<const char*>(value->chars), size);
    return out;
  }
  return "t" + std::to_string(type);
}

// The multiset of values; in the entry-exchange mode the entries themselves move, so the multiset of
// (type, value pointer) pairs is what must be kept.
std::vector<std::string> values_of(const ArgumentBlock* block, int first, bool bytes, bool entry_mode) {
  std::vector<std::string> out;
  for (int i = first; i < block->count; ++i) {
    const ArgumentEntry& entry = block->entries[i];
    if (entry_mode) {
      out.push_back(std::to_string(entry.type) + "@" +
                    std::to_string(reinterpret_cast<uintptr_t>(entry.value)));
    } else {
      out.push_back(value_of(entry, bytes));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::FuzzInput input(data, size);
  qvhost::ReferenceHost& host = qvfuzz::fuzz_host().host;
  const int routine = input.byte() % qv::kRoutineCount;
  const bool bytes = (routine % 2) == 1;  // the "#" routines count character lengths in bytes
  const bool randperk = routine >= 4;
  const int count = input.byte() % 10;
  const bool entry_mode = input.byte() < 32;
  const bool with_lock = input.flag();
  const bool with_pool = input.byte() < 230;
  const int calls = 1 + input.byte() % 3;

  Pool* pool = host.create_pool(u"fuzz call site");
  FuzzLock lock;
  CallContext context{with_pool ? pool : nullptr, with_lock ? &lock.lock : nullptr, nullptr};
  ADDITIONAL_FNCPAR_DATA site{};
  site.key_offset = input.byte();
  host.set_double(u"qvbug.RNGSEED", 1 + input.byte());

  std::vector<Argument> arguments(count);
  std::vector<unsigned char> block_memory(sizeof(ArgumentBlock) + sizeof(ArgumentEntry) * (count + 1));
  ArgumentBlock* block = reinterpret_cast<ArgumentBlock*>(block_memory.data());
  block->reb = &site;
  block->mode = entry_mode ? 'x' : 0;
  block->count = count;
  for (int i = 0; i < count; ++i) {
    Argument& argument = arguments[i];
    ArgumentEntry& entry = block->entries[i];
    static constexpr uint8_t kTypes[] = {0x01, 0x10, 0x20, 0x02, 0x08, 0x00, 0x04, 0x03, 0x06, 0x0a};
    const uint8_t selector = input.byte();
    entry.type = selector < 200 ? kTypes[selector % sizeof(kTypes)] : input.byte();
    const uint8_t type = entry.type & QV_ARG_TYPE_MASK;
    if (type == QV_ARG_FIXED_CHAR || type == QV_ARG_VARYING_CHAR) {
      CharValue& chars = argument.chars;
      const uint64_t length = input.byte() % 150;  // up to 300 bytes: both sides of the 200-byte buffer
      const uint64_t greatest = std::max<uint64_t>(length, input.byte() % 150) * (bytes ? 1 : 2);
      const uint64_t allocated = std::max<uint64_t>(length, 1);
      chars.length = length;
      chars.greatest_bytes = greatest;
      chars.allocated = allocated;
      chars.kind = input.byte() % 2;
      chars.pool = type == QV_ARG_VARYING_CHAR && input.byte() < 240 ? pool : nullptr;
      const uint64_t size = allocated * (bytes ? 1 : 2);
      chars.chars = pool->allocate(pool, size, QV_ZERO_FILL);
      if (chars.chars == nullptr) break;
      std::string fill = input.bytes(size);
      std::memcpy(chars.chars, fill.data(), fill.size());
      entry.value = &chars;
    } else {
      argument.number = i == 0 && randperk ? input.interesting_double() : input.value<double>();
      entry.value = input.byte() < 250 ? &argument.number : nullptr;
    }
  }
  host.faults().fail_allocation_at = input.byte() < 64 ? 1 + input.byte() % 6 : 0;

  const int first = randperk ? 1 : 0;
  const std::vector<std::string> before = values_of(block, first, bytes, entry_mode);
  double result = 0;
  for (int call = 0; call < calls; ++call) {
    const uint32_t status = qv::routine_table[routine](block, &result, &context);
    if (!allowed_status(status)) std::abort();
    if (values_of(block, first, bytes, entry_mode) != before) std::abort();
  }
  host.faults().fail_allocation_at = 0;
  host.erase(u"qvbug.RNGSEED");
  pool->destroy(pool);
  return 0;
}
