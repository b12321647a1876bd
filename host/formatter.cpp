// The reference host's formatter: the printf-like directives of the host's message texts over UTF-16.
#include "host/formatter.h"

#include <cstdint>
#include <cstdio>

#include "host/unicode.h"

namespace qvhost {
namespace {

// Field widths and precisions beyond this are clamped while parsing: the output limit cuts any
// padding long before, and the numbers cannot overflow.
constexpr size_t kFieldLimit = size_t{1} << 24;
// Precision handed to the C library for floating conversions.
constexpr int kFloatPrecisionLimit = 120;

// A single 'l' is not a modifier: it is read as an unknown conversion, so "%ld" comes out as it
// stands and takes no argument.
enum class LengthModifier { none, short8, long64 };

// One conversion directive, from '%' to its conversion character.
struct Directive {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  // While this is set, width stays 0 until read_star_fields fetches it from the arguments.
  bool width_from_argument = false;
  size_t width = 0;
  // Kept apart from the value because a precision of 0 differs from none: "%.0f" prints no
  // decimals, "%f" prints six.
  bool has_precision = false;
  bool precision_from_argument = false;
  size_t precision = 0;
  LengthModifier length = LengthModifier::none;
  char16_t conversion = 0;
  size_t end = 0;      // index just after the directive
  bool known = false;  // a conversion this formatter performs
};

bool is_digit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Clamping after each digit keeps value * 10 + 9 within even a 32-bit size_t. Without digits the
// result is 0, so "%.f" means precision 0.
size_t parse_number(std::u16string_view f, size_t& at) {
  size_t value = 0;
  while (at < f.size() && is_digit(f[at])) {
    value = value * 10 + static_cast<size_t>(f[at] - u'0');
    if (value > kFieldLimit) value = kFieldLimit;
    ++at;
  }
  return value;
}

// A width or a precision: '*' takes it from the argument list, digits give it in place.
void parse_field(std::u16string_view f, size_t& at, bool& from_argument, size_t& value) {
  if (at < f.size() && f[at] == u'*') {
    from_argument = true;
    ++at;
  } else {
    value = parse_number(f, at);
  }
}

// Decides which directives consume arguments. A pair refused here, such as "%hd", is copied to the
// output as text and leaves the argument list untouched.
bool known_conversion(LengthModifier length, char16_t c) {
  switch (length) {
    case LengthModifier::none:
      return c == u's' || c == u'S' || c == u'i' || c == u'd' || c == u'u' || c == u'x' || c == u'X' ||
             c == u'g' || c == u'G' || c == u'e' || c == u'E' || c == u'f' || c == u'F' || c == u'%';
    case LengthModifier::short8:
      return c == u's';
    case LengthModifier::long64:
      return c == u'i' || c == u'd' || c == u'u' || c == u'x' || c == u'X';
  }
  return false;
}

// Parses the directive that starts with the '%' at index at.
Directive parse_directive(std::u16string_view f, size_t at) {
  // For "%-8.3lld" this yields left, width 8, precision 3, long64 and conversion 'd', with end
  // just after the 'd'.
  Directive directive;
  size_t i = at + 1;
  // Flags may come in any order and repeat. A '0' here is always a flag, so the width starts at
  // the first digit from 1 to 9: "%05d" is zero padding with width 5.
  for (; i < f.size(); ++i) {
    const char16_t c = f[i];
    if (c == u'-') {
      directive.left = true;
    } else if (c == u'0') {
      directive.zero = true;
    } else if (c == u'+') {
      directive.plus = true;
    } else if (c == u' ') {
      directive.space = true;
    } else if (c == u'#') {
      directive.alternate = true;
    } else {
      break;
    }
  }
  parse_field(f, i, directive.width_from_argument, directive.width);
  if (i < f.size() && f[i] == u'.') {
    directive.has_precision = true;
    ++i;
    parse_field(f, i, directive.precision_from_argument, directive.precision);
  }
  if (i < f.size() && f[i] == u'h') {
    directive.length = LengthModifier::short8;
    ++i;
  } else if (i + 1 < f.size() && f[i] == u'l' && f[i + 1] == u'l') {
    directive.length = LengthModifier::long64;
    i += 2;
  }
  // The format ended before a conversion character. known stays false and end covers the rest, so
  // the caller prints the unfinished tail unchanged.
  if (i >= f.size()) {
    directive.end = f.size();
    return directive;
  }
  directive.conversion = f[i];
  directive.end = i + 1;
  directive.known = known_conversion(directive.length, directive.conversion);
  return directive;
}

// Meaningful only for known directives other than '%': the default branch would report "%%" as
// floating, so callers deal with '%' first.
ArgumentKind kind_of(const Directive& directive) {
  switch (directive.conversion) {
    case u's':
      return directive.length == LengthModifier::short8 ? ArgumentKind::text8 : ArgumentKind::text16;
    case u'S':
      return ArgumentKind::text16;
    case u'i':
    case u'd':
    case u'u':
    case u'x':
    case u'X':
      return directive.length == LengthModifier::long64 ? ArgumentKind::int64 : ArgumentKind::int32;
    default:
      return ArgumentKind::floating;
  }
}

// Output bounded by a limit; what does not fit is dropped and remembered.
class Output {
 public:
  explicit Output(size_t limit) : limit_(limit) {}

