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

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace qvcli {
namespace {

struct PermOptions {
  bool k_permutation = false;
  bool bytes = false;
  bool varying = false;
  int64_t calls = 1;
  uint32_t key_offset = 0;
  std::vector<std::string> values;  // each value's own text, printed as it is (a line's "\r" kept)
  double k = 0;
  bool lines = false;  // one value per line instead of one call per line
  bool text = false;   // character values even where every value reads as a number
};

// The characters of a value in the routine's unit: UTF-16LE units, or the bytes as they are.
std::vector<unsigned char> encode(const std::string& text, qvhost::Unit unit) {
  if (unit == qvhost::Unit::bytes) return std::vector<unsigned char>(text.begin(), text.end());
  std::vector<unsigned char> bytes;
  for (char c : text) {
    bytes.push_back(static_cast<unsigned char>(c));
    bytes.push_back(0);
  }
  return bytes;
}

// The value that decides the kind: its text without the "\r" of a CRLF line end.
std::string_view without_carriage_return(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

bool all_numbers(const std::vector<std::string>& values) {
  return std::all_of(values.begin(), values.end(), [](const std::string& value) {
    return parse_double(without_carriage_return(value)).has_value();
  });
}

// The values of one call site, in an argument block built as the host builds one: numbers, or
// fixed-length character values, or varying-length ones. The routine's permutation depends on the
// number of values and the stream alone, not on what they are, so the block holds each value's
// position (as a number, or as its decimal digits in characters of one length) and the output prints
// each position's own text: nothing of a value is lost to a double or to a 16-bit character.
class CallSite {
 public:
  CallSite(qvhost::ReferenceHost& host, const PermOptions& options)
      : values_(options.values),
        unit_(options.bytes ? qvhost::Unit::bytes : qvhost::Unit::wide),
        numeric_(!options.text && all_numbers(options.values)),
        first_value_(options.k_permutation ? 2 : 1),
        width_(std::to_string(options.values.size()).size()),
        arguments_(host, unit_, u"qvrand values") {
    if (options.k_permutation) arguments_.add_number(options.k);
    for (size_t position = 0; position < values_.size(); ++position) {
      if (numeric_) {
        arguments_.add_number(static_cast<double>(position));
        continue;
      }
      std::string digits = std::to_string(position);
      digits.insert(0, width_ - digits.size(), '0');
      if (options.varying) {
        arguments_.add_varying_units(encode(digits, unit_), width_);
      } else {
        arguments_.add_fixed_units(encode(digits, unit_));
      }
    }
    arguments_.site().key_offset = options.key_offset;
  }

  bool numeric() const { return numeric_; }
  ArgumentBlock* block() { return arguments_.block(); }

  // The values in the order the call left them, separated by single spaces or by line ends.
  std::string text(char separator) {
    std::string out;
    for (int32_t position = first_value_; position <= arguments_.count(); ++position) {
      if (position > first_value_) out += separator;
      out += values_[original_position(position)];
    }
    return out;
  }

 private:
  size_t original_position(int32_t position) {
    if (numeric_) return static_cast<size_t>(arguments_.number(position));
    const std::vector<unsigned char> units = arguments_.units(position);
    const size_t step = unit_ == qvhost::Unit::bytes ? 1 : 2;
    size_t original = 0;
    for (size_t i = 0; i < units.size(); i += step)
      original = original * 10 + static_cast<size_t>(units[i] - '0');
    return original;
  }

  const std::vector<std::string>& values_;
  qvhost::Unit unit_;
  bool numeric_;
  int32_t first_value_;
  size_t width_;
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
    "one line. If every VALUE is a number the call is the numeric routine's; otherwise the character\n"
    "routine's, with fixed-length values (--varying: varying-length ones; --bytes: lengths in bytes;\n"
    "--text: character values even for numbers). With '-' or no VALUE the values are read from standard\n"
    "input, one per line, and printed one per line. A value is never changed: the routine permutes the\n"
    "values' positions, and each value is printed as it was given, byte for byte (leading zeros, digits\n"
    "beyond a double's, the \\r of a CRLF line end). Exit 0 when every call returned 0; otherwise no\n"
    "values, the routine's status with its text on stderr and exit 1.";

constexpr const char* kRandperkUsage =
    "randperk [OPTIONS] K VALUE...\n\n"
    "Calls RANDPERK with K as its first, numeric argument: a random K-permutation of the values goes\n"
    "into their first K positions. Values, output and exit status as for randperm.";

// Standard input's lines, each without its "\n" but otherwise whole (the "\r" of a CRLF line end
// stays and is printed back); a last line without a line end counts.
std::vector<std::string> read_standard_input() {
  std::vector<std::string> values;
  std::string line;
  bool open_line = false;
  char buffer[1 << 16];
#if defined(_WIN32)
  // Lines are read as bytes: a text-mode stdin would drop the "\r" of CRLF line ends.
  if (console().in == stdin) _setmode(_fileno(stdin), _O_BINARY);
#endif
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, console().in)) > 0;) {
    for (size_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        line.push_back(buffer[i]);
        open_line = true;
        continue;
      }
      values.push_back(std::move(line));
      line.clear();
      open_line = false;
    }
  }
  if (open_line) values.push_back(std::move(line));
  return values;
}

// --seed goes into the store as a double, the forced seed of every automatic seed: a value the module
// would not use as it is for the stream's method is refused, or with --lenient stored after a warning.
bool store_seed(const std::string& text, const std::string& method, bool lenient,
                qvhost::ReferenceHost& host) {
  std::string error;
  const std::optional<qvalea::Number> number = parse_seed_literal(text, &error, lenient);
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
  std::string error;
  if (!line.apply_settings(qvalea::builtin_reference_host(), &error)) return print_error(error), false;
  if (auto method = line.value("method")) {
    if (!method_usable(*method, lenient)) return false;
    host.set_text(u"OSENV.NYX_RNG_METHOD", qvhost::utf16(*method));
  }
  if (auto seed = line.value("seed")) {
    // The method as the module will resolve it: --method, else the configured one, else the default.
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
#if defined(_WIN32)
  // Values are printed as the bytes they are: a text-mode stdout would add a "\r" to every line.
  if (console().out == stdout) _setmode(_fileno(stdout), _O_BINARY);
#endif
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
