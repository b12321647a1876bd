// The command table of qvrand and the parsing of a command line against a command's options.
#include "cli/cli_common.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "api/builtin_host.h"
#include "build_info.h"
#include "qvalea/stream.hpp"

namespace qvcli {
namespace {

// The console of the run under way; run_qvrand points it at the run's streams and back.
const Console*& current_console() {
  // Both are function-local statics, built on the first call. The function returns the pointer
  // itself by reference, so ConsoleScope can redirect it by assignment. There is one pointer for
  // the whole process, not one per thread, so runs with different consoles must not overlap.
  static const Console standard;
  static const Console* current = &standard;
  return current;
}

// The dashes are part of each name, since did_you_mean gets the mistyped word with its dashes too
// and prints the candidates as they stand.
std::vector<std::string> option_names(const Command& command) {
  std::vector<std::string> names;
  for (const CommandOption& option : command.options)
    names.push_back(std::string("--") + option.name);
  for (const CommandOption& option : kCommonOptions)
    names.push_back(std::string("--") + option.name);
  return names;
}

std::vector<const Command*>& table() {
  // Commands register while static objects of other source files are being initialized, in an
  // order the language leaves open between files. A function-local static is constructed by the
  // first call, so the vector exists before the first push_back.
  static std::vector<const Command*> registered;
  return registered;
}

// The command's own options are searched first, so one of them hides a common option of the same
// name. The result points into the option lists, not at a copy.
const CommandOption* find_option(const Command& command, std::string_view name) {
  for (const CommandOption& option : command.options) {
    if (name == option.name) return &option;
  }
  for (const CommandOption& option : kCommonOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Lets a negative number stand as an argument: "-5" and "-.5" pass, while "-" and "-inf" do not.
bool looks_like_number(std::string_view word) {
  return word.size() >= 2 && word[0] == '-' && ((word[1] >= '0' && word[1] <= '9') || word[1] == '.');
}

void print_options(std::span<const CommandOption> options, std::FILE* to) {
  for (const CommandOption& option : options)
    std::fprintf(to, "  %-22s %s\n", option_label(option).c_str(), option.help);
}

}  // namespace

std::string option_label(const CommandOption& option) {
  // The test of name[0] keeps an empty name from being read past its end. "n" gets one dash,
  // "module" gets two.
  const std::string dashes = option.name[0] != 0 && option.name[1] == 0 ? "-" : "--";
  return dashes + option.name + (option.value_name ? std::string(" ") + option.value_name : "");
}

// Keeps the pointer, not a copy, so the command must live as long as the table; the macros pass a
// static object. The constant result only gives them a value to initialize a static bool with,
// which is what makes the call run before main.
bool register_command(const Command* command) {
  table().push_back(command);
  return true;
}

std::vector<const Command*> commands() {
  std::vector<const Command*> sorted = table();
  // Sorts a copy and leaves the table in registration order. Being stable, the sort keeps that
  // order between commands of equal order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Command* a, const Command* b) { return a->order < b->order; });
  return sorted;
}

const Command* find_command(std::string_view name) {
  for (const Command* command : table()) {
    if (name == command->name) return command;
  }
  return nullptr;
}

std::optional<CommandLine> CommandLine::parse(const Command& command, std::span<const std::string> args,
                                              std::string* error) {
  // Each word is first rewritten to its long form if it is a one-letter option, then classed as
  // positional, as the end of options or as an option. The order of these tests matters, as each
  // relies on what the earlier ones have taken out.
  CommandLine line;
  line.command_ = &command;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // A one-letter option may also be written with a single dash, its value apart or attached: -n 3, -n3.
    const CommandOption* letter =
        args[i].size() >= 2 && args[i][0] == '-' && args[i][1] != '-' && !options_ended
            ? find_option(command, args[i].substr(1, 1))
            : nullptr;
    // Only an option that takes a value can have one attached. For a flag, "-x3" is left as it is
    // and ends as an unknown option below.
    const bool attached = letter != nullptr && args[i].size() > 2 && letter->value_name != nullptr;
    const bool short_form = letter != nullptr && (args[i].size() == 2 || attached);
    // With an option n that takes a value, "-n3" becomes "--n=3", and "-n" becomes "--n", whose
    // value is then the next word. Everything after this line sees only the long form.
    const std::string word = !short_form ? args[i]
                             : attached  ? "--" + args[i].substr(1, 1) + "=" + args[i].substr(2)
                                         : "-" + args[i];
    // This comes before the test for "--", so a second "--" after the first is kept as an
    // argument. Empty words, a lone "-" and negative numbers are arguments as well.
    if (options_ended || word.empty() || word[0] != '-' || word == "-" || looks_like_number(word)) {
      line.positional_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    // Stored under "help", so help() sees both spellings. A command with its own option h never
    // gets here, because its "-h" has already become "--h".
    if (word == "-h") {
      line.options_.emplace_back("help", "");
      continue;
    }
    // A word still starting with a single dash matched no option. One more dash is added for the
    // comparison, so "-module" is measured against "--module".
    if (word.rfind("--", 0) != 0) {
      *error = "unknown option " + word + did_you_mean("-" + word, option_names(command));
      return std::nullopt;
    }
    // Only the first '=' separates name and value: "--set=A=B" gives the name "set" and the value
    // "A=B". The 2 taken off the length is for the dashes.
    const size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const CommandOption* option = find_option(command, name);
    if (option == nullptr) {
      *error = "unknown option --" + name + did_you_mean("--" + name, option_names(command));
      return std::nullopt;
    }
    std::string value;
    if (equals != std::string::npos) {
      if (option->value_name == nullptr) {
        *error = "option --" + name + " takes no value";
        return std::nullopt;
      }
      value = word.substr(equals + 1);
    } else if (option->value_name != nullptr) {
      if (i + 1 >= args.size()) {
        *error = "option --" + name + " needs a value";
        return std::nullopt;
      }
      // The next word is taken whatever it looks like, even with a leading dash, and advancing i
      // keeps the loop from reading it again as an option.
      value = args[++i];
    }
    // Stored without dashes and in the order given, repeats included; value(), values() and
    // apply_settings depend on that order.
    line.options_.emplace_back(name, value);
  }
  return line;
}

bool CommandLine::has(std::string_view name) const {
  return std::any_of(options_.begin(), options_.end(),
                     [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> CommandLine::value(std::string_view name) const {
  std::optional<std::string> found;
  for (const auto& option : options_) {
    if (option.first == name) found = option.second;
  }
  return found;
}

std::vector<std::string> CommandLine::values(std::string_view name) const {
  std::vector<std::string> found;
  for (const auto& option : options_) {
    if (option.first == name) found.push_back(option.second);
  }
  return found;
}

std::vector<std::string> module_candidates() {
  const std::string beside = qvhost::default_module_path();
  const size_t slash = beside.find_last_of("/\\");
  // The folder keeps its trailing slash, so names can be appended directly: "/opt/bin/m.so" splits
  // into "/opt/bin/" and "m.so", and the second candidate is "/opt/bin/../lib/m.so". Without a
  // slash the folder is empty and the candidates are relative to the working directory.
  const std::string folder = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
  const std::string file = beside.substr(folder.size());
  std::vector<std::string> candidates{beside, folder + "../lib/" + file};
#if defined(QVALEA_MODULE_DIR_FROM_PROGRAMS)
  // The library folder relative to the program folder, as this build installs them.
  const std::string installed_relative = folder + QVALEA_MODULE_DIR_FROM_PROGRAMS "/" + file;
  // When the installed folder is itself "../lib", this path equals the one just added and is left
  // out.
  if (installed_relative != candidates.back()) candidates.push_back(installed_relative);
#endif
#if defined(QVALEA_INSTALLED_MODULE_DIR)
  candidates.push_back(std::string(QVALEA_INSTALLED_MODULE_DIR) + "/" + file);
#endif
  return candidates;
}

std::string CommandLine::module_path() const {
  // A path given by the user is returned without a look at the disk, so a wrong one shows up as a
  // load error and is not silently replaced by another module.
  if (const std::optional<std::string> path = value("module")) return *path;
  const std::vector<std::string> candidates = module_candidates();
  for (const std::string& candidate : candidates) {
    if (std::FILE* file = std::fopen(candidate.c_str(), "rb")) {
      std::fclose(file);
      return candidate;
    }
  }
  // No candidate could be opened; the first one still gives the loader a definite path to fail on.
  return candidates.front();
}

bool CommandLine::apply_settings(qvhost::ReferenceHost& host, std::string* error) const {
  // Settings reach the host in command-line order. On failure, those before the bad one have
  // already been stored.
  for (const auto& [name, text] : options_) {
    if (name != "set" && name != "set-text") continue;
    auto setting = parse_setting(text, name == "set-text");
    if (!setting) {
      *error = "--" + name + " needs KEY=VALUE, not '" + text + "'";
      return false;
    }
    // Runs after parse_setting, which has already turned away text without a '='. It covers
    // --set-text too, so the seed's check cannot be passed by storing it as text.
    if (const std::optional<std::string> problem = forced_seed_problem(text)) {
      *error = "--" + name + " " + text + ": " + *problem;
      return false;
    }
    host.set(setting->first, std::move(setting->second));
  }
  return true;
}

int checked_output(int status) {
  // Cleared so that an old error is not reported. If an earlier write failed but this flush
  // succeeds, errno can stay 0 while ferror is still set, and the message then falls back to
  // "write error".
  errno = 0;
  std::FILE* out = console().out;
  const bool flushed = std::fflush(out) == 0;
  if (flushed && !std::ferror(out)) return status;
  // Saved before print_error, whose own output may change errno.
  const int error = errno;
  print_error(std::string("cannot write to standard output: ") +
              (error != 0 ? std::strerror(error) : "write error"));
  return kExitFailure;
}

std::optional<double> parse_double(std::string_view text) {
  // strtod would skip leading blanks, but the whole text has to be the number.
  if (text.empty() || text.front() == ' ' || text.front() == '\t') return std::nullopt;
  // strtod needs a terminated string, which a string_view does not promise. It also reads "inf",
  // "nan" and hexadecimal, and turns "1e999" into infinity, so callers that need a finite value
  // check for it themselves.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> parse_integer(std::string_view text) {
  std::string_view digits = text;
  // from_chars does not accept a leading plus sign.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int64_t value = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Plain digits are taken here without passing through a double, so the full int64_t range stays
  // exact. "1e6" stops at the 'e' and goes on to the second reading.
  if (!digits.empty() && failure == std::errc() && end == digits.data() + digits.size()) return value;
  // Not plain digits: a whole number written otherwise, within the range where doubles are exact.
  const std::optional<double> number = parse_double(text);
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  // The comparison with floor also rejects NaN, which is unequal to itself, and the limit rejects
  // infinity, so the cast below stays within int64_t.
  if (!number || std::floor(*number) != *number || std::fabs(*number) > kExactLimit) return std::nullopt;
  return static_cast<int64_t>(*number);
}

std::optional<std::pair<std::u16string, qvhost::StoreValue>> parse_setting(std::string_view key_value,
                                                                           bool as_text) {
  const size_t equals = key_value.find('=');
  // An empty key is refused, but an empty value is allowed: "KEY=" stores empty text.
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  const std::u16string key = qvhost::utf16(key_value.substr(0, equals));
  const std::string_view text = key_value.substr(equals + 1);
  // OSENV keys are environment variables, which the module reads as text (or as whole numbers from text).
  const bool environment = key_value.substr(0, equals).starts_with("OSENV.");
  if (!as_text && !environment) {
    const std::optional<double> number = parse_double(text);
    // "inf" and "nan" parse as doubles but are not finite, so they are stored as text.
    if (number && std::isfinite(*number)) return std::make_pair(key, qvhost::StoreValue(*number));
  }
  return std::make_pair(key, qvhost::StoreValue(qvhost::utf16(text)));
}

std::optional<std::string> forced_seed_problem(std::string_view key_value) {
  const size_t equals = key_value.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string key(key_value.substr(0, equals));
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char may hold.
  for (char& c : key)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (key != "QVBUG.RNGSEED") return std::nullopt;
  const std::optional<double> number = parse_double(key_value.substr(equals + 1));
  if (number && std::isfinite(*number)) return std::nullopt;
  // The module would report the value and go on with automatic seeds: the run would not be the
  // reproducible one asked for.
  return "the forced seed must be a finite number";
}

std::string module_load_error(const qvhost::ModuleLoader& loader) {
  return loader.error() + " (give the module's path with --module PATH)";
}

// The host is given the sink's address, so sink_ must stay declared before host_. The error stream
// is read once, here, so a Session has to be made inside the run whose console it should use.
Session::Session() : sink_(console().err), host_(&sink_) {
  host_.read_environment(true);
  host_.set_text(u"OSENV.NYX_RNG_MESSAGES", u"WARNING");
}

bool Session::open(const CommandLine& line) {
  std::string error;
  // The settings go in before the module is loaded, so they are already in the store when the
  // loader is handed the host.
  if (!line.apply_settings(host_, &error)) {
    print_error(error);
    return false;
  }
  if (!loader_.load(line.module_path(), host_)) {
    print_error(module_load_error(loader_));
    return false;
  }
  return true;
}

const Console& console() {
  return *current_console();
}

std::vector<std::string> similar_names(std::string_view name, std::span<const std::string> candidates) {
  return qvalea::similar_names(name, candidates);
}

std::string did_you_mean(std::string_view name, std::span<const std::string> candidates) {
  const std::vector<std::string> similar = similar_names(name, candidates);
  std::string text;
  // Joins one name as "a", two as "a or b" and three as "a, b or c": the first gets the opening
  // words, the last gets " or ", one in between gets a comma.
  for (size_t i = 0; i < similar.size(); ++i)
    text += (i == 0 ? "; did you mean " : i + 1 == similar.size() ? " or " : ", ") + similar[i];
  return text + (similar.empty() ? "" : "?");
}

int usage_error(const Command& command, std::string_view message) {
  print_error(message);
  std::fprintf(console().err, "see 'qvrand %s --help'\n", command.name);
  return kExitUsage;
}

void print_command_usage(const Command& command, std::FILE* to) {
  std::fprintf(to, "usage: qvrand %s\n\n", command.usage);
  if (!command.options.empty()) {
    std::fprintf(to, "Options:\n");
    print_options(command.options, to);
  }
  std::fprintf(to, "Options of every command:\n");
  print_options(kCommonOptions, to);
}

void print_usage(std::FILE* to) {
  std::fprintf(to, "usage: qvrand <command> [options] [arguments]\n       qvrand --version\n\nCommands:\n");
  for (const Command* command : commands())
    std::fprintf(to, "  %-11s %s\n", command->name, command->summary);
  std::fprintf(to, "\nOptions of every command:\n");
  print_options(kCommonOptions, to);
  std::fprintf(to, "\nRun 'qvrand <command> --help' for the usage of one command.\n");
}

void print_version() {
  std::fprintf(console().out, "qvrand %s (%s, %s)\n", QVALEA_VERSION_TEXT, QVALEA_SOURCE_ID, QVALEA_PLATFORM);
}

void print_error(std::string_view message) {
  // The precision bounds the output, since a string_view need not end in a null character.
  std::fprintf(console().err, "qvrand: %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace qvcli

namespace qvcli {
namespace {

// Points console() at a run's streams for as long as the run lasts.
class ConsoleScope {
 public:
  // Saves the old console before the body replaces it, so nested runs unwind in order. Only the
  // address is kept, so the streams must outlive the scope.
  explicit ConsoleScope(const Console& streams) : previous_(current_console()) {
    current_console() = &streams;
  }
  ~ConsoleScope() { current_console() = previous_; }
  // A copy would put the previous console back a second time, possibly in the middle of a later
  // run.
  ConsoleScope(const ConsoleScope&) = delete;
  ConsoleScope& operator=(const ConsoleScope&) = delete;

 private:
  const Console* previous_;
};

std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const Command* command : commands())
    names.push_back(command->name);
  return names;
}

// The library's messages (draw, raw, hist, methods) on the console's error stream, as the library
// shows them by default on stderr.
void show_library_message(const qvalea::Message& message) {
  static constexpr const char* kPrefixes[] = {"", "", "NOTE: ", "WARNING: ", "ERROR: "};
  // The level indexes the table, so it is checked first; 3 gives "WARNING: ", and a level outside
  // 0 to 4 gives no prefix.
  const char* prefix = message.level >= 0 && message.level <= 4 ? kPrefixes[message.level] : "";
  std::fprintf(console().err, "%s%s\n", prefix, message.text.c_str());
}

int unknown_command(const std::string& name) {
  std::vector<std::string> names = command_names();
  names.insert(names.end(), {"help", "--version", "--help"});  // what qvrand takes in a command's place
  print_error("unknown command '" + name + "'" + did_you_mean(name, names));
  std::fprintf(console().err, "see 'qvrand --help'\n");
  return kExitUsage;
}

int run_command(const Command& command, std::span<const std::string> args) {
  if (command.run_words != nullptr) return checked_output(command.run_words(command, args));
  std::string error;
  const std::optional<CommandLine> line = CommandLine::parse(command, args, &error);
  // A parsing error wins over --help on the same line. Help in turn wins over the command, so it
  // works without the command's arguments.
  if (!line) return usage_error(command, error);
  if (line->help()) {
    print_command_usage(command, console().out);
    return checked_output(kExitOk);
  }
  // Every command's output goes through one check: a write that failed fails the command.
  return checked_output(command.run(*line));
}

}  // namespace

int run_qvrand(std::span<const std::string> args, const Console& streams) {
  // Must come first, as all the output below goes through console(). The destructor restores the
  // previous console on every return.
  const ConsoleScope scope(streams);
  qvalea::builtin_reference_host().read_environment(true);
  qvalea::set_message_handler(show_library_message);
  // A missing command is a mistake, so the usage goes to the error stream with the usage status;
  // when asked for, it goes to standard output with success.
  if (args.empty()) {
    print_usage(console().err);
    return kExitUsage;
  }
  const std::string& name = args[0];
  if (name == "--version") {
    print_version();
    return checked_output(kExitOk);
  }
  if (name == "--help" || name == "-h" || (name == "help" && args.size() == 1)) {
    print_usage(console().out);
    return checked_output(kExitOk);
  }
  if (name == "help") {
    // args[1] exists here, because "help" alone was handled above. Words after it are ignored.
    const Command* command = find_command(args[1]);
    if (command == nullptr) return unknown_command(args[1]);
    print_command_usage(*command, console().out);
    return checked_output(kExitOk);
  }
  const Command* command = find_command(name);
  if (command == nullptr) return unknown_command(name);
  return run_command(*command, args.subspan(1));
}

}  // namespace qvcli
