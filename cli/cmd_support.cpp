// Helpers the qvrand commands share: method and seed parsing, number formats, binary output.
#include "cli/cmd_support.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "api/builtin_host.h"
#include "cli/value_output.h"

namespace qvcli {
namespace {

// Accepts one optional sign followed by at least one digit, so "+-5", "-" and empty text fail.
// Size isn't checked here: a numeral too long for 64 bits still passes, and parse_seed_literal
// reports it as out of range.
bool is_integer_literal(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Integer and fraction digits go into one string, and each fraction digit lowers the exponent by
// one. "12.50" is gathered as 1250 with exponent -2, then trimmed to 125 with exponent -1.
std::optional<Decimal> decimal_of(std::string_view text) {
  Decimal number;
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.negative = text[at++] == '-';
  const auto is_digit = [&] { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  const size_t first = at;
  for (; is_digit(); ++at)
    number.digits.push_back(text[at]);
  if (at < text.size() && text[at] == '.') {
    for (++at; is_digit(); ++at, --number.exponent)
      number.digits.push_back(text[at]);
  }
  // Needs a digit on at least one side of the point: ".5" and "5." pass, "." doesn't.
  if (number.digits.empty() || at == first) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool below = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) below = text[at++] == '-';
    int64_t power = 0;
    if (!is_digit()) return std::nullopt;
    // The cap keeps the multiplication from overflowing, while the loop still consumes every
    // exponent digit so that the end-of-text check below stays meaningful.
    for (; is_digit(); ++at)
      power = std::min<int64_t>(power * 10 + (text[at] - '0'), 1'000'000'000);  // far beyond any double
    number.exponent += below ? -power : power;
  }
  if (at != text.size()) return std::nullopt;
  // For a numeral of zeros alone the search returns npos, which erases the whole string and leaves
  // zero with no digits.
  number.digits.erase(0, number.digits.find_first_not_of('0'));
  // Gives equal numbers equal fields, which the defaulted comparison relies on: "1500" and "1.5e3"
  // both become 15 with exponent 2.
  while (!number.digits.empty() && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
  // "0e5" and "0.00" must compare equal to "0"; the sign is kept, so "-0" stays distinct.
  if (number.digits.empty()) number.exponent = 0;
  return number;
}

// "9007199254740993.0" rounds to 9007199254740992, whose digits differ, so the result is false.
// "0.1" counts as held, because its double prints as "0.1" again.
bool double_holds_exactly(std::string_view text) {
  const std::optional<Decimal> given = decimal_of(text);
  const std::optional<double> value = parse_double(text);
  if (!given || !value || !std::isfinite(*value)) return true;
  // A decimal numeral whose value is a double has that double's shortest text among its spellings, so
  // comparing the two as numbers (digits and power of ten) tells whether rounding changed it.
  return decimal_of(shortest_double(*value)) == given;
}

std::string shortest_double(double value) {
  // Handled first because to_chars may add a sign or a payload to a NaN.
  if (std::isnan(value)) return "nan";
  char buffer[64];
  // to_chars writes no terminating zero, so the string's end comes from result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string double_17g(double value) {
  if (std::isnan(value)) return "nan";
  char buffer[64];
  // Seventeen significant digits are enough to read back the same double, though not the shortest:
  // 0.1 prints as 0.10000000000000001.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

void write_little_endian_double(std::FILE* out, double value) {
  // This stops a big-endian build of the whole file, so it also covers the two integer writers
  // below, which copy memory the same way.
  static_assert(std::endian::native == std::endian::little, "values are written as they lie in memory");
  write_bytes(out, &value, sizeof value);
}

void write_little_endian_int64(std::FILE* out, int64_t value) {
  write_bytes(out, &value, sizeof value);
}

void write_little_endian_word(std::FILE* out, uint64_t bits) {
  write_bytes(out, &bits, sizeof bits);
}

// With both options given, no-progress wins.
ProgressMode progress_mode(const CommandLine& line) {
  if (line.has("no-progress")) return ProgressMode::never;
  return line.has("progress") ? ProgressMode::always : ProgressMode::automatic;
}

// Plain integers never pass through a double, so all 64 bits survive. The range is -2^63 to 2^64 -
// 1, and lenient doesn't widen it: 18446744073709551616 is refused either way.
std::optional<qvalea::Number> parse_seed_literal(std::string_view text, std::string* error, bool lenient) {
  if (is_integer_literal(text)) {
    // from_chars doesn't accept a leading plus sign, so it is cut off here.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    if (digits.front() == '-') {
      int64_t value = 0;
      const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (failure == std::errc() && end == digits.data() + digits.size()) return qvalea::Number(value);
    } else {
      uint64_t value = 0;
      const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (failure == std::errc() && end == digits.data() + digits.size()) return qvalea::Number(value);
    }
    *error = "is an integer beyond 64 bits";
    return std::nullopt;
  }
  const std::optional<double> number = parse_double(text);
  if (!number) {
    *error = "is not a number";
    return std::nullopt;
  }
  if (!double_holds_exactly(text)) {
    // Taking the nearest double would draw from another seed than the one written.
    const std::string nearest = shortest_double(*number);
    if (lenient) {
      // The view need not end in a zero byte, hence the explicit length.
      std::fprintf(console().err, "WARNING: %.*s is not exactly a double; the nearest, %s, is used.\n",
                   static_cast<int>(text.size()), text.data(), nearest.c_str());
      return qvalea::Number(*number);
    }
    *error = "is not exactly a double (it would be " + nearest +
             "); write a whole number as plain digits to have it exactly";
    return std::nullopt;
  }
  return qvalea::Number(*number);
}

void warn_of_fallback(std::string_view method, uint32_t status) {
  // Other statuses, success included, return without a message.
  if (status != qvalea::status::unknown_method && status != qvalea::status::no_hardware) return;
  const std::string name = method.empty() ? "the configured method" : "method '" + std::string(method) + "'";
  std::fprintf(console().err, "WARNING: %s: %s\n", name.c_str(), qvalea::status_text(status).c_str());
}

// The exit code starts as a usage error and becomes kExitOk only once the stream exists, so each
// early return already carries the right code.
std::optional<qvalea::Stream> open_stream(const CommandLine& line, int* exit_code) {
  *exit_code = kExitUsage;
  // Every refusal here is a usage error: the message, then where the usage is.
  const auto refuse = [&line](const std::string& message) {
    print_error(message);
    std::fprintf(console().err, "see 'qvrand %s --help'\n", line.command().name);
  };
  std::string error;
  if (!line.apply_settings(qvalea::builtin_reference_host(), &error)) {
    refuse(error);
    return std::nullopt;
  }
  qvalea::StreamOptions options;
  if (auto method = line.value("method")) options.method = *method;
  options.lenient = line.has("lenient");
  options.automatic_seed = !line.value("seed");  // no --seed: a seed of the stream's own
  for (const char* name : {"seed", "key"}) {
    const std::optional<std::string> text = line.value(name);
    if (!text) continue;
    // The error text is a predicate that completes the message below, as in "--seed abc is not a
    // number".
    const std::optional<qvalea::Number> number = parse_seed_literal(*text, &error, options.lenient);
    if (!number) {
      refuse(std::string("--") + name + " " + *text + " " + error);
      return std::nullopt;
    }
    (name[0] == 's' ? options.seed : options.key) = *number;
  }
  if (auto text = line.value("key-offset")) {
    // A whole number in any form parse_integer reads, or an unsigned literal up to 2^64 - 1.
    const std::optional<int64_t> small = parse_integer(*text);
    // Called without lenient, so an offset is never rounded, and its error text is dropped in
    // favour of the message below.
    const std::optional<qvalea::Number> literal = parse_seed_literal(*text, &error);
    // A negative small value fails both branches and is refused; the literal is consulted only
    // when parse_integer gives nothing, which lets offsets above the int64_t range through.
    if (small && *small >= 0) {
      options.key_offset = static_cast<uint64_t>(*small);
    } else if (!small && literal && literal->integral() && !literal->negative()) {
      options.key_offset = literal->bits();
    } else {
      refuse("--key-offset needs a whole number from 0 to 18446744073709551615, not '" + *text + "'");
      return std::nullopt;
    }
  }

  // Set-up failures thrown as qvalea::Error become usage errors; other exceptions pass to the
  // caller.
  try {
    qvalea::Stream stream(options);
    // A lenient stream's set-up reports an unusable method name only through its status: say so, since
    // the numbers that follow come from the fallback method.
    warn_of_fallback(options.method, stream.status());
    *exit_code = kExitOk;
    return stream;
  } catch (const qvalea::Error& failure) {
    refuse(failure.what());
    return std::nullopt;
  }
}

}  // namespace qvcli
