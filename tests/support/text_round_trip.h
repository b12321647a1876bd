// A stream written with << and read back with >> into a stream of another method.
#pragma once

#include <optional>
#include <sstream>

#include "qvalea/stream.hpp"

// The stream read back, or nothing when reading set failbit.
inline std::optional<qvalea::Stream> read_back_as_text(const qvalea::Stream& stream,
                                                       const char* into_method) {
  std::stringstream text;
  text << stream;
  qvalea::Stream read(into_method, 1);
  text >> read;
  if (text.fail()) return std::nullopt;
  return read;
}
