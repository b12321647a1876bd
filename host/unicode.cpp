// UTF-8 and UTF-16 conversions and the simple case mappings of the reference host.
#include "host/unicode.h"

#include <cstdint>

#include "host/reference_host.h"

namespace qvhost {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One decoded character and the bytes it took; an ill-formed sequence gives U+FFFD for one byte.
struct Decoded {
  char32_t code_point;
  size_t bytes;
};

// Needs at < s.size(), since the lead byte is read before any check. Every failure reports one
// byte, so a caller's loop always moves on and tries again at the very next byte.
Decoded decode_one(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[at + i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t need = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length. Anything below it is an overlong form.
  char32_t least = 0;
  // C0 and C1 could lead only overlong forms, and F5 and above only values past U+10FFFF, so these
  // leads are refused outright, as are stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07u, least = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  // at + need is the index of the last byte needed. With 3 bytes, at = 1 and need = 2, index 3 is
  // past the end, so the sequence is cut short.
  if (at + need >= s.size()) return {kReplacement, 1};
  for (size_t i = 1; i <= need; ++i) {
    const uint8_t next = byte(i);
    if ((next & 0xC0u) != 0x80u) return {kReplacement, 1};
    cp = (cp << 6) | (next & 0x3Fu);
  }
  // These pass the byte pattern checks and still are not characters: E0 80 80 decodes to 0, below
  // 0x800; ED A0 80 to the surrogate D800; F4 90 80 80 to 0x110000.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
  return {cp, need + 1};
}

size_t units_of(char32_t cp) {
  return cp >= 0x10000 ? 2 : 1;
}

// Writes as many units as units_of gives, so out must have room for them. U+1F600 less 0x10000 is
// 0xF600: its high bits 0x3D give D83D, its low ten bits 0x200 give DE00.
void put_units(char32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    out[0] = static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

bool in(char16_t u, char16_t first, char16_t last) {
  return u >= first && u <= last;
}
bool odd(char16_t u) {
  return (u & 1u) != 0;
}

}  // namespace

std::u16string decode_utf8(std::string_view bytes) {
  std::u16string out;
  // Enough for any input: a sequence never gives more units than it has bytes (four bytes give two
  // units, an ill-formed byte gives one).
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const Decoded d = decode_one(bytes, at);
    char16_t units[2];
    put_units(d.code_point, units);
    out.append(units, units_of(d.code_point));
    at += d.bytes;
  }
  return out;
}

std::string encode_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate counts as half of a pair only when a low one follows directly. The low unit
    // is then consumed here as well. Any other surrogate falls to the next branch and is replaced
    // alone, leaving its neighbour to be read normally.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// The counts always stand at a character boundary, so a caller can go on from bytes_read with a
// fresh buffer. With a null target nothing is written, and complete is true only for an empty
// source.
Transcoded transcode_utf8(std::string_view source, char16_t* target, size_t target_units) {
  Transcoded result{0, 0, true};
  // A leading run of ASCII, every byte its own unit (method names are), without decoding.
  if (target != nullptr) {
    // Bounding the run by both lengths lets the loop below index source and target with one
    // counter.
    const size_t run = source.size() < target_units ? source.size() : target_units;
    while (result.bytes_read < run && static_cast<unsigned char>(source[result.bytes_read]) < 0x80) {
      target[result.bytes_read] = static_cast<unsigned char>(source[result.bytes_read]);
      ++result.bytes_read;
    }
    result.units_written = result.bytes_read;
  }
  while (result.bytes_read < source.size()) {
    const Decoded d = decode_one(source, result.bytes_read);
    const size_t units = units_of(d.code_point);
    // Tested before writing, so a pair goes in whole or not at all: with one unit left, a
    // four-byte character needs two and stops the loop, its bytes not counted as read.
    if (target == nullptr || result.units_written + units > target_units) {
      result.complete = false;
      break;
    }
    put_units(d.code_point, target + result.units_written);
    result.units_written += units;
    result.bytes_read += d.bytes;
  }
  return result;
}

// The order of the tests matters: single exceptions stand before the ranges that contain them.
// U+0131, for instance, is odd and would otherwise become U+0130 through the first Latin
// Extended-A range.
char16_t upper_case(char16_t u) {
  if (u < 0x80) return in(u, u'a', u'z') ? static_cast<char16_t>(u - 32) : u;
  // Latin-1
  if (u == 0xB5) return 0x39C;
  // F7 is the division sign; subtracting 32 would turn it into D7, the multiplication sign.
  if (in(u, 0xE0, 0xFE) && u != 0xF7) return static_cast<char16_t>(u - 32);
  if (u == 0xFF) return 0x178;
  // Latin Extended-A
  if (u == 0x131) return u'I';
  if (u == 0x17F) return u'S';
  // Upper and lower case alternate here, but which parity is upper case changes between ranges:
  // even up to 0x137, odd from 0x139, even again from 0x14A, odd from 0x179. U+0138 and U+0149 lie
  // in the gaps and stay as they are.
  if (in(u, 0x100, 0x137) && odd(u)) return static_cast<char16_t>(u - 1);
  if (in(u, 0x139, 0x148) && !odd(u)) return static_cast<char16_t>(u - 1);
  if (in(u, 0x14A, 0x177) && odd(u)) return static_cast<char16_t>(u - 1);
  if (in(u, 0x179, 0x17E) && !odd(u)) return static_cast<char16_t>(u - 1);
  // Greek
  if (u == 0x3AC) return 0x386;
  if (in(u, 0x3AD, 0x3AF)) return static_cast<char16_t>(u - 37);
  // Final sigma shares its capital with U+03C3. It must come before the next range, where
  // subtracting 32 would give the unassigned U+03A2.
  if (u == 0x3C2) return 0x3A3;
  if (in(u, 0x3B1, 0x3CB)) return static_cast<char16_t>(u - 32);
  if (u == 0x3CC) return 0x38C;
  if (in(u, 0x3CD, 0x3CE)) return static_cast<char16_t>(u - 63);
  if (in(u, 0x3D8, 0x3EF) && odd(u)) return static_cast<char16_t>(u - 1);
  // Cyrillic
  if (in(u, 0x430, 0x44F)) return static_cast<char16_t>(u - 32);
  if (in(u, 0x450, 0x45F)) return static_cast<char16_t>(u - 80);
  // The gaps leave out the sign and combining marks from 0x482 and the range from 0x4C0, whose
  // parity is the other way round.
  if ((in(u, 0x460, 0x481) || in(u, 0x48A, 0x4BF) || in(u, 0x4D0, 0x52F)) && odd(u))
    return static_cast<char16_t>(u - 1);
  if (in(u, 0x4C1, 0x4CE) && !odd(u)) return static_cast<char16_t>(u - 1);
  if (u == 0x4CF) return 0x4C0;
  // Armenian
  if (in(u, 0x561, 0x586)) return static_cast<char16_t>(u - 48);
  // Latin Extended Additional
  if ((in(u, 0x1E00, 0x1E95) || in(u, 0x1EA0, 0x1EFF)) && odd(u)) return static_cast<char16_t>(u - 1);
  // Roman numerals, circled letters, fullwidth Latin
  if (in(u, 0x2170, 0x217F)) return static_cast<char16_t>(u - 16);
  if (in(u, 0x24D0, 0x24E9)) return static_cast<char16_t>(u - 26);
  if (in(u, 0xFF41, 0xFF5A)) return static_cast<char16_t>(u - 32);
  return u;
}

// Mirrors upper_case but does not undo it everywhere: U+017F becomes S, which comes back as s, and
// final sigma comes back as U+03C3.
char16_t lower_case(char16_t u) {
  if (u < 0x80) return in(u, u'A', u'Z') ? static_cast<char16_t>(u + 32) : u;
  if (in(u, 0xC0, 0xDE) && u != 0xD7) return static_cast<char16_t>(u + 32);
  if (u == 0x178) return 0xFF;
  // Must stand before the next range, which would turn this even unit into U+0131.
  if (u == 0x130) return u'i';
  if (in(u, 0x100, 0x137) && !odd(u)) return static_cast<char16_t>(u + 1);
  if (in(u, 0x139, 0x148) && odd(u)) return static_cast<char16_t>(u + 1);
  if (in(u, 0x14A, 0x177) && !odd(u)) return static_cast<char16_t>(u + 1);
  if (in(u, 0x179, 0x17E) && odd(u)) return static_cast<char16_t>(u + 1);
  if (u == 0x386) return 0x3AC;
  if (in(u, 0x388, 0x38A)) return static_cast<char16_t>(u + 37);
  if (u == 0x38C) return 0x3CC;
  if (in(u, 0x38E, 0x38F)) return static_cast<char16_t>(u + 63);
  // U+03A2 is unassigned; adding 32 would give final sigma.
  if (in(u, 0x391, 0x3AB) && u != 0x3A2) return static_cast<char16_t>(u + 32);
  if (in(u, 0x3D8, 0x3EF) && !odd(u)) return static_cast<char16_t>(u + 1);
  if (in(u, 0x400, 0x40F)) return static_cast<char16_t>(u + 80);
  if (in(u, 0x410, 0x42F)) return static_cast<char16_t>(u + 32);
  if ((in(u, 0x460, 0x481) || in(u, 0x48A, 0x4BF) || in(u, 0x4D0, 0x52F)) && !odd(u))
    return static_cast<char16_t>(u + 1);
  if (in(u, 0x4C1, 0x4CE) && odd(u)) return static_cast<char16_t>(u + 1);
  if (u == 0x4C0) return 0x4CF;
  if (in(u, 0x531, 0x556)) return static_cast<char16_t>(u + 48);
  // The units from 0x1E96 to 0x1E9F are not pairs by parity, so both mappings pass them through.
  if ((in(u, 0x1E00, 0x1E95) || in(u, 0x1EA0, 0x1EFF)) && !odd(u)) return static_cast<char16_t>(u + 1);
  if (in(u, 0x2160, 0x216F)) return static_cast<char16_t>(u + 16);
  if (in(u, 0x24B6, 0x24CF)) return static_cast<char16_t>(u + 26);
  if (in(u, 0xFF21, 0xFF3A)) return static_cast<char16_t>(u + 32);
  return u;
}

std::u16string utf16(std::string_view utf8_text) {
  return decode_utf8(utf8_text);
}
std::string utf8(std::u16string_view utf16_text) {
  return encode_utf8(utf16_text);
}

std::string upper_case(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const Decoded d = decode_one(utf8, at);
    // decode_one gives U+FFFD both for an error and for a real U+FFFD in the text; comparing the
    // bytes with its encoding EF BF BD tells them apart.
    const bool well_formed = d.code_point != kReplacement || utf8.substr(at, d.bytes) == "\xEF\xBF\xBD";
    // The unit mapping takes a single UTF-16 unit, so characters beyond the BMP take the copying
    // branch along with ill-formed bytes.
    if (well_formed && d.code_point < 0x10000) {
      out += encode_utf8(std::u16string(1, upper_case(static_cast<char16_t>(d.code_point))));
    } else {
      out.append(utf8.substr(at, d.bytes));  // kept byte for byte
    }
    at += d.bytes;
  }
  return out;
}

}  // namespace qvhost
