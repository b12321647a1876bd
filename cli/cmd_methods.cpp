// qvrand methods: every method name and alias with the engine it selects, its description and the
// widths of the seed and key it takes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "api/builtin_host.h"
#include "cli/cli_common.h"
#include "cli/cmd_support.h"

namespace qvcli {
namespace {

// Prints a header and one row for each entry of qvalea::methods(). It opens no session and loads
// no module: settings from the command line go to the built-in reference host.
constexpr const char* kMethodsUsage =
    "methods\n\n"
    "Lists every method name and alias with the engine it selects, the widths in bits of the seed and\n"
    "of the key it takes (a larger key is an error: PCG64I takes 20 bits, as its keys share the\n"
    "increment with the key offset), and its description.";

int run_methods(const CommandLine& line) {
  if (!line.positional().empty()) return usage_error(line.command(), "methods takes no arguments");
  std::string error;
  if (!line.apply_settings(qvalea::builtin_reference_host(), &error))
    return usage_error(line.command(), error);
  // Columns as wide as their longest entry (at least the usual 14 and 9), so every row lines up.
  int name_width = 14, engine_width = 9;
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    name_width = std::max(name_width, static_cast<int>(info.name.size()));
    engine_width = std::max(engine_width, static_cast<int>(info.engine.size()));
  }
  std::FILE* out = console().out;
  std::fprintf(out, "%-*s %-*s %4s %4s  %s\n", name_width, "NAME", engine_width, "ENGINE", "SEED", "KEY",
               "DESCRIPTION");
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    std::fprintf(out, "%-*s %-*s %4d %4d  %s%s\n", name_width, info.name.c_str(), engine_width,
                 info.engine.c_str(), info.seed_bits, info.key_bits,
                 info.description.empty() ? "(no description)" : info.description.c_str(),
                 !info.available ? " (hardware generator missing here: MTHYBRID is used)" : "");
  }
  return kExitOk;
}

}  // namespace
}  // namespace qvcli

QVRAND_COMMAND(methods, 50, "list the method names and aliases with their engines", qvcli::kMethodsUsage, {},
               qvcli::run_methods);
