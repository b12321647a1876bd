// An engine's state by field: where each field lies in the state area, how wide and how many its
// elements are, and the check that a state is one the engine's own steps (seeding, keys, draws, skips)
// can reach. A state read back from outside (a saved stream, fields given by name) is used only after
// that check, so an index is in range and no engine is left on a state it never leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qv {

struct StateField {
  const char* name;  // null ends the list
  uint16_t offset;   // bytes from the start of the state
  uint8_t width;     // bytes of each element: 4 or 8
  uint16_t count;    // elements
};

// Null when the state is one the engine reaches; otherwise why it is not, naming the field.
using StateCheckFn = const char* (*)(const void* state);

inline constexpr int kMaxStateFields = 4;

struct StateLayout {
  StateField fields[kMaxStateFields];
  StateCheckFn check;  // null: every value of every field is reachable
};

// The field `member` of the record State: its offset, element width and element count.
#define QV_STATE_FIELD(State, member)                                                             \
  ::qv::StateField {                                                                              \
#member, static_cast < uint16_t>(offsetof(State, member)),                                    \
        static_cast < uint8_t>(sizeof(std::remove_all_extents_t <decltype(State::member)>)),      \
        static_cast < uint16_t>                                                                   \
            (sizeof(State::member) / sizeof(std::remove_all_extents_t <decltype(State::member)>)) \
  }

// The bytes of the state that the layout's fields cover: the state without its padding.
constexpr size_t layout_end(const StateLayout& layout) {
  size_t end = 0;
  for (const StateField& field : layout.fields) {
    if (field.name == nullptr) break;
    const size_t field_end = field.offset + size_t{field.width} * field.count;
    if (field_end > end) end = field_end;
  }
  return end;
}

// True when none of words is non-zero.
template <class Word>
bool all_zero(const Word* words, size_t count) {
  for (size_t k = 0; k < count; ++k)
    if (words[k] != 0) return false;
  return true;
}

// The state area seen as a record (copied, so any alignment of the bytes will do).
template <class State>
State read_state(const void* state) {
  State s;
  std::memcpy(&s, state, sizeof s);
  return s;
}

}  // namespace qv
