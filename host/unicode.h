// Text helpers of the reference host: UTF-8 <-> UTF-16 and a simple case mapping for the BMP.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvhost {

// Decodes UTF-8; each byte that does not begin a well-formed sequence becomes U+FFFD.
std::u16string decode_utf8(std::string_view bytes);
// Encodes UTF-16; a lone surrogate becomes U+FFFD.
std::string encode_utf8(std::u16string_view text);

// Decodes UTF-8 into a bounded buffer, stopping before a character whose units do not fit (a
// surrogate pair is never split).
struct Transcoded {
  size_t bytes_read;
  size_t units_written;
  bool complete;  // the whole source was converted
};
Transcoded transcode_utf8(std::string_view source, char16_t* target, size_t target_units);

// Simple one-to-one case mappings: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic, Armenian,
// Latin Extended Additional, Roman numerals, circled and fullwidth Latin letters. Other units map to
// themselves.
char16_t upper_case(char16_t unit);
char16_t lower_case(char16_t unit);
// The same upper case over UTF-8 text, character by character; bytes that are not well-formed UTF-8
// are kept as they are. For names users type (methods, distributions, options) outside the module.
std::string upper_case(std::string_view utf8);

}  // namespace qvhost
