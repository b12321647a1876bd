// qvrand randperm / randperk: calls RANDPERM or RANDPERK through the loaded module at one call site,
// with a real argument block, call context (with a lock) and call-site data kept across calls, and
// prints the values after each call. The module is loaded through the reference host's loader, as a
// host kernel loads it; the values come from the command line or from standard input.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/qvalea_abi.h"
#include "api/builtin_host.h"
#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "host/argument_block.h"
#include "host/reference_host.h"
#include "host/unicode.h"
#include "qvalea/stream.hpp"

namespace qvcli {
namespace {

struct PermOptions {
  bool k_permutation = false;
  bool bytes = false;
  bool varying = false;
  int64_t calls = 1;
  uint32_t key_offset = 0;
  std::vector<std::string> values;
  double k = 0;
  bool lines = false;  // one value per line instead of one call per line
  bool text = false;   // character values even where every value reads as a number
};

// The characters of a value in the routine's unit: UTF-16LE units, or the UTF-8 bytes as they are.
std::vector<unsigned char> encode(const std::string& text, qvhost::Unit unit) {
  if (unit == qvhost::Unit::bytes) return std::vector<unsigned char>(text.begin(), text.end());
  std::vector<unsigned char> bytes;
  for (char16_t c : qvhost::utf16(text)) {
    bytes.push_back(static_cast<unsigned char>(c & 0xff));
    bytes.push_back(static_cast<unsigned char>(c >> 8));
  }
  return bytes;
}

std::string decode(const std::vector<unsigned char>& units, qvhost::Unit unit) {
  if (unit == qvhost::Unit::bytes) return std::string(units.begin(), units.end());
  std::u16string wide(units.size() / 2, u'\0');
  for (size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(units[2 * i] | units[2 * i + 1] << 8);
  return qvhost::utf8(wide);
}

bool is_valid_utf8(const std::string& text) {
  return qvhost::encode_utf8(qvhost::decode_utf8(text)) == text;
}

// The value as a message can show it: control characters and bytes beyond ASCII as \xNN.
std::string printable(const std::string& value) {
  std::string shown;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      shown.push_back(c);
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    shown += escaped;
  }
  return shown;
}

// False for a number that a double would turn into infinity or zero ("1e999", "1e-999").
bool within_double_range(const std::string& text) {
  errno = 0;
  const double value = std::strtod(text.c_str(), nullptr);
  return errno != ERANGE || (value != 0 && !std::isinf(value));
}

// A decimal numeral as sign, significant digits (no leading or trailing zeros; none for zero) and the
// power of ten of the last digit; nothing for other forms (hexadecimal, nan, inf).
struct Decimal {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
  bool operator==(const Decimal&) const = default;
};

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
  if (number.digits.empty() || at == first) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool below = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) below = text[at++] == '-';
    int64_t power = 0;
    if (!is_digit()) return std::nullopt;
    for (; is_digit(); ++at)
      power = std::min<int64_t>(power * 10 + (text[at] - '0'), 1'000'000'000);  // far beyond any double
    number.exponent += below ? -power : power;
  }
  if (at != text.size()) return std::nullopt;
  number.digits.erase(0, number.digits.find_first_not_of('0'));
  while (!number.digits.empty() && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
  if (number.digits.empty()) number.exponent = 0;
  return number;
}

// False for a decimal numeral with more than a double holds ("1.00000000000000000001",
// "9007199254740993"): the value printed after the call would be another number.
bool printed_back_as_given(const std::string& text) {
  const std::optional<Decimal> given = decimal_of(text);
  const std::optional<double> value = parse_double(text);
  return !given || !value || decimal_of(shortest_double(*value)) == given;
}

bool all_numbers(const std::vector<std::string>& values) {
  return std::all_of(values.begin(), values.end(),
                     [](const std::string& value) { return parse_double(value).has_value(); });
}

// The values of one call site, in an argument block built as the host builds one: numbers, or
// fixed-length values padded with blanks to the longest, or varying-length ones.
class CallSite {
 public:
  CallSite(qvhost::ReferenceHost& host, const PermOptions& options)
      : unit_(options.bytes ? qvhost::Unit::bytes : qvhost::Unit::wide),
        numeric_(!options.text && all_numbers(options.values)),
        fixed_(!numeric_ && !options.varying),
        first_value_(options.k_permutation ? 2 : 1),
        arguments_(host, unit_, u"qvrand values") {
    if (options.k_permutation) arguments_.add_number(options.k);
    if (numeric_) {
      for (const std::string& value : options.values)
        arguments_.add_number(*parse_double(value));
    } else {
      add_characters(options.values);
    }
    arguments_.site().key_offset = options.key_offset;
  }

  bool numeric() const { return numeric_; }
  ArgumentBlock* block() { return arguments_.block(); }

  // The values after a call, separated by single spaces or by line ends.
  std::string text(char separator) {
    std::string out;
    for (int32_t position = first_value_; position <= arguments_.count(); ++position) {
      if (position > first_value_) out += separator;
      out += value_text(position);
    }
    return out;
  }

