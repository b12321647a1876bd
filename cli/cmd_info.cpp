// qvrand info: what the module says about itself.
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "cli/cli_common.h"

namespace qvcli {
namespace {

// Loads the module through a session's loader and prints what can be learned from it, in the order
// in which it becomes available. The interface version and the version-control record come from
// the loader and are shown even if a later part of the load failed. The instance versions and
// routine names need a successful load. The record is printed word by word, each word paired by
// index with a table entry that says what it means and whether to trim it.
constexpr const char* kInfoUsage =
    "info [--module PATH]\n\n"
    "Loads the module as a host kernel does and shows its interface version, its version-control\n"
    "record and the names of the routines it registers.";

// Longest text read from a version-control record word.
constexpr size_t kTextLimit = 4096;

struct RecordWord {
  const char* meaning;
  bool is_label;  // a fixed-width label field: trailing spaces are trimmed
};

// The index here is the word's index in the record, so entries cannot be reordered alone. Entry 3
// is also special in print_version_record, which prints that word as a number.
constexpr RecordWord kRecordWords[17] = {
    {"product build", false}, {"build tree", false},      {"(empty)", false},    {"build time", false},
    {"component", false},     {"component build", false}, {"component", false},  {"component build", false},
    {"(empty)", false},       {"version word", false},    {"separator", false},  {"(empty)", false},
    {"hotfix label", true},   {"(empty)", false},         {"image label", true}, {"platform", false},
    {"build date", false},
};

// A null pointer gives (null) without quotes, which keeps it apart from an empty string, shown as
// "". Text with no terminator is cut at kTextLimit characters.
std::string record_text(const char* text, bool trim) {
  if (text == nullptr) return "(null)";
  size_t length = 0;
  while (length < kTextLimit && text[length] != '\0')
    ++length;
  std::string value(text, length);
  // For "AB  " the last non-blank is at 1, so erasing starts at 2. For all blanks npos + 1 wraps
  // to 0 and everything goes.
  if (trim) value.erase(value.find_last_not_of(' ') + 1);
  return "\"" + value + "\"";
}

std::string utc_text(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  const std::tm* utc = std::gmtime(&time);
  // gmtime gives null for a time whose year it cannot represent.
  if (utc == nullptr) return "?";
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
  return text;
}

void print_version_record(const VersionControlRecord& record) {
  std::FILE* out = console().out;
  const uint64_t* words = reinterpret_cast<const uint64_t*>(&record);
  std::fprintf(out, "version-control record:\n");
  for (int i = 0; i < 17; ++i) {
    // This word holds seconds, not an address; reading it as text would follow a meaningless
    // pointer.
    if (i == 3) {
      std::fprintf(out, "  %2d  %-16s %" PRId64 " (%s)\n", i, kRecordWords[i].meaning, record.build_time,
                   utc_text(record.build_time).c_str());
      continue;
    }
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(words[i]));
    std::fprintf(out, "  %2d  %-16s %s\n", i, kRecordWords[i].meaning,
                 record_text(text, kRecordWords[i].is_label).c_str());
  }
}

void print_instance(const qvhost::ModuleLoader& loader) {
  std::FILE* out = console().out;
  ExtensionInstance* instance = loader.instance();
  // A version whose callback is null stays at zero and prints as 0.0.0.
  uint64_t version[3] = {0, 0, 0};
  uint64_t base[3] = {0, 0, 0};
  if (instance->instance_version != nullptr)
    instance->instance_version(instance, &version[0], &version[1], &version[2]);
  if (instance->instance_base_version != nullptr)
    instance->instance_base_version(instance, &base[0], &base[1], &base[2]);
  std::fprintf(out,
               "instance version: %" PRIu64 ".%" PRIu64 ".%" PRIu64 " (base %" PRIu64 ".%" PRIu64 ".%" PRIu64
               ")\n",
               version[0], version[1], version[2], base[0], base[1], base[2]);
  const std::vector<std::u16string> names = loader.routine_names();
  std::fprintf(out, "routines (%zu):\n", names.size());
  for (const std::u16string& name : names)
    std::fprintf(out, "  %s\n", qvhost::utf8(name).c_str());
}

int run_info(const CommandLine& line) {
  if (!line.positional().empty()) return usage_error(line.command(), "info takes no arguments");
  Session session;
  std::string error;
  if (!line.apply_settings(session.host(), &error)) return usage_error(line.command(), error);
  const std::string path = line.module_path();
  qvhost::ModuleLoader& loader = session.loader();
  // The result is kept, not acted on yet, so that the path and any version data appear before the
  // error.
  const bool loaded = loader.load(path, session.host());
  std::FILE* out = console().out;
  std::fprintf(out, "module: %s\n", path.c_str());
  if (loader.library_loaded() && loader.major() != 0) {
    std::fprintf(out, "interface version: %" PRIu64 ".%" PRIu64 "\n", loader.major(), loader.minor());
    print_version_record(loader.version_record());
  }
  if (!loaded) {
    // Flushed first so that the buffered lines come before the error message when both streams
    // share a terminal.
    std::fflush(out);
    print_error(module_load_error(loader));
    return kExitFailure;
  }
  print_instance(loader);
  return kExitOk;
}

constexpr CommandOption kInfoOptions[] = {kModuleOption};

}  // namespace
}  // namespace qvcli

QVRAND_COMMAND(info, 90, "show the module's interface version, version record and routines",
               qvcli::kInfoUsage, qvcli::kInfoOptions, qvcli::run_info);
