// An engine type's state by field: where each field lies in its state record, how wide and how many
// its elements are. The module's state layouts (the fields users read and give by name) and the typed
// engines' text form are made from these lists. Standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qvalea::engines {

struct state_field {
  const char* name;
  std::uint16_t offset;  // bytes from the start of the state
  std::uint8_t width;    // bytes of each element: 4 or 8
  std::uint16_t count;   // elements
};

}  // namespace qvalea::engines

// The field `member` of the record State.
#define QVALEA_STATE_FIELD(State, member)                                                         \
  ::qvalea::engines::state_field {                                                                \
#member, static_cast < std::uint16_t>(offsetof(State, member)),                               \
        static_cast < std::uint8_t>(sizeof(std::remove_all_extents_t <decltype(State::member)>)), \
        static_cast < std::uint16_t>                                                              \
            (sizeof(State::member) / sizeof(std::remove_all_extents_t <decltype(State::member)>)) \
  }