 private:
  void add_characters(const std::vector<std::string>& texts) {
    std::vector<std::vector<unsigned char>> encoded;
    size_t longest = 0;
    for (const std::string& text : texts) {
      encoded.push_back(encode(text, unit_));
      longest = std::max(longest, encoded.back().size());
    }
    const std::vector<unsigned char> blank = encode(" ", unit_);
    for (std::vector<unsigned char>& units : encoded) {
      if (!fixed_) {
        arguments_.add_varying_units(units, longest / blank.size());
        continue;
      }
      while (units.size() < longest)
        units.insert(units.end(), blank.begin(), blank.end());
      arguments_.add_fixed_units(std::move(units));
    }
  }

  std::string value_text(int32_t position) {
    if (arguments_.is_number(position)) return shortest_double(arguments_.number(position));
    std::string text = decode(arguments_.units(position), unit_);
    // Fixed-length values are shown without the blanks that pad them.
    if (fixed_) text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  qvhost::Unit unit_;
  bool numeric_;
  bool fixed_;
  int32_t first_value_;
  qvhost::Arguments arguments_;
};

constexpr CommandOption kPermOptions[] = {
    kModuleOption,
    {"seed", "N", "store N in qvbug.RNGSEED (forces every automatic seed)"},
    {"method", "NAME", "store NAME in OSENV.NYX_RNG_METHOD"},
    {"calls", "C", "C calls at the same call site (one stream, continuing), one output line per call"},
    {"bytes", nullptr, "the \"#\" routine: character lengths in bytes"},
    {"varying", nullptr, "varying-length character values"},
    {"key-offset", "N", "the call site's 32-bit word that becomes the stream's key offset (default 0)"},
    {"lines", nullptr, "print one value per line (the default when the values come from standard input)"},
    {"text", nullptr, "character values, even where every value reads as a number"},
    {"lenient", nullptr,
     "do what the host does with an unknown method or a seed it would not use as given: go on"},
};

constexpr const char* kRandpermUsage =
    "randperm [OPTIONS] VALUE...\n\n"
    "Calls RANDPERM through the loaded module at one call site and prints the values after the call on\n"
    "one line. If every VALUE is a number they are numeric arguments; otherwise fixed-length character\n"
    "arguments padded with blanks to the longest (--varying: varying-length ones). With '-' or no\n"
    "VALUE the values are read from standard input, one per line, and printed one per line. A value is\n"
    "never changed: one that the kind cannot carry (invalid UTF-8 without --bytes, trailing blanks\n"
    "without --varying, a number beyond a double's range or with more digits than it holds without\n"
    "--text) is refused with exit 2. Exit 0 when every call returned 0; otherwise no values, the\n"
    "routine's status with its text on stderr and exit 1.";

constexpr const char* kRandperkUsage =
    "randperk [OPTIONS] K VALUE...\n\n"
    "Calls RANDPERK with K as its first, numeric argument: a random K-permutation of the values goes\n"
    "into their first K positions. Values, output and exit status as for randperm.";

// Standard input's lines, without their line ends ("\n" or "\r\n"); a last line without one counts.
std::vector<std::string> read_standard_input() {
  std::vector<std::string> values;
  std::string line;
  bool open_line = false;
  for (int c; (c = std::fgetc(console().in)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      open_line = true;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    values.push_back(std::move(line));
    line.clear();
    open_line = false;
  }
  if (open_line) values.push_back(std::move(line));
  return values;
}

// A value that the chosen kind of argument cannot carry as it is; nothing when every value fits. A
// NUL byte fits every kind (lengths are explicit); invalid UTF-8 fits only byte values (16-bit values
// would replace it); trailing blanks do not survive fixed-length values (their padding is blanks).
std::optional<std::string> unfit_value(const std::vector<std::string>& values, const PermOptions& options) {
  if (!options.text && all_numbers(values)) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (!within_double_range(values[i]))
        return "value " + std::to_string(i + 1) + " ('" + printable(values[i]) +
               "') is beyond the range of a double, which numeric values are; --text keeps it as it is";
      if (!printed_back_as_given(values[i]))
        return "value " + std::to_string(i + 1) + " ('" + printable(values[i]) + "') would become " +
               shortest_double(*parse_double(values[i])) +
               " as a double, which numeric values are; --text keeps it as it is";
    }
    return std::nullopt;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string& value = values[i];
    const std::string which = "value " + std::to_string(i + 1) + " ('" + printable(value) + "')";
    if (!options.bytes && !is_valid_utf8(value))
      return which + " is not valid UTF-8, which 16-bit values cannot carry; --bytes keeps its bytes";
    if (!options.varying && !value.empty() && value.back() == ' ')
      return which + " ends in blanks, which fixed-length values do not keep; --varying keeps them";
  }
  return std::nullopt;
}

// --seed goes into the store as a double, the forced seed of every automatic seed: a value the module
// would not use as it is for the stream's method is refused, or with --lenient stored after a warning.
bool store_seed(const std::string& text, const std::string& method, bool lenient,
                qvhost::ReferenceHost& host) {
  std::string error;
  const std::optional<qvalea::Number> number = parse_seed_literal(text, &error);
  if (!number) return print_error("--seed " + text + " " + error), false;
  if (const std::optional<std::string> problem = qvalea::forced_seed_problem(method, *number)) {
    if (!lenient) return print_error("--seed " + text + ": " + *problem), false;
    std::string reason = *problem;
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    std::fprintf(console().err, "WARNING: --seed %s: %s; the module goes on as the host does.\n",
                 text.c_str(), reason.c_str());
  }
  host.set_double(u"qvbug.RNGSEED", number->as_double());
  return true;
}

// A method the module would replace by MTHYBRID is refused before anything runs; a lenient run goes on
// with MTHYBRID, as the module does, after saying so.
bool method_usable(const std::string& name, bool lenient) {
  try {
    const qvalea::Stream probe(qvalea::StreamOptions{name, {}, {}, 0, lenient});
    warn_of_fallback(name, probe.status());
    return true;
  } catch (const qvalea::Error& error) {
    print_error(error.what());
    return false;
  }
}

// Reads the command line into options, storing --seed and --method in the host's store.
bool read_options(const CommandLine& line, bool k_permutation, qvhost::ReferenceHost& host,
                  PermOptions& options) {
  options.k_permutation = k_permutation;
  options.bytes = line.has("bytes");
  options.varying = line.has("varying");
  options.lines = line.has("lines");
  options.text = line.has("text");
  const bool lenient = line.has("lenient");
  if (auto method = line.value("method")) {
    if (!method_usable(*method, lenient)) return false;
    host.set_text(u"OSENV.NYX_RNG_METHOD", qvhost::utf16(*method));
  }
  if (auto seed = line.value("seed")) {
    // The method as the module will resolve it: --method, else the configured one, else the default.
    std::string error;
    if (!line.apply_settings(qvalea::builtin_reference_host(), &error)) return print_error(error), false;
    if (!store_seed(*seed, line.value("method").value_or(""), lenient, host)) return false;
  }
  if (auto calls = line.value("calls")) {
    const std::optional<int64_t> count = parse_integer(*calls);
    if (!count || *count < 1) return print_error("--calls needs a whole number of at least 1"), false;
    options.calls = *count;
  }
  if (auto offset = line.value("key-offset")) {
    const std::optional<int64_t> word = parse_integer(*offset);
    if (!word || *word < 0 || *word > 0xffffffffLL)
      return print_error("--key-offset needs a 32-bit unsigned number, not '" + *offset + "'"), false;
    options.key_offset = static_cast<uint32_t>(*word);
  }
  std::vector<std::string> values = line.positional();
  if (k_permutation) {
    const std::optional<double> k = values.empty() ? std::nullopt : parse_double(values.front());
    if (!k) return print_error("randperk needs K, a number, before the values"), false;
    options.k = *k;
    values.erase(values.begin());
  }
  if (values.empty() || (values.size() == 1 && values.front() == "-")) {
    values = read_standard_input();
    options.lines = true;
  }
  if (values.empty()) return print_error("no values to permute"), false;
  if (const std::optional<std::string> problem = unfit_value(values, options))
    return print_error(*problem), false;
  options.values = std::move(values);
  return true;
}

int run_permutation(const CommandLine& line, bool k_permutation) {
  Session session;
  PermOptions options;
  if (!read_options(line, k_permutation, session.host(), options)) {
    std::fprintf(console().err, "see 'qvrand %s --help'\n", line.command().name);
    return kExitUsage;
  }
  if (!session.open(line)) return kExitFailure;
  CallSite site(session.host(), options);
  std::u16string name = k_permutation ? u"RANDPERK" : u"RANDPERM";
  if (!site.numeric()) name += u"$";
  if (options.bytes) name += u"#";
  const RoutineEntry routine = session.loader().find_routine(name);
  if (routine == nullptr) {
    print_error("the module has no routine " + qvhost::utf8(name));
    return kExitFailure;
  }
  CallContext* context = session.host().new_call_context(true);
  for (int64_t call = 0; call < options.calls; ++call) {
    double result = 0;
    const uint32_t status = routine(site.block(), &result, context);
    // A call that failed shows no values: they are not its result.
    if (status != 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", status);
      print_error(qvhost::utf8(name) + " returned " + hex + ": " + qvalea::status_text(status));
      return kExitFailure;
    }
    const std::string text = site.text(options.lines ? '\n' : ' ') + "\n";
    if (std::fwrite(text.data(), 1, text.size(), console().out) != text.size()) break;
  }
  return kExitOk;
}

int run_randperm(const CommandLine& line) {
  return run_permutation(line, false);
}
int run_randperk(const CommandLine& line) {
  return run_permutation(line, true);
}

}  // namespace
}  // namespace qvcli

QVRAND_COMMAND(randperm, 10, "permute values at random through RANDPERM", qvcli::kRandpermUsage,
               qvcli::kPermOptions, qvcli::run_randperm);
QVRAND_COMMAND(randperk, 11, "put a random k-permutation first through RANDPERK", qvcli::kRandperkUsage,
               qvcli::kPermOptions, qvcli::run_randperk);
