// Argument blocks of any shape handed to each of the eight routines, up to three blocks on one call
// context, each called up to three times: every call returns one of the routines' statuses, no block is
// freed that the module does not own, and the arguments always hold the same multiset of values as
// before (the address sanitizer watches every byte the exchanges touch). Character values take every
// relation of current, allocated and greatest length in both units, and may share or overlap blocks or
// descriptors; values that share characters change each other, so only their safety is checked.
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
  uint64_t real_units = 0;  // the size of the block behind chars, in the routine's unit
};

bool allowed_status(uint32_t status) {
  return status == 0 || status == QV_ROUTINE_REJECTED || status == QV_ROUTINE_NO_MEMORY ||
         status == QV_ROUTINE_NOT_DONE;
}

// What an argument holds, as text: its type class and its value (characters up to the current length,
// within the block the descriptor says it holds).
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
    const uint64_t size = std::min(value->length, value->allocated) * (bytes ? 1 : 2);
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

// One argument block with the values it points at.
struct Block {
  std::vector<Argument> arguments;
  std::vector<unsigned char> memory;
  bool shared = false;  // some values share characters or descriptors
  ArgumentBlock* get() { return reinterpret_cast<ArgumentBlock*>(memory.data()); }
};

// A greatest length (bytes) in one of the relations that matter to a current length of `length` units:
// room to spare, exactly the bytes, the length counted as bytes (half the room of a wide value), one byte
// short, or anything.
uint64_t greatest_for(qvfuzz::FuzzInput& input, uint64_t length, uint64_t unit) {
  switch (input.byte() % 5) {
    case 0:
      return length * unit + input.byte();
    case 1:
      return length * unit;
    case 2:
      return length;
    case 3:
      return length * unit > 0 ? length * unit - 1 : 0;
    default:
      return input.byte() % 150 * unit;
  }
}

// An allocated length (units): the current length, more, or (a descriptor that contradicts itself) less.
uint64_t allocated_for(qvfuzz::FuzzInput& input, uint64_t length) {
  switch (input.byte() % 4) {
    case 0:
      return length + input.byte() % 40;
    case 1:
      return length > 0 ? length - 1 : 0;
    default:
      return length;
  }
}

// Now and then a block is one long list, past the 16384 values from which the shuffles copy the values
// into a block of their own and prefetch: its first arguments are built as any others, the rest are
// distinct numbers (or, for the character routines, the same short values over and over).
constexpr int kFuzzedArguments = 10;
constexpr int kLongList = 16385;

int argument_count(qvfuzz::FuzzInput& input) {
  const uint8_t shape = input.byte();
  if (shape < 248) return shape % kFuzzedArguments;
  return kLongList + input.value<uint16_t>() % kLongList;
}

// A long list's filler: a number, or a character value sharing the block of the first character value.
void fill_long_list_entry(ArgumentEntry& entry, Argument& argument, int i, const std::vector<int>& characters,
                          std::vector<Argument>& arguments, const ArgumentEntry* entries) {
  if (characters.empty()) {
    entry.type = QV_ARG_NUMERIC;
    argument.number = static_cast<double>(i);
    entry.value = &argument.number;
    return;
  }
  entry.type = entries[characters.front()].type;
  entry.value = &arguments[characters.front()].chars;
}

