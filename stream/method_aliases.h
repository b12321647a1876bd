// The method names and aliases that select_method understands, in the order they are tried, with the
// registration routine of the engine each selects.
#pragma once

#include <cstdint>

#include "engines/rng_method.h"

namespace qv {

struct MethodAlias {
  const char16_t* text;  // upper case, as users write it
  int32_t length;
  RegisterFn register_engine;
};

int32_t method_alias_count();
// The alias at index (0 <= index < method_alias_count()).
const MethodAlias& method_alias(int32_t index);

}  // namespace qv
