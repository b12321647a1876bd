// Builds a host argument block for RANDPERM / RANDPERK calls, as a host kernel would: numeric, fixed-length
// and varying-length character values (ASCII texts, stored as UTF-16 or bytes), the call site's
// ADDITIONAL_FNCPAR_DATA and the values' own pool, and reads the values back after a call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "abi/qvalea_abi.h"
#include "host/reference_host.h"

namespace qvhost {

enum class Unit { wide, bytes };

class Arguments {
 public:
  explicit Arguments(ReferenceHost& host, Unit unit = Unit::wide)
      : unit_(unit), value_pool_(host.create_pool(u"test values")) {}
  ~Arguments() {
    if (value_pool_ != nullptr) value_pool_->destroy(value_pool_);
  }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  int32_t unit_bytes() const { return unit_ == Unit::wide ? 2 : 1; }

  void add_number(double value, uint8_t type = QV_ARG_NUMERIC) {
    numbers_.push_back(value);
    add_entry(type, &numbers_.back());
  }

  // A fixed-length value of exactly these characters.
  void add_fixed(std::string_view text, int32_t kind = 1) {
    fixed_chars_.emplace_back(encode(text));
    CharValue& value = new_char_value();
    value.greatest_bytes = fixed_chars_.back().size();
    value.length = text.size();
    value.chars = fixed_chars_.back().data();
    value.allocated = text.size();
    value.kind = kind;
    add_entry(QV_ARG_FIXED_CHAR, &value);
  }

  // A varying-length value whose characters live in a block of the value pool, with room for
  // room_chars characters when that is more than the text (an empty text without room has no block).
  void add_varying(std::string_view text, uint64_t greatest_chars, int32_t kind = 1,
                   uint64_t room_chars = 0) {
    CharValue& value = new_char_value();
    value.greatest_bytes = greatest_chars * unit_bytes();
    value.length = text.size();
    value.pool = value_pool_;
    value.allocated = std::max<uint64_t>(text.size(), room_chars);
    value.kind = kind;
    if (value.allocated > 0) {
      const std::vector<unsigned char> bytes = encode(text);
      value.chars = value_pool_->allocate(value_pool_, value.allocated * unit_bytes(), QV_ZERO_FILL);
      if (!bytes.empty()) std::memcpy(value.chars, bytes.data(), bytes.size());
    }
    add_entry(QV_ARG_VARYING_CHAR, &value);
  }

  // The block as the host passes it; built once, so that what the module stores in it stays.
  ArgumentBlock* block() {
    if (raw_.empty()) {
      raw_.assign((40 + 16 * std::max<size_t>(entries_.size(), 1) + 7) / 8, 0);
      ArgumentBlock* arguments = reinterpret_cast<ArgumentBlock*>(raw_.data());
      arguments->reb = &site_;
      arguments->count = static_cast<int32_t>(entries_.size());
      std::copy(entries_.begin(), entries_.end(), arguments->entries);
    }
    return reinterpret_cast<ArgumentBlock*>(raw_.data());
  }
  ADDITIONAL_FNCPAR_DATA& site() { return site_; }
  Pool* value_pool() const { return value_pool_; }
  int32_t count() const { return static_cast<int32_t>(entries_.size()); }

  ArgumentEntry& entry(int32_t position) { return block()->entries[position - 1]; }
  CharValue& char_value(int32_t position) { return *static_cast<CharValue*>(entry(position).value); }
  double number(int32_t position) { return *static_cast<double*>(entry(position).value); }
  bool marked(int32_t position) { return entry(position).mark != 0; }
  std::vector<int32_t> marks() {
    std::vector<int32_t> positions;
    for (int32_t p = 1; p <= count(); ++p)
      if (marked(p)) positions.push_back(p);
    return positions;
  }
  void clear_marks() {
    for (int32_t p = 1; p <= count(); ++p)
      entry(p).mark = 0;
  }

  // The text of a character value, decoded from its current length (no further than its allocated
  // length, for a value whose descriptor says more than its block holds).
  std::string text(int32_t position) {
    const CharValue& value = char_value(position);
    std::string out;
    const auto* bytes = static_cast<const unsigned char*>(value.chars);
    const uint64_t readable = value.length < value.allocated ? value.length : value.allocated;
    for (uint64_t i = 0; i < readable; ++i)
      out.push_back(static_cast<char>(bytes[i * unit_bytes()]));
    return out;
  }
  std::vector<std::string> texts(int32_t from = 1) {
    std::vector<std::string> out;
    for (int32_t p = from; p <= count(); ++p)
      out.push_back(text(p));
    return out;
  }
  std::vector<double> numbers(int32_t from = 1) {
    std::vector<double> out;
    for (int32_t p = from; p <= count(); ++p)
      out.push_back(number(p));
    return out;
  }

 private:
  std::vector<unsigned char> encode(std::string_view text) const {
    std::vector<unsigned char> bytes;
    for (char c : text) {
      bytes.push_back(static_cast<unsigned char>(c));
      if (unit_ == Unit::wide) bytes.push_back(0);
    }
    return bytes;
  }
  CharValue& new_char_value() {
    char_values_.emplace_back();
    return char_values_.back();
  }
  void add_entry(uint8_t type, void* value) {
    ArgumentEntry entry{};
    entry.type = type;
    entry.value = value;
    entries_.push_back(entry);
  }

  Unit unit_;
  Pool* value_pool_;
  ADDITIONAL_FNCPAR_DATA site_{};
  std::deque<double> numbers_;
  std::deque<CharValue> char_values_;
  std::deque<std::vector<unsigned char>> fixed_chars_;
  std::vector<ArgumentEntry> entries_;
  std::vector<uint64_t> raw_;
};

template <class T>
std::vector<T> sorted(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values;
}

}  // namespace qvhost
