// qvrand randperm / randperk: calls RANDPERM or RANDPERK through the loaded module at one call site,
// with a real argument block, call context (with a lock) and call-site data kept across calls, and
// prints the values after each call. The module is loaded through the reference host's loader, as a
// host kernel loads it; the values come from the command line or from standard input.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "abi/qvalea_abi.h"
#include "api/builtin_host.h"
#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "host/reference_host.h"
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
};

// The values of one call site, laid out as the host lays out an argument block.
class CallSite {
 public:
  CallSite(qvhost::ReferenceHost& host, const PermOptions& options)
      : unit_bytes_(options.bytes ? 1 : 2),
        varying_(options.varying),
        value_pool_(host.create_pool(u"qvrand values")) {
    numeric_ = true;
    for (const std::string& value : options.values)
      numeric_ = numeric_ && parse_double(value).has_value();
    site_.key_offset = options.key_offset;
    if (options.k_permutation) {
      numbers_.push_back(options.k);
      add_entry(QV_ARG_NUMERIC, &numbers_.back());
    }
    if (numeric_) {
      for (const std::string& value : options.values)
        add_number(value);
    } else {
      add_characters(options.values);
    }
    first_value_ = options.k_permutation ? 1 : 0;
    build_block();
  }
  ~CallSite() {
    if (value_pool_ != nullptr) value_pool_->destroy(value_pool_);
  }
  CallSite(const CallSite&) = delete;
  CallSite& operator=(const CallSite&) = delete;

  bool numeric() const { return numeric_; }
  ArgumentBlock* block() { return reinterpret_cast<ArgumentBlock*>(raw_.data()); }

  // The values after a call, separated by single spaces or by line ends.
  std::string text(char separator) {
    std::string out;
    for (int32_t i = first_value_; i < block()->count; ++i) {
      if (i > first_value_) out += separator;
      out += value_text(block()->entries[i]);
    }
    return out;
  }

 private:
  void add_entry(uint8_t type, void* value) {
    ArgumentEntry entry{};
    entry.type = type;
    entry.value = value;
    entries_.push_back(entry);
  }
  void add_number(const std::string& text) {
    numbers_.push_back(parse_double(text).value_or(0));
    add_entry(QV_ARG_NUMERIC, &numbers_.back());
  }

  // The characters of a value in the routine's unit: UTF-16 units, or the UTF-8 bytes.
  std::string encode(const std::string& text) const {
    if (unit_bytes_ == 1) return text;
    const std::u16string wide = qvhost::utf16(text);
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  }
  std::string decode(const void* chars, uint64_t length) const {
    if (length == 0 || chars == nullptr) return "";
    if (unit_bytes_ == 1) return std::string(static_cast<const char*>(chars), length);
    return qvhost::utf8(std::u16string_view(static_cast<const char16_t*>(chars), length));
  }

  void add_characters(const std::vector<std::string>& texts) {
    std::vector<std::string> encoded;
    uint64_t longest = 0;
    for (const std::string& text : texts) {
      encoded.push_back(encode(text));
      if (encoded.back().size() > longest) longest = encoded.back().size();
    }
    for (std::string& chars : encoded) {
      CharValue& value = char_values_.emplace_back();
      value.kind = 1;
      value.greatest_bytes = longest;
      if (varying_) {
        value.pool = value_pool_;
        value.length = chars.size() / unit_bytes_;
        value.allocated = value.length;
        if (!chars.empty()) {
          value.chars = value_pool_->allocate(value_pool_, chars.size(), 0);
          std::memcpy(value.chars, chars.data(), chars.size());
        }
        add_entry(QV_ARG_VARYING_CHAR, &value);
      } else {
        // Fixed-length values are padded with blanks to the longest.
        std::string& stored =
            fixed_chars_.emplace_back(encode(std::string((longest - chars.size()) / unit_bytes_, ' ')));
        stored.insert(0, chars);
        value.length = stored.size() / unit_bytes_;
        value.allocated = value.length;
        value.chars = stored.data();
        add_entry(QV_ARG_FIXED_CHAR, &value);
      }
    }
  }

