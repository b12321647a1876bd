// What the fuzz targets that go through qvalea::Stream share.
#pragma once

#include <string>
#include <vector>

#include "qvalea/stream.hpp"

namespace qvfuzz {

// Every engine by its own name but the hardware engine, whose draws are not reproducible.
inline const std::vector<std::string>& seeded_engines() {
  static const std::vector<std::string> engines = [] {
    std::vector<std::string> names;
    for (const qvalea::MethodInfo& info : qvalea::methods())
      if (info.name == info.engine && !info.needs_hardware) names.push_back(info.name);
    return names;
  }();
  return engines;
}

}  // namespace qvfuzz
