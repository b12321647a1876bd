// The engines whose streams repeat, each by its own name from the method list (aliases and the
// hardware engine left out: the hardware words never repeat and it has no state to save).
#pragma once

#include <string>
#include <vector>

#include "qvalea/stream.hpp"

namespace qvtest {

inline std::vector<std::string> reproducible_engines() {
  std::vector<std::string> names;
  for (const qvalea::MethodInfo& info : qvalea::methods())
    if (info.name == info.engine && !info.needs_hardware) names.push_back(info.name);
  return names;
}

}  // namespace qvtest