  void build_block() {
    raw_.assign((sizeof(ArgumentBlock) + sizeof(ArgumentEntry) * entries_.size() + 7) / 8, 0);
    ArgumentBlock* arguments = block();
    arguments->reb = &site_;
    arguments->count = static_cast<int32_t>(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
      arguments->entries[i] = entries_[i];
  }

  std::string value_text(const ArgumentEntry& entry) const {
    if ((entry.type & QV_ARG_TYPE_MASK) == QV_ARG_FIXED_CHAR ||
        (entry.type & QV_ARG_TYPE_MASK) == QV_ARG_VARYING_CHAR) {
      const auto* value = static_cast<const CharValue*>(entry.value);
      std::string text = decode(value->chars, value->length);
      if ((entry.type & QV_ARG_TYPE_MASK) == QV_ARG_FIXED_CHAR) {
        while (!text.empty() && text.back() == ' ')
          text.pop_back();
      }
      return text;
    }
    return shortest_double(*static_cast<const double*>(entry.value));
  }

  int32_t unit_bytes_;
  bool varying_;
  bool numeric_ = true;
  int32_t first_value_ = 0;
  Pool* value_pool_;
  ADDITIONAL_FNCPAR_DATA site_{};
  std::deque<double> numbers_;
  std::deque<CharValue> char_values_;
  std::deque<std::string> fixed_chars_;
  std::vector<ArgumentEntry> entries_;
  std::vector<uint64_t> raw_;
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
    {"lenient", nullptr,
     "do what the host does with an unknown method or a seed it would not use as given: go on"},
};

constexpr const char* kRandpermUsage =
    "randperm [OPTIONS] VALUE...\n\n"
    "Calls RANDPERM through the loaded module at one call site and prints the values after the call on\n"
    "one line. If every VALUE is a number they are numeric arguments; otherwise fixed-length character\n"
    "arguments padded with blanks to the longest (--varying: varying-length ones). With '-' or no\n"
    "VALUE the values are read from standard input, one per line, and printed one per line. Exit 0\n"
    "when every call returned 0; otherwise the routine's status with its text on stderr and exit 1.";

constexpr const char* kRandperkUsage =
    "randperk [OPTIONS] K VALUE...\n\n"
    "Calls RANDPERK with K as its first, numeric argument: a random K-permutation of the values goes\n"
    "into their first K positions. Values, output and exit status as for randperm.";

// Standard input's lines, without their line ends.
std::vector<std::string> read_standard_input() {
  std::vector<std::string> values;
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    values.push_back(std::move(line));
  }
  return values;
}

// --seed goes into the store as a double, the forced seed of every automatic seed: a value the module
// would not use as it is for the stream's method is refused unless lenient.
bool store_seed(const std::string& text, const std::string& method, bool lenient,
                qvhost::ReferenceHost& host) {
  std::string error;
  const std::optional<qvalea::Number> number = parse_seed_literal(text, &error);
  if (!number) return print_error("--seed " + text + " " + error), false;
  if (!lenient) {
    if (const std::optional<std::string> problem = qvalea::forced_seed_problem(method, *number))
      return print_error("--seed " + text + ": " + *problem), false;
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
  options.values = std::move(values);
  return true;
}

int run_permutation(const CommandLine& line, bool k_permutation) {
  Session session;
  PermOptions options;
  if (!read_options(line, k_permutation, session.host(), options)) {
    print_command_usage(line.command(), stderr);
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
    std::printf("%s\n", site.text(options.lines ? '\n' : ' ').c_str());
    if (status != 0) {
      std::fflush(stdout);
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", status);
      print_error(qvhost::utf8(name) + " returned " + hex + ": " + qvalea::status_text(status));
      return kExitFailure;
    }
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
