// qvrand: the command-line host program. Each command lives in its own cli/cmd_<name>.cpp and joins
// the command table through QVRAND_COMMAND (cli/cli_common.h); run_qvrand runs one command line.
#include <string>
#include <vector>

#include "cli/cli_common.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return qvcli::run_qvrand(args);
}
