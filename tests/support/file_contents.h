// What a file the test wrote to holds (a tmpfile() standing for a program's output), read from its
// start.
#pragma once

#include <cstdio>
#include <string>

namespace qvtest {

inline std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string bytes;
  for (int c; (c = std::fgetc(file)) != EOF;)
    bytes.push_back(static_cast<char>(c));
  return bytes;
}

}  // namespace qvtest
