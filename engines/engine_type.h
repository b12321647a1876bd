// The module's parts of an engine made from its engine type (qvalea/engines/*.hpp): the state layout
// from the type's field list and check, and the untyped slots over its state.
#pragma once

#include <cstddef>

#include "engines/state_layout.h"
#include "qvalea/engines/layout.hpp"

namespace qv {

// The type's check of a state read back from outside, over the untyped state.
template <class Core>
const char* check_state_of(const void* state) {
  return Core::check(read_state<typename Core::state_type>(state));
}

// The layout of the engine type's state: its fields in order and its check (none when every value of
// every field is reachable).
template <class Core>
constexpr StateLayout layout_of() {
  StateLayout layout{};
  size_t i = 0;
  for (const qvalea::engines::state_field& field : Core::fields)
    layout.fields[i++] = StateField{field.name, field.offset, field.width, field.count};
  if constexpr (requires(const typename Core::state_type& s) { Core::check(s); })
    layout.check = check_state_of<Core>;
  return layout;
}

// The type's native draw over the untyped state.
template <class Core>
typename Core::word next_of(void* state) {
  return Core::next(*static_cast<typename Core::state_type*>(state));
}

// The type's integer seeding over the untyped state.
template <class Core>
void seed_state_of(void* state, uint64_t seed) {
  Core::seed(*static_cast<typename Core::state_type*>(state), seed);
}

}  // namespace qv
