// qvrand: the command-line host program. Each command lives in its own cli/cmd_<name>.cpp and joins
// the command table through QVRAND_COMMAND (cli/cli_common.h).
#include <string>
#include <vector>

#include "cli/cli_common.h"

int main(int argc, char** argv) {
  using namespace qvcli;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    print_usage(stderr);
    return kExitUsage;
  }
  const std::string& name = args[0];
  if (name == "--version") {
    print_version();
    return kExitOk;
  }
  if (name == "--help" || name == "-h" || (name == "help" && args.size() == 1)) {
    print_usage(stdout);
    return checked_output(kExitOk);
  }
  if (name == "help") {
    const Command* command = find_command(args[1]);
    if (command == nullptr) {
      print_error("unknown command '" + args[1] + "'");
      print_usage(stderr);
      return kExitUsage;
    }
    print_command_usage(*command, stdout);
    return checked_output(kExitOk);
  }
  const Command* command = find_command(name);
  if (command == nullptr) {
    print_error("unknown command '" + name + "'");
    print_usage(stderr);
    return kExitUsage;
  }
  std::string error;
  const std::optional<CommandLine> line =
      CommandLine::parse(*command, std::span<const std::string>(args).subspan(1), &error);
  if (!line) {
    print_error(error);
    print_command_usage(*command, stderr);
    return kExitUsage;
  }
  if (line->help()) {
    print_command_usage(*command, stdout);
    return checked_output(kExitOk);
  }
  // Every command's output goes through one check: a write that failed fails the command.
  return checked_output(command->run(*line));
}