  void put(char16_t c) {
    if (text_.size() < limit_) {
      text_.push_back(c);
    } else {
      truncated_ = true;
    }
  }
  void repeat(char16_t c, size_t count) {
    // Cannot wrap below zero, because no method lets text_ grow past limit_.
    const size_t room = limit_ - text_.size();
    // Cutting the count before the append means a huge width costs no more memory than the limit
    // allows.
    if (count > room) {
      truncated_ = true;
      count = room;
    }
    text_.append(count, c);
  }
  void append(std::u16string_view s) {
    const size_t room = limit_ - text_.size();
    if (s.size() > room) {
      truncated_ = true;
      s = s.substr(0, room);
    }
    text_.append(s);
  }
  void append_ascii(std::string_view s) {
    // Going through unsigned char keeps a byte above 127 from being sign-extended into a 0xFFxx
    // unit.
    for (char c : s)
      put(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  bool truncated() const { return truncated_; }

  std::u16string finish() {
    // A cut right after a high surrogate would leave half a pair.
    if (truncated_ && !text_.empty() && text_.back() >= 0xD800 && text_.back() <= 0xDBFF) text_.pop_back();
    // Moves the text out, so this is the last call on an Output.
    return std::move(text_);
  }

 private:
  size_t limit_;
  std::u16string text_;
  bool truncated_ = false;
};

// Pads a field: sign or prefix, then zeros when zero-padding, then the body.
void emit_field(Output& out, const Directive& directive, std::string_view prefix, std::u16string_view body,
                bool zero_pad) {
  // The prefix counts towards the width. For -42 in width 6, used is 3 and padding is 3, giving
  // "-42   " left-aligned, "-00042" zero-padded and "   -42" otherwise.
  const size_t used = prefix.size() + body.size();
  const size_t padding = directive.width > used ? directive.width - used : 0;
  if (directive.left) {
    out.append_ascii(prefix);
    out.append(body);
    out.repeat(u' ', padding);
  } else if (zero_pad) {
    out.append_ascii(prefix);
    out.repeat(u'0', padding);
    out.append(body);
  } else {
    out.repeat(u' ', padding);
    out.append_ascii(prefix);
    out.append(body);
  }
}

// Takes sign and magnitude separately, so one routine serves signed and unsigned values up to the
// full 64 bits.
void emit_integer(Output& out, const Directive& directive, bool negative, uint64_t magnitude) {
  const bool hex = directive.conversion == u'x' || directive.conversion == u'X';
  const char* digits_of = directive.conversion == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  const unsigned base = hex ? 16 : 10;
  char reversed[32];
  size_t count = 0;
  // Produces digits from the lowest up, at most 20 of them in decimal. Zero produces none and
  // relies on the precision below for its "0".
  for (uint64_t v = magnitude; v != 0; v /= base)
    reversed[count++] = digits_of[v % base];
  // The default of 1 prints zero as "0", while an explicit precision of 0 prints it as an empty
  // body. With precision 5, 42 becomes "00042".
  const size_t precision = directive.has_precision ? directive.precision : 1;
  std::u16string body;
  if (precision > count) body.assign(precision - count, u'0');
  while (count > 0)
    body.push_back(static_cast<char16_t>(reversed[--count]));
  std::string prefix;
  const bool is_signed = directive.conversion == u'i' || directive.conversion == u'd';
  // A minus sign wins over the plus flag, and plus wins over space; unsigned and hexadecimal
  // conversions ignore both flags.
  if (negative) {
    prefix = "-";
  } else if (is_signed && directive.plus) {
    prefix = "+";
  } else if (is_signed && directive.space) {
    prefix = " ";
  }
  // Being part of the prefix, "0x" stays ahead of the zero padding: "%#06x" with 255 gives
  // "0x00ff". Zero gets no such prefix.
  if (hex && directive.alternate && magnitude != 0) prefix += directive.conversion == u'X' ? "0X" : "0x";
  // Left alignment or an explicit precision switches zero padding off.
  emit_field(out, directive, prefix, body, directive.zero && !directive.left && !directive.has_precision);
}

// Rebuilds a small C format and lets snprintf make the digits. Width, left alignment and zero
// padding are left out of it because emit_field applies them, which avoids padding twice.
void emit_floating(Output& out, const Directive& directive, double value) {
  char c_format[16];
  size_t n = 0;
  c_format[n++] = '%';
  if (directive.plus) c_format[n++] = '+';
  if (directive.space) c_format[n++] = ' ';
  if (directive.alternate) c_format[n++] = '#';
  c_format[n++] = '.';
  c_format[n++] = '*';
  c_format[n++] = static_cast<char>(directive.conversion);
  c_format[n] = '\0';
  int precision = 6;
  if (directive.has_precision) {
    precision = directive.precision > static_cast<size_t>(kFloatPrecisionLimit)
                    ? kFloatPrecisionLimit
                    : static_cast<int>(directive.precision);
  }
  // The largest double has 309 digits before the point; with 120 decimals, the point and a sign
  // that makes 431 characters, so the buffer holds any result.
  char text[512];
  const int written = std::snprintf(text, sizeof text, c_format, precision, value);
  if (written < 0) return;
  const size_t length =
      static_cast<size_t>(written) < sizeof text ? static_cast<size_t>(written) : sizeof text - 1;
  std::string_view all(text, length);
  std::string_view prefix;
  // The sign is split off so that zero padding goes between it and the digits.
  if (!all.empty() && (all[0] == '-' || all[0] == '+' || all[0] == ' ')) {
    prefix = all.substr(0, 1);
    all.remove_prefix(1);
  }
  std::u16string body(all.begin(), all.end());
  // Infinity minus itself is NaN, as is NaN minus itself, so the comparison fails for both and
  // they are padded with spaces, never zeros.
  const bool finite = value - value == 0.0;
  emit_field(out, directive, prefix, body, directive.zero && !directive.left && finite);
}

void emit_text(Output& out, const Directive& directive, std::u16string_view text) {
  if (directive.has_precision && text.size() > directive.precision)
    text = text.substr(0, directive.precision);
  // The zero flag has no effect on text; padding is always spaces.
  emit_field(out, directive, {}, text, false);
}

// The units of a string argument that a conversion reads: up to the terminator, and with a precision
// no more than the precision.
template <class Char>
size_t argument_length(const Char* p, const Directive& directive) {
  size_t n = 0;
  // The precision is tested before p[n] is read, so text without a terminator is allowed when the
  // precision does not exceed its length.
  while ((!directive.has_precision || n < directive.precision) && p[n] != 0)
    ++n;
  return n;
}

std::u16string_view wide_argument(const char16_t* p, const Directive& directive) {
  if (p == nullptr) return u"(null)";
  // A view into the caller's text, not a copy, so it must be used while that text is alive.
  return {p, argument_length(p, directive)};
}

std::u16string narrow_argument(const char* p, const Directive& directive) {
  if (p == nullptr) return u"(null)";
  // Here the precision first counts bytes, before decoding; emit_text then applies it again to
  // UTF-16 units.
  return decode_utf8(std::string_view(p, argument_length(p, directive)));
}

// Takes the '*' width and precision from the arguments.
void read_star_fields(Directive& directive, va_list* args) {
  // Width is fetched before precision, and both before the value itself. argument_kinds lists them
  // in the same order, and the two must stay in step.
  if (directive.width_from_argument) {
    const int width = va_arg(*args, int);
    if (width < 0) {
      directive.left = true;
      // A negative width means left alignment: -8 becomes left with width 8. Widening to 64 bits
      // first keeps the negation of the smallest int from overflowing.
      directive.width = static_cast<size_t>(-static_cast<int64_t>(width));
    } else {
      directive.width = static_cast<size_t>(width);
    }
    // A width from the arguments never went through parse_number, so it needs its own clamp.
    if (directive.width > kFieldLimit) directive.width = kFieldLimit;
  }
  if (directive.precision_from_argument) {
    const int precision = va_arg(*args, int);
    if (precision < 0) {
      // A negative precision counts as none given, so the conversion's default applies again.
      directive.has_precision = false;
      directive.precision = 0;
    } else {
      directive.precision = static_cast<size_t>(precision);
    }
  }
}

// args is a pointer so that each va_arg advances the caller's list and the next directive
// continues where this one stopped.
void convert(Output& out, Directive& directive, va_list* args) {
  read_star_fields(directive, args);
  // Comes after the star fields, so "%*%" still consumes its width argument although the width is
  // not used.
  if (directive.conversion == u'%') {
    out.put(u'%');
    return;
  }
  switch (kind_of(directive)) {
    case ArgumentKind::text16:
      emit_text(out, directive, wide_argument(va_arg(*args, const char16_t*), directive));
      return;
    case ArgumentKind::text8: {
      const std::u16string text = narrow_argument(va_arg(*args, const char*), directive);
      emit_text(out, directive, text);
      return;
    }
    case ArgumentKind::int32: {
      const bool is_signed = directive.conversion == u'i' || directive.conversion == u'd';
      if (is_signed) {
        const int64_t v = va_arg(*args, int);
        // Negating in unsigned arithmetic is defined for every value: -5 gives magnitude 5.
        emit_integer(out, directive, v < 0, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
      } else {
        emit_integer(out, directive, false, va_arg(*args, unsigned));
      }
      return;
    }
    case ArgumentKind::int64: {
      const bool is_signed = directive.conversion == u'i' || directive.conversion == u'd';
      if (is_signed) {
        const long long v = va_arg(*args, long long);
        // The smallest 64-bit value has no positive counterpart in long long; the unsigned
        // subtraction gives its magnitude, 2^63, without overflow.
        emit_integer(out, directive, v < 0, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
      } else {
        emit_integer(out, directive, false, va_arg(*args, unsigned long long));
      }
      return;
    }
    case ArgumentKind::floating:
      emit_floating(out, directive, va_arg(*args, double));
      return;
  }
}

}  // namespace

size_t text_length(const char16_t* text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0)
    ++n;
  return n;
}

// Walks the format with the same parser as format_text, so it names exactly the arguments a call
// will consume: "%*.*f" gives int32, int32, floating, and "%%" gives nothing.
std::vector<ArgumentKind> argument_kinds(std::u16string_view format) {
  std::vector<ArgumentKind> kinds;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != u'%') {
      ++i;
      continue;
    }
    const Directive directive = parse_directive(format, i);
    i = directive.end;
    if (!directive.known) continue;
    if (directive.width_from_argument) kinds.push_back(ArgumentKind::int32);
    if (directive.precision_from_argument) kinds.push_back(ArgumentKind::int32);
    if (directive.conversion != u'%') kinds.push_back(kind_of(directive));
  }
  return kinds;
}

// The arguments must match argument_kinds for this format in type and order, since va_arg cannot
// check them. Conversions go on after the limit is reached, so the list is still consumed in full.
std::u16string format_text(std::u16string_view format, size_t limit, va_list* args, bool* truncated) {
  Output out(limit);
  for (size_t i = 0; i < format.size();) {
    if (format[i] != u'%') {
      out.put(format[i++]);
      continue;
    }
    Directive directive = parse_directive(format, i);
    if (directive.known) {
      convert(out, directive, args);
    } else {
      out.append(format.substr(i, directive.end - i));  // unknown or incomplete: shown as it stands
    }
    // The end index lies past the '%' even for an incomplete directive, so the loop always
    // advances.
    i = directive.end;
  }
  if (truncated != nullptr) *truncated = out.truncated();
  return out.finish();
}

// Variadic form of format_text for callers that do not need to know whether the text was cut.
std::u16string format_list(std::u16string_view format, size_t limit, ...) {
  va_list args;
  va_start(args, limit);
  std::u16string text = format_text(format, limit, &args, nullptr);
  va_end(args);
  return text;
}

}  // namespace qvhost
