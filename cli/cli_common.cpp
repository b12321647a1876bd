// The command table of qvrand and the parsing of a command line against a command's options.
#include "cli/cli_common.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "build_info.h"

namespace qvcli {
namespace {

std::vector<const Command*>& table() {
  static std::vector<const Command*> registered;
  return registered;
}

const CommandOption* find_option(const Command& command, std::string_view name) {
  for (const CommandOption& option : command.options) {
    if (name == option.name) return &option;
  }
  for (const CommandOption& option : kCommonOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

bool looks_like_number(std::string_view word) {
  return word.size() >= 2 && word[0] == '-' && ((word[1] >= '0' && word[1] <= '9') || word[1] == '.');
}

void print_options(std::span<const CommandOption> options, std::FILE* to) {
  for (const CommandOption& option : options) {
    const std::string dashes = option.name[0] != 0 && option.name[1] == 0 ? "-" : "--";
    const std::string label =
        dashes + option.name + (option.value_name ? std::string(" ") + option.value_name : "");
    std::fprintf(to, "  %-22s %s\n", label.c_str(), option.help);
  }
}

}  // namespace

bool register_command(const Command* command) {
  table().push_back(command);
  return true;
}

std::vector<const Command*> commands() {
  std::vector<const Command*> sorted = table();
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
  CommandLine line;
  line.command_ = &command;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // A one-letter option may also be written with a single dash: -n COUNT.
    const bool short_form = args[i].size() == 2 && args[i][0] == '-' && args[i][1] != '-' &&
                            find_option(command, args[i].substr(1)) != nullptr;
    const std::string word = short_form ? "-" + args[i] : args[i];
    if (options_ended || word.empty() || word[0] != '-' || word == "-" || looks_like_number(word)) {
      line.positional_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    if (word == "-h") {
      line.options_.emplace_back("help", "");
      continue;
    }
    if (word.rfind("--", 0) != 0) {
      *error = "unknown option " + word;
      return std::nullopt;
    }
    const size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const CommandOption* option = find_option(command, name);
    if (option == nullptr) {
      *error = "unknown option --" + name;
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
      value = args[++i];
    }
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

std::string CommandLine::module_path() const {
  const std::optional<std::string> path = value("module");
  return path ? *path : qvhost::default_module_path();
}

bool CommandLine::apply_settings(qvhost::ReferenceHost& host, std::string* error) const {
  for (const auto& [name, text] : options_) {
    if (name != "set" && name != "set-text") continue;
    auto setting = parse_setting(text, name == "set-text");
    if (!setting) {
      *error = "--" + name + " needs KEY=VALUE, not '" + text + "'";
      return false;
    }
    host.set(setting->first, std::move(setting->second));
  }
  return true;
}

int checked_output(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return status;
  const int error = errno;
  print_error(std::string("cannot write to standard output: ") +
              (error != 0 ? std::strerror(error) : "write error"));
  return kExitFailure;
}

std::optional<double> parse_double(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.front() == '\t') return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> parse_integer(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int64_t value = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (!digits.empty() && failure == std::errc() && end == digits.data() + digits.size()) return value;
  // Not plain digits: a whole number written otherwise, within the range where doubles are exact.
  const std::optional<double> number = parse_double(text);
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  if (!number || std::floor(*number) != *number || std::fabs(*number) > kExactLimit) return std::nullopt;
  return static_cast<int64_t>(*number);
}

std::optional<std::pair<std::u16string, qvhost::StoreValue>> parse_setting(std::string_view key_value,
                                                                           bool as_text) {
  const size_t equals = key_value.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  const std::u16string key = qvhost::utf16(key_value.substr(0, equals));
  const std::string_view text = key_value.substr(equals + 1);
  // OSENV keys are environment variables, which the module reads as text (or as whole numbers from text).
  const bool environment = key_value.substr(0, equals).starts_with("OSENV.");
  if (!as_text && !environment) {
    const std::optional<double> number = parse_double(text);
    if (number && std::isfinite(*number)) return std::make_pair(key, qvhost::StoreValue(*number));
  }
  return std::make_pair(key, qvhost::StoreValue(qvhost::utf16(text)));
}

Session::Session() : host_(&sink_) {
  host_.set_text(u"OSENV.NYX_RNG_MESSAGES", u"WARNING");
}

bool Session::open(const CommandLine& line) {
  std::string error;
  if (!line.apply_settings(host_, &error)) {
    print_error(error);
    return false;
  }
  if (!loader_.load(line.module_path(), host_)) {
    print_error(loader_.error());
    return false;
  }
  return true;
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
    std::fprintf(to, "  %-10s %s\n", command->name, command->summary);
  std::fprintf(to, "\nOptions of every command:\n");
  print_options(kCommonOptions, to);
  std::fprintf(to, "\nRun 'qvrand <command> --help' for the usage of one command.\n");
}

void print_version() {
  std::printf("qvrand %s (%s, %s)\n", QVALEA_VERSION_TEXT, QVALEA_SOURCE_ID, QVALEA_PLATFORM);
}

void print_error(std::string_view message) {
  std::fprintf(stderr, "qvrand: %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace qvcli
