// A call site for driving the permutation routines directly: a reference host installed as the
// module's host, a call context, and argument blocks of numeric or character values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"
#include "perm/perm.h"
#include "support/hosted_test.h"

namespace qvtest {

// One argument block with its values; character values live in blocks of a pool, as a host keeps them.
class Arguments {
 public:
  Arguments() = default;
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  void add_number(double value) {
    numbers_.push_back(std::make_unique<double>(value));
    add_entry(QV_ARG_NUMERIC, numbers_.back().get());
  }
  // A character value of `text` (one unit per character, UTF-16 unless bytes) with room for greatest.
  void add_chars(Pool* pool, uint8_t type, const std::string& text, uint64_t greatest_units, bool bytes) {
    auto value = std::make_unique<CharValue>();
    const uint64_t unit = bytes ? 1 : 2;
    value->length = text.size();
    value->allocated = std::max<uint64_t>(text.size(), 1);
    value->greatest_bytes = greatest_units * unit;
    value->pool = type == QV_ARG_VARYING_CHAR ? pool : nullptr;
    value->chars = pool->allocate(pool, value->allocated * unit, QV_ZERO_FILL);
    for (size_t i = 0; i < text.size(); ++i) {
      if (bytes) {
        static_cast<char*>(value->chars)[i] = text[i];
      } else {
        static_cast<char16_t*>(value->chars)[i] = static_cast<unsigned char>(text[i]);
      }
    }
    add_entry(type, value.get());
    chars_.push_back(std::move(value));
  }

  ArgumentBlock* block(ADDITIONAL_FNCPAR_DATA* site) {
    memory_.assign(sizeof(ArgumentBlock) + sizeof(ArgumentEntry) * entries_.size(), 0);
    ArgumentBlock* block = reinterpret_cast<ArgumentBlock*>(memory_.data());
    block->reb = site;
    block->count = static_cast<int32_t>(entries_.size());
    std::copy(entries_.begin(), entries_.end(), block->entries);
    return block;
  }

  // The values now held, sorted: what must stay the same as a multiset.
  static std::vector<std::string> values(const ArgumentBlock* block, bool bytes) {
    std::vector<std::string> out;
    for (int i = 0; i < block->count; ++i) {
      const ArgumentEntry& entry = block->entries[i];
      if ((entry.type & QV_ARG_TYPE_MASK) == QV_ARG_NUMERIC) {
        out.emplace_back(static_cast<const char*>(entry.value), sizeof(double));
      } else {
        const CharValue* value = static_cast<const CharValue*>(entry.value);
        out.emplace_back(static_cast<const char*>(value->chars), value->length * (bytes ? 1 : 2));
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  void add_entry(uint8_t type, void* value) {
    ArgumentEntry entry{};
    entry.type = type;
    entry.value = value;
    entries_.push_back(entry);
  }

  std::vector<std::unique_ptr<double>> numbers_;
  std::vector<std::unique_ptr<CharValue>> chars_;
  std::vector<ArgumentEntry> entries_;
  std::vector<unsigned char> memory_;
};

class RoutineTest : public HostedTest {
 protected:
  static RoutineEntry routine(const char16_t* name) {
    for (int i = 0; i < qv::kRoutineCount; ++i) {
      if (std::u16string_view(qv::registration_table[i].name) == name) return qv::routine_table[i];
    }
    return nullptr;
  }
};

}  // namespace qvtest
