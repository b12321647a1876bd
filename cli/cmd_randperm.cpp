// qvrand randperm / randperk: calls RANDPERM or RANDPERK through the loaded module at one call site,
// with a real argument block, call context (with a lock) and call-site data kept across calls, and
// prints the values after each call.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "abi/qvalea_abi.h"
#include "cli/cmd_support.h"
#include "host/reference_host.h"

namespace {

constexpr int kUsageError = 2;

struct PermOptions {
  bool k_permutation = false;
  bool bytes = false;
  bool varying = false;
  int64_t calls = 1;
  uint32_t key_offset = 0;
  std::vector<std::string> values;
  double k = 0;
};

void usage(bool k_permutation) {
  std::fprintf(stderr,
               "usage: qvrand %s [OPTIONS] %sVALUE...\n"
               "  --seed N          store N in qvbug.RNGSEED (forces every automatic seed)\n"
               "  --method NAME     store NAME in OSENV.NYX_RNG_METHOD\n"
               "  --set KEY=VALUE   store VALUE under KEY (a number as a double, otherwise as text)\n"
               "  --calls C         C calls at the same call site, one output line per call\n"
               "  --bytes           character lengths in bytes (the \"#\" routine)\n"
               "  --varying         varying-length character values\n"
               "  --key-offset N    the call site's key offset word (default 0)\n",
               k_permutation ? "randperk" : "randperm", k_permutation ? "K " : "");
}

// The values of one call site, laid out as the host lays out an argument block.
class CallSite {
 public:
  CallSite(qvhost::ReferenceHost& host, const PermOptions& options)
      : unit_bytes_(options.bytes ? 1 : 2),
        varying_(options.varying),
        value_pool_(host.create_pool(u"qvrand values")) {
    numeric_ = true;
    for (const std::string& value : options.values)
      numeric_ = numeric_ && qvcmd::parse_double(value, nullptr);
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

  // The values after a call, separated by single spaces.
  std::string line() {
    std::string out;
    for (int32_t i = first_value_; i < block()->count; ++i) {
      if (i > first_value_) out += ' ';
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
    double value = 0;
    qvcmd::parse_double(text, &value);
    numbers_.push_back(value);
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
    return qvcmd::shortest_double(*static_cast<const double*>(entry.value));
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

// Parses the options; returns false after explaining a usage error.
bool parse_options(int argc, char** argv, bool k_permutation, qvhost::ReferenceHost& host,
                   PermOptions& options) {
  options.k_permutation = k_permutation;
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value_of = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qvrand: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--bytes") {
      options.bytes = true;
    } else if (arg == "--varying") {
      options.varying = true;
    } else if (arg == "--seed" || arg == "--method" || arg == "--set" || arg == "--calls" ||
               arg == "--key-offset") {
      const char* value = value_of(argv[i]);
      if (value == nullptr) return false;
      if (arg == "--calls") {
        if (!qvcmd::parse_signed(value, &options.calls) || options.calls < 1) {
          std::fprintf(stderr, "qvrand: --calls needs a whole number of at least 1, not '%s'\n", value);
          return false;
        }
      } else if (arg == "--key-offset") {
        uint64_t offset = 0;
        if (!qvcmd::parse_unsigned(value, &offset) || offset > 0xffffffffu) {
          std::fprintf(stderr, "qvrand: --key-offset needs a 32-bit unsigned number, not '%s'\n", value);
          return false;
        }
        options.key_offset = static_cast<uint32_t>(offset);
      } else if (!qvcmd::apply_store_option(host, arg, value)) {
        return false;
      }
    } else if (arg == "--") {
      for (++i; i < argc; ++i)
        positional.emplace_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      std::fprintf(stderr, "qvrand: unknown option %s\n", argv[i]);
      return false;
    } else {
      positional.emplace_back(argv[i]);
    }
  }
  if (k_permutation) {
    if (positional.empty() || !qvcmd::parse_double(positional.front(), &options.k)) {
      std::fprintf(stderr, "qvrand: randperk needs K, a number, before the values\n");
      return false;
    }
    positional.erase(positional.begin());
  }
  if (positional.empty()) {
    std::fprintf(stderr, "qvrand: no values to permute\n");
    return false;
  }
  options.values = std::move(positional);
  return true;
}

int run_permutation(int argc, char** argv, bool k_permutation) {
  qvhost::StderrSink sink;
  qvhost::ReferenceHost host(&sink);
  PermOptions options;
  if (!parse_options(argc, argv, k_permutation, host, options)) {
    usage(k_permutation);
    return kUsageError;
  }
  qvhost::ModuleLoader loader;
  if (!loader.load(qvcmd::module_path(), host)) {
    std::fprintf(stderr, "qvrand: %s\n", loader.error().c_str());
    return 1;
  }
  CallSite site(host, options);
  std::u16string name = k_permutation ? u"RANDPERK" : u"RANDPERM";
  if (!site.numeric()) name += u"$";
  if (options.bytes) name += u"#";
  const RoutineEntry routine = loader.find_routine(name);
  if (routine == nullptr) {
    std::fprintf(stderr, "qvrand: the module has no routine %s\n", qvhost::utf8(name).c_str());
    return 1;
  }
  CallContext* context = host.new_call_context(true);
  for (int64_t call = 0; call < options.calls; ++call) {
    double result = 0;
    const uint32_t status = routine(site.block(), &result, context);
    std::printf("%s\n", site.line().c_str());
    if (status != 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "qvrand: %s returned 0x%x\n", qvhost::utf8(name).c_str(), status);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int cmd_randperm(int argc, char** argv) {
  return run_permutation(argc, argv, false);
}
int cmd_randperk(int argc, char** argv) {
  return run_permutation(argc, argv, true);
}
