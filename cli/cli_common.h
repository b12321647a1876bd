// What every qvrand command shares: the command table, option parsing, number parsing, and a session
// that sets up a reference host and loads the module (for the commands that call the module as a host
// does; the others go through qvalea::Stream).
//
// A command lives in its own cli/cmd_<name>.cpp and joins the table with one line:
//   QVRAND_COMMAND(draw, 30, "draw variates from a stream", kDrawUsage, kDrawOptions, run_draw);
// where run_draw is `int run_draw(const qvcli::CommandLine& line)` returning the exit status.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/reference_host.h"

namespace qvcli {

// Where one run of qvrand reads and writes: the process's standard streams, or others (the fuzz target
// and tests run commands in process).
struct Console {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

// The console of the run under way (the standard streams outside run_qvrand).
const Console& console();

// Runs qvrand with the words after the program name; returns the exit status. Never exits the process.
int run_qvrand(std::span<const std::string> args, const Console& streams = {});

// Exit statuses of qvrand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the work could not be done
inline constexpr int kExitUsage = 2;    // the command line was wrong

// An option of a command, written --name VALUE or --name=VALUE, or --name alone when it takes no
// value (value_name null). Every option may be given more than once; value() takes the last.
struct CommandOption {
  const char* name;
  const char* value_name;  // e.g. "PATH"; null for a flag
  const char* help;        // one line, shown in the command's usage
};

class CommandLine;
struct Command;
using CommandRun = int (*)(const CommandLine& line);
// A command that reads its words itself (shuf, whose options follow GNU getopt's conventions).
using CommandWordsRun = int (*)(const Command& command, std::span<const std::string> args);

struct Command {
  const char* name;
  int order;                               // place in the command list of --help
  const char* summary;                     // one line
  const char* usage;                       // the synopsis and description after "usage: qvrand "
  std::span<const CommandOption> options;  // the command's own options; the common ones are added
  CommandRun run;
  CommandWordsRun run_words = nullptr;  // when set, runs in place of parsing and run
};

// The command table, filled by QVRAND_COMMAND before main runs, sorted by order.
std::vector<const Command*> commands();
const Command* find_command(std::string_view name);
bool register_command(const Command* command);

#define QVRAND_COMMAND(name, order, summary, usage, options, run)                                  \
  static const ::qvcli::Command qvrand_command_##name{#name, order, summary, usage, options, run}; \
  [[maybe_unused]] static const bool qvrand_registered_##name =                                    \
      ::qvcli::register_command(&qvrand_command_##name)

// A command that parses its own words: run_words gets them all (its --help included).
#define QVRAND_COMMAND_WORDS(name, order, summary, usage, options, run_words)            \
  static const ::qvcli::Command qvrand_command_##name{#name,   order,   summary,  usage, \
                                                      options, nullptr, run_words};      \
  [[maybe_unused]] static const bool qvrand_registered_##name =                          \
      ::qvcli::register_command(&qvrand_command_##name)

// Options every command takes.
inline constexpr CommandOption kCommonOptions[] = {
    {"set", "KEY=VALUE",
     "store VALUE under KEY: a number as a double, anything else (and every OSENV.* key) as text"},
    {"set-text", "KEY=VALUE", "store VALUE under KEY as text"},
    {"help", nullptr, "show this command's usage"},
};

// The option of the commands that load the module (the others use the library built into qvrand and
// do not take it).
inline constexpr CommandOption kModuleOption = {
    "module", "PATH",
    "load the module from PATH (default: next to qvrand, else ../lib, else the installed one)"};

// Option lists joined in order into one, for a command whose options are shared groups and its own:
//   constexpr auto kRawOptions = join_options(kStreamOptions, kRawOwnOptions, kProgressOptions);
template <size_t... Sizes>
constexpr std::array<CommandOption, (Sizes + ...)> join_options(const CommandOption (&... lists)[Sizes]) {
  std::array<CommandOption, (Sizes + ...)> joined{};
  size_t next = 0;
  ((std::copy(std::begin(lists), std::end(lists), joined.begin() + next), next += Sizes), ...);
  return joined;
}

// "--name VALUE", "-n COUNT" or "--flag": the option as its usage shows it.
std::string option_label(const CommandOption& option);

// One command's arguments after parsing.
class CommandLine {
 public:
  // Parses args (the words after the command name) against the command's options and the common
  // ones. On failure returns nothing and sets *error.
  static std::optional<CommandLine> parse(const Command& command, std::span<const std::string> args,
                                          std::string* error);

  const Command& command() const { return *command_; }
  bool has(std::string_view name) const;
  std::optional<std::string> value(std::string_view name) const;  // the last one given
  std::vector<std::string> values(std::string_view name) const;   // all, in order
  const std::vector<std::string>& positional() const { return positional_; }
  bool help() const { return has("help"); }

  std::string module_path() const;  // --module, else the module next to the program
  // Puts every --set and --set-text into the host's store; false (and *error) for a malformed one or a
  // forced seed that is no finite number.
  bool apply_settings(qvhost::ReferenceHost& host, std::string* error) const;

 private:
  const Command* command_ = nullptr;
  std::vector<std::pair<std::string, std::string>> options_;
  std::vector<std::string> positional_;
};

// Number parsing for option values: the whole text must be the number. parse_integer also takes a
// whole number in exponent or decimal form ("1e6", "3.0") as long as a double holds it exactly.
std::optional<double> parse_double(std::string_view text);
std::optional<int64_t> parse_integer(std::string_view text);

// A setting KEY=VALUE: the key, and the value as a double when it reads as a finite number (unless
// as_text, or the key is an OSENV.* environment variable), otherwise as text.
std::optional<std::pair<std::u16string, qvhost::StoreValue>> parse_setting(std::string_view key_value,
                                                                           bool as_text);

// The problem with a setting KEY=VALUE that forces the seed (qvbug.RNGSEED, any case) to something that
// is no finite number (nan, inf, text); nothing for every other setting.
std::optional<std::string> forced_seed_problem(std::string_view key_value);

// Where the module is looked for without --module: beside qvrand, in ../lib beside it, in the
// installed library folder.
std::vector<std::string> module_candidates();
// The loader's error, with the hint that --module names the module.
std::string module_load_error(const qvhost::ModuleLoader& loader);

// The host a command works with: messages on stderr (warnings as well as errors unless a setting says
// otherwise), the settings applied, the module loaded.
class Session {
 public:
  Session();
  // Applies the settings and loads the module; on failure prints "qvrand: <error>" to stderr.
  bool open(const CommandLine& line);

  qvhost::ReferenceHost& host() { return host_; }
  qvhost::ModuleLoader& loader() { return loader_; }

 private:
  qvhost::StderrSink sink_;  // on the console's error stream
  qvhost::ReferenceHost host_;
  qvhost::ModuleLoader loader_;
};

// A command line of the manual's examples: the words after "qvrand", and what it shows.
struct CommandExample {
  const char* arguments;
  const char* what;
};
std::span<const CommandExample> command_examples();

// Prints the usage of one command, or of qvrand as a whole, to the stream.
void print_command_usage(const Command& command, std::FILE* to);
void print_usage(std::FILE* to);

// "qvrand: <message>" on the console's error stream.
void print_error(std::string_view message);
// A mistake on a command's line: "qvrand: <message>", then "see 'qvrand CMD --help'"; the usage status.
int usage_error(const Command& command, std::string_view message);
// "qvrand <version> (<source id>, <platform>)" on the console's output.
void print_version();

// Up to three of the candidates closest to name (by edit distance, ignoring case), closest first; only
// those close enough to be a slip of the keyboard.
std::vector<std::string> similar_names(std::string_view name, std::span<const std::string> candidates);
// "; did you mean X?" (or "X or Y?") for the similar names, "" when there are none.
std::string did_you_mean(std::string_view name, std::span<const std::string> candidates);

// Flushes the console's output and checks that every write to it succeeded: a command that could not write
// its output (a full disk, a closed descriptor) has failed. Returns status, or kExitFailure with a
// message naming the error.
int checked_output(int status);

}  // namespace qvcli
