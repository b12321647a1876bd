#include "host/formatter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/unicode.h"

namespace qvhost {
namespace {

// Field widths and precisions beyond this are clamped while parsing: the output limit cuts any
// padding long before, and the numbers cannot overflow.
constexpr size_t kFieldLimit = size_t{1} << 24;
// Precision handed to the C library for floating conversions.
constexpr int kFloatPrecisionLimit = 120;

enum class LengthModifier { none, short8, long64 };

// One conversion specification, from '%' to its conversion character.
struct Spec {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool width_from_argument = false;
  size_t width = 0;
  bool has_precision = false;
  bool precision_from_argument = false;
  size_t precision = 0;
  LengthModifier length = LengthModifier::none;
  char16_t conversion = 0;
  size_t end = 0;      // index just after the specification
  bool known = false;  // a conversion this formatter performs
};

bool is_digit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

size_t parse_number(std::u16string_view f, size_t& at) {
  size_t value = 0;
  while (at < f.size() && is_digit(f[at])) {
    value = value * 10 + static_cast<size_t>(f[at] - u'0');
    if (value > kFieldLimit) value = kFieldLimit;
    ++at;
  }
  return value;
}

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

// Parses the specification that starts with the '%' at index at.
Spec parse_spec(std::u16string_view f, size_t at) {
  Spec spec;
  size_t i = at + 1;
  for (; i < f.size(); ++i) {
    const char16_t c = f[i];
    if (c == u'-') {
      spec.left = true;
    } else if (c == u'0') {
      spec.zero = true;
    } else if (c == u'+') {
      spec.plus = true;
    } else if (c == u' ') {
      spec.space = true;
    } else if (c == u'#') {
      spec.alternate = true;
    } else {
      break;
    }
  }
  if (i < f.size() && f[i] == u'*') {
    spec.width_from_argument = true;
    ++i;
  } else {
    spec.width = parse_number(f, i);
  }
  if (i < f.size() && f[i] == u'.') {
    spec.has_precision = true;
    ++i;
    if (i < f.size() && f[i] == u'*') {
      spec.precision_from_argument = true;
      ++i;
    } else {
      spec.precision = parse_number(f, i);
    }
  }
  if (i < f.size() && f[i] == u'h') {
    spec.length = LengthModifier::short8;
    ++i;
  } else if (i + 1 < f.size() && f[i] == u'l' && f[i + 1] == u'l') {
    spec.length = LengthModifier::long64;
    i += 2;
  }
  if (i >= f.size()) {
    spec.end = f.size();
    return spec;
  }
  spec.conversion = f[i];
  spec.end = i + 1;
  spec.known = known_conversion(spec.length, spec.conversion);
  return spec;
}

ArgumentKind kind_of(const Spec& spec) {
  switch (spec.conversion) {
    case u's':
      return spec.length == LengthModifier::short8 ? ArgumentKind::text8 : ArgumentKind::text16;
    case u'S':
      return ArgumentKind::text16;
    case u'i':
    case u'd':
    case u'u':
    case u'x':
    case u'X':
      return spec.length == LengthModifier::long64 ? ArgumentKind::int64 : ArgumentKind::int32;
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
    const size_t room = limit_ - text_.size();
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
    for (char c : s)
      put(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  bool truncated() const { return truncated_; }

  std::u16string finish() {
    // A cut right after a high surrogate would leave half a pair.
    if (truncated_ && !text_.empty() && text_.back() >= 0xD800 && text_.back() <= 0xDBFF) text_.pop_back();
    return std::move(text_);
  }

 private:
  size_t limit_;
  std::u16string text_;
  bool truncated_ = false;
};

// Pads a field: sign or prefix, then zeros when zero-padding, then the body.
void emit_field(Output& out, const Spec& spec, std::string_view prefix, std::u16string_view body,
                bool zero_pad) {
  const size_t used = prefix.size() + body.size();
  const size_t padding = spec.width > used ? spec.width - used : 0;
  if (spec.left) {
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

void emit_integer(Output& out, const Spec& spec, bool negative, uint64_t magnitude) {
  const bool hex = spec.conversion == u'x' || spec.conversion == u'X';
  const char* digits_of = spec.conversion == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  const unsigned base = hex ? 16 : 10;
  char reversed[32];
  size_t count = 0;
  for (uint64_t v = magnitude; v != 0; v /= base)
    reversed[count++] = digits_of[v % base];
  const size_t precision = spec.has_precision ? spec.precision : 1;
  std::u16string body;
  if (precision > count) body.assign(precision - count, u'0');
  while (count > 0)
    body.push_back(static_cast<char16_t>(reversed[--count]));
  std::string prefix;
  const bool is_signed = spec.conversion == u'i' || spec.conversion == u'd';
  if (negative) {
    prefix = "-";
  } else if (is_signed && spec.plus) {
    prefix = "+";
  } else if (is_signed && spec.space) {
    prefix = " ";
  }
  if (hex && spec.alternate && magnitude != 0) prefix += spec.conversion == u'X' ? "0X" : "0x";
  emit_field(out, spec, prefix, body, spec.zero && !spec.left && !spec.has_precision);
}

void emit_floating(Output& out, const Spec& spec, double value) {
  char c_format[16];
  size_t n = 0;
  c_format[n++] = '%';
  if (spec.plus) c_format[n++] = '+';
  if (spec.space) c_format[n++] = ' ';
  if (spec.alternate) c_format[n++] = '#';
  c_format[n++] = '.';
  c_format[n++] = '*';
  c_format[n++] = static_cast<char>(spec.conversion);
  c_format[n] = '\0';
  int precision = 6;
  if (spec.has_precision) {
    precision = spec.precision > static_cast<size_t>(kFloatPrecisionLimit) ? kFloatPrecisionLimit
                                                                           : static_cast<int>(spec.precision);
  }
  char text[512];
  const int written = std::snprintf(text, sizeof text, c_format, precision, value);
  if (written < 0) return;
  const size_t length =
      static_cast<size_t>(written) < sizeof text ? static_cast<size_t>(written) : sizeof text - 1;
  std::string_view all(text, length);
  std::string_view prefix;
  if (!all.empty() && (all[0] == '-' || all[0] == '+' || all[0] == ' ')) {
    prefix = all.substr(0, 1);
    all.remove_prefix(1);
  }
  std::u16string body(all.begin(), all.end());
  const bool finite = value - value == 0.0;
  emit_field(out, spec, prefix, body, spec.zero && !spec.left && finite);
}

void emit_text(Output& out, const Spec& spec, std::u16string_view text) {
  if (spec.has_precision && text.size() > spec.precision) text = text.substr(0, spec.precision);
  emit_field(out, spec, {}, text, false);
}

std::u16string_view wide_argument(const char16_t* p, const Spec& spec) {
  if (p == nullptr) return u"(null)";
  size_t n = 0;
  if (spec.has_precision) {
    while (n < spec.precision && p[n] != 0)
      ++n;
  } else {
    n = text_length(p);
  }
  return {p, n};
}

std::u16string narrow_argument(const char* p, const Spec& spec) {
  if (p == nullptr) return u"(null)";
  size_t n = 0;
  if (spec.has_precision) {
    while (n < spec.precision && p[n] != 0)
      ++n;
  } else {
    n = std::strlen(p);
  }
  return decode_utf8(std::string_view(p, n));
}

// Takes the '*' width and precision from the arguments.
void read_star_fields(Spec& spec, va_list* args) {
  if (spec.width_from_argument) {
    const int width = va_arg(*args, int);
    if (width < 0) {
      spec.left = true;
      spec.width = static_cast<size_t>(-static_cast<int64_t>(width));
    } else {
      spec.width = static_cast<size_t>(width);
    }
    if (spec.width > kFieldLimit) spec.width = kFieldLimit;
  }
  if (spec.precision_from_argument) {
    const int precision = va_arg(*args, int);
    if (precision < 0) {
      spec.has_precision = false;
      spec.precision = 0;
    } else {
      spec.precision = static_cast<size_t>(precision);
    }
  }
}

void convert(Output& out, Spec& spec, va_list* args) {
  read_star_fields(spec, args);
  if (spec.conversion == u'%') {
    out.put(u'%');
    return;
  }
  switch (kind_of(spec)) {
    case ArgumentKind::text16:
      emit_text(out, spec, wide_argument(va_arg(*args, const char16_t*), spec));
      return;
    case ArgumentKind::text8: {
      const std::u16string text = narrow_argument(va_arg(*args, const char*), spec);
      emit_text(out, spec, text);
      return;
    }
    case ArgumentKind::int32: {
      const bool is_signed = spec.conversion == u'i' || spec.conversion == u'd';
      if (is_signed) {
        const int64_t v = va_arg(*args, int);
        emit_integer(out, spec, v < 0, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
      } else {
        emit_integer(out, spec, false, va_arg(*args, unsigned));
      }
      return;
    }
    case ArgumentKind::int64: {
      const bool is_signed = spec.conversion == u'i' || spec.conversion == u'd';
      if (is_signed) {
        const long long v = va_arg(*args, long long);
        emit_integer(out, spec, v < 0, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
      } else {
        emit_integer(out, spec, false, va_arg(*args, unsigned long long));
      }
      return;
    }
    case ArgumentKind::floating:
      emit_floating(out, spec, va_arg(*args, double));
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

std::vector<ArgumentKind> argument_kinds(std::u16string_view format) {
  std::vector<ArgumentKind> kinds;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != u'%') {
      ++i;
      continue;
    }
    const Spec spec = parse_spec(format, i);
    i = spec.end;
    if (!spec.known) continue;
    if (spec.width_from_argument) kinds.push_back(ArgumentKind::int32);
    if (spec.precision_from_argument) kinds.push_back(ArgumentKind::int32);
    if (spec.conversion != u'%') kinds.push_back(kind_of(spec));
  }
  return kinds;
}

std::u16string format_text(std::u16string_view format, size_t limit, va_list* args, bool* truncated) {
  Output out(limit);
  for (size_t i = 0; i < format.size();) {
    if (format[i] != u'%') {
      out.put(format[i++]);
      continue;
    }
    Spec spec = parse_spec(format, i);
    if (spec.known) {
      convert(out, spec, args);
    } else {
      out.append(format.substr(i, spec.end - i));  // unknown or incomplete: shown as it stands
    }
    i = spec.end;
  }
  if (truncated != nullptr) *truncated = out.truncated();
  return out.finish();
}

std::u16string format_list(std::u16string_view format, size_t limit, ...) {
  va_list args;
  va_start(args, limit);
  std::u16string text = format_text(format, limit, &args, nullptr);
  va_end(args);
  return text;
}

}  // namespace qvhost