void build_block(qvfuzz::FuzzInput& input, Block& block, Pool* pool, ADDITIONAL_FNCPAR_DATA* site, bool bytes,
                 bool randperk, bool entry_mode) {
  const int count = argument_count(input);
  const uint64_t unit = bytes ? 1 : 2;
  block.arguments.resize(count);
  block.memory.assign(sizeof(ArgumentBlock) + sizeof(ArgumentEntry) * (count + 1), 0);
  ArgumentBlock* arguments = block.get();
  arguments->reb = site;
  arguments->mode = entry_mode ? 'x' : 0;
  arguments->count = count;
  std::vector<int> characters;  // positions of character values built so far
  for (int i = 0; i < count; ++i) {
    Argument& argument = block.arguments[i];
    ArgumentEntry& entry = arguments->entries[i];
    if (i >= kFuzzedArguments) {
      fill_long_list_entry(entry, argument, i, characters, block.arguments, arguments->entries);
      block.shared = block.shared || !characters.empty();
      continue;
    }
    static constexpr uint8_t kTypes[] = {0x01, 0x10, 0x20, 0x02, 0x08, 0x00, 0x04, 0x03, 0x06, 0x0a};
    const uint8_t selector = input.byte();
    entry.type = selector < 200 ? kTypes[selector % sizeof(kTypes)] : input.byte();
    const uint8_t type = entry.type & QV_ARG_TYPE_MASK;
    if (type == QV_ARG_FIXED_CHAR || type == QV_ARG_VARYING_CHAR) {
      const uint8_t sharing = characters.empty() ? 255 : input.byte();
      if (sharing < 12) {  // the descriptor of an earlier value, as the kind of value it describes
        const int owner = characters[sharing % characters.size()];
        entry.value = &block.arguments[owner].chars;
        // A fixed-length value's block is the host's promise of its length: a varying value's descriptor
        // presented as fixed could promise more characters than its block holds, which no module can see.
        entry.type = (entry.type & ~QV_ARG_TYPE_MASK) | (arguments->entries[owner].type & QV_ARG_TYPE_MASK);
        block.shared = true;
        continue;
      }
      CharValue& chars = argument.chars;
      const uint64_t length = input.byte() % 150;  // up to 300 bytes: both sides of the 200-byte buffer
      const bool varying = type == QV_ARG_VARYING_CHAR;
      chars.length = length;
      chars.greatest_bytes = greatest_for(input, length, unit);
      // A fixed value's block holds its length (and its greatest length); a varying value's block is
      // what its descriptor says is allocated, which may contradict the length.
      chars.allocated = varying ? allocated_for(input, length) : length;
      chars.kind = input.byte() % 2;
      chars.pool = varying && input.byte() < 240 ? pool : nullptr;
      entry.value = &chars;
      const uint64_t greatest_units = (chars.greatest_bytes + unit - 1) / unit;
      argument.real_units = varying ? chars.allocated : std::max(length, greatest_units);
      if (sharing < 40) {  // characters at or inside an earlier value's block
        const Argument& owner = block.arguments[characters[sharing % characters.size()]];
        const uint64_t offset = owner.real_units > 0 ? input.byte() % owner.real_units : 0;
        const uint64_t room = owner.real_units - offset;
        chars.chars = static_cast<unsigned char*>(owner.chars.chars) + offset * unit;
        chars.allocated = std::min(chars.allocated, room);
        if (!varying) {
          chars.length = std::min(chars.length, room);
          chars.allocated = chars.length;
          chars.greatest_bytes = std::min(chars.greatest_bytes, room * unit);
        }
        argument.real_units = room;
        block.shared = true;
      } else {
        const uint64_t size = std::max<uint64_t>(argument.real_units, 1) * unit;
        chars.chars = pool->allocate(pool, size, QV_ZERO_FILL);
        if (chars.chars == nullptr) std::abort();
        std::string fill = input.bytes(size);
        std::memcpy(chars.chars, fill.data(), fill.size());
      }
      characters.push_back(i);
    } else {
      argument.number = i == 0 && randperk ? input.interesting_double() : input.value<double>();
      entry.value = input.byte() < 250 ? &argument.number : nullptr;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::FuzzInput input(data, size);
  qvhost::ReferenceHost& host = qvfuzz::fuzz_host().host;
  const int routine = input.byte() % qv::kRoutineCount;
  const bool bytes = (routine % 2) == 1;  // the "#" routines count character lengths in bytes
  const bool randperk = routine >= 4;
  const bool entry_mode = input.byte() < 32;
  const bool with_lock = input.flag();
  const bool with_pool = input.byte() < 230;
  const int calls = 1 + input.byte() % 3;
  const int block_count = 1 + input.byte() % 3;

  Pool* pool = host.create_pool(u"fuzz call site");
  FuzzLock lock;
  CallContext context{with_pool ? pool : nullptr, with_lock ? &lock.lock : nullptr, nullptr};
  ADDITIONAL_FNCPAR_DATA site{};
  site.key_offset = input.byte();
  host.set_double(u"qvbug.RNGSEED", 1 + input.byte());

  std::vector<Block> blocks(block_count);
  for (Block& block : blocks)
    build_block(input, block, pool, &site, bytes, randperk, entry_mode);
  host.faults().fail_allocation_at = input.byte() < 64 ? 1 + input.byte() % 6 : 0;

  const int first = randperk ? 1 : 0;
  std::vector<std::vector<std::string>> before;
  for (Block& block : blocks)
    before.push_back(block.shared ? std::vector<std::string>{}
                                  : values_of(block.get(), first, bytes, entry_mode));
  const int64_t violations = host.contract_violations();
  double result = 0;
  for (int call = 0; call < calls; ++call) {
    for (size_t b = 0; b < blocks.size(); ++b) {
      const uint32_t status = qv::routine_table[routine](blocks[b].get(), &result, &context);
      if (!allowed_status(status)) std::abort();
      if (!blocks[b].shared && values_of(blocks[b].get(), first, bytes, entry_mode) != before[b])
        std::abort();
      if (host.contract_violations() != violations) std::abort();  // a free of a block it does not own
    }
  }
  host.faults().fail_allocation_at = 0;
  host.erase(u"qvbug.RNGSEED");
  pool->destroy(pool);
  return 0;
}
