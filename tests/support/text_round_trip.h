// A stream or engine written with << and read back with >> into another, on a narrow or a wide
// character stream.
#pragma once

#include <sstream>

namespace qvtest {

// Reads into `into` what << writes of `written`; false where the read set failbit.
template <class CharT = char, class T>
bool read_back_as_text(const T& written, T& into) {
  std::basic_stringstream<CharT> text;
  text << written;
  text >> into;
  return !text.fail();
}

}  // namespace qvtest
