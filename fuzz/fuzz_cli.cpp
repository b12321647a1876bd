// qvrand's argument and standard-input parsing, run in process: any command line and any input end
// with an exit status of 0, 1 or 2 (the fuzzer's sanitizers and time-out catch the rest).
//
// Input: the words of the command line, one per line, up to an empty line; the rest is standard input.
#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "qvalea/stream.hpp"

namespace {

// Output beyond this many bytes fails as a closed pipe does, so that a command without a limit ends.
constexpr size_t kOutputLimit = 1 << 20;
// Counts above this are left alone: the fuzzer looks for faults, not for long runs.
constexpr int64_t kLargestCount = 100000;

struct CappedSink {
  size_t written = 0;
};

ssize_t capped_write(void* cookie, const char* /*data*/, size_t size) {
  auto* sink = static_cast<CappedSink*>(cookie);
  if (sink->written + size > kOutputLimit) {
    errno = EPIPE;
    return 0;  // a cookie's write reports a failure as 0 bytes written
  }
  sink->written += size;
  return static_cast<ssize_t>(size);
}

std::FILE* capped_file(CappedSink* sink) {
  cookie_io_functions_t functions{};
  functions.write = capped_write;
  return fopencookie(sink, "w", functions);
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string word(text.substr(start, end - start));
    word = word.substr(0, word.find('\0'));  // argv cannot carry a NUL
    words.push_back(word);
    start = end + 1;
  }
  return words;
}

// A count option (-n, --n, --bytes, --calls, --bins) with a value too large to run quickly.
bool asks_for_long_work(const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    while (!word.empty() && word.front() == '-')
      word.remove_prefix(1);
    for (std::string_view option : {"n", "bytes", "calls", "bins"}) {
      if (!word.starts_with(option)) continue;
      std::string_view value = word.substr(option.size());
      if (!value.empty() && value.front() == '=') value.remove_prefix(1);
      const std::string text = !value.empty() || i + 1 >= words.size() ? std::string(value) : words[i + 1];
      const std::optional<int64_t> count = qvcli::parse_integer(text);
      if (count && *count > kLargestCount) return true;
    }
  }
  return false;
}

// shuf words that would write or read files the fuzzer names (-o, --random-source, a path), or ask for
// ranges of numbers too large to shuffle quickly.
bool shuf_reaches_outside(const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "shuf") return false;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool letters = word.size() > 1 && word[0] == '-' && word[1] != '-';
    if (word.starts_with("--o") || word.starts_with("--ra") ||
        (letters && word.find('o') != std::string::npos) || word.find('/') != std::string::npos)
      return true;
    size_t digits = 0;
    for (char c : word) {
      digits = c >= '0' && c <= '9' ? digits + 1 : 0;
      if (digits > 6) return true;
    }
  }
  return false;
}

// The library's built-in host keeps its store between runs: each run starts without the settings of
// the one before (its --set keys and the keys the library keeps its counters under).
void forget_settings(const std::vector<std::string>& words) {
  std::vector<std::string> keys = {"OSENV.NYX_RNG_METHOD",
                                   "OSENV.NYX_RNG_SEVERITY",
                                   "OSENV.NYX_RNG_MESSAGES",
                                   "OSENV.NYX_RNG_ERROR_LIMIT",
                                   "OSENV.NYX_RNG_NOTE_LIMIT",
                                   "OSENV.NYX_QVNR_DEBUG",
                                   "qvbug.RNGSEED"};
  for (size_t i = 0; i < words.size(); ++i) {
    std::string setting;
    if ((words[i] == "--set" || words[i] == "--set-text") && i + 1 < words.size()) setting = words[i + 1];
    for (std::string_view prefix : {"--set=", "--set-text="}) {
      if (words[i].starts_with(prefix)) setting = words[i].substr(prefix.size());
    }
    if (!setting.empty()) keys.push_back(setting.substr(0, setting.find('=')));
  }
  for (const std::string& key : keys)
    qvalea::unconfigure(key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The module stays mapped for the whole process: the fuzzer keeps reading its coverage counters
  // after a command's loader has closed it.
  if (dlopen(QVALEA_FUZZ_MODULE_PATH, RTLD_NOW | RTLD_NODELETE) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t blank = input.find("\n\n");
  std::vector<std::string> words = split_words(input.substr(0, blank));
  const std::string_view standard_input = blank == std::string_view::npos ? "" : input.substr(blank + 2);
  if (words.size() > 64 || asks_for_long_work(words) || shuf_reaches_outside(words)) return -1;
  // The commands that load the module load the one this build made.
  if (!words.empty() && (words[0] == "randperm" || words[0] == "randperk" || words[0] == "info"))
    words.insert(words.begin() + 1, {"--module", QVALEA_FUZZ_MODULE_PATH});

  std::FILE* in = fmemopen(const_cast<char*>(standard_input.data()), standard_input.size(), "r");
  if (standard_input.empty()) in = std::fopen("/dev/null", "r");
  CappedSink out_sink, err_sink;
  std::FILE* out = capped_file(&out_sink);
  std::FILE* err = capped_file(&err_sink);
  const int status = qvcli::run_qvrand(words, qvcli::Console{in, out, err});
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  forget_settings(words);
  if (status != 0 && status != 1 && status != 2) std::abort();
  return 0;
}
