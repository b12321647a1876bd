// qvrand methods: every method name and alias with the engine it selects, its description and the
// widths of its seed and key.
#include <bit>
#include <cstdint>
#include <cstdio>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "core/host_context.h"
#include "engines/engine_table.h"
#include "engines/hardware.h"
#include "engines/rng_method.h"
#include "host/reference_host.h"

namespace {

int key_bits(const qv::RngMethod& method) {
  return 64 - std::countl_zero(method.max_key);
}

constexpr const char* kMethodsUsage =
    "methods\n\n"
    "Lists every method name and alias with the engine it selects, the widths of its seed and key in\n"
    "bits, and its description.";

int run_methods(const qvcli::CommandLine& line) {
  if (!line.positional().empty()) {
    qvcli::print_error("methods takes no arguments");
    return qvcli::kExitUsage;
  }
  qvcmd::StaticModuleHost module;
  std::string error;
  if (!line.apply_settings(module.host(), &error)) {
    qvcli::print_error(error);
    return qvcli::kExitUsage;
  }
  const bool hardware = qv::hw_available() == 1;
  std::printf("%-14s %-9s %4s %4s  %s\n", "NAME", "ENGINE", "SEED", "KEY", "DESCRIPTION");
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    qv::RngMethod method{};
    engine.register_engine(&method, 0);
    const bool needs_hardware = method.state_bytes == 0;
    for (const char16_t* name : engine.names) {
      if (name == nullptr) continue;
      std::printf("%-14s %-9s %4d %4d  %s%s\n", qvhost::utf8(name).c_str(), method.name, method.seed_bits,
                  key_bits(method), method.description[0] != 0 ? method.description : "(no description)",
                  needs_hardware && !hardware ? " (hardware generator missing here: MTHYBRID is used)" : "");
    }
  }
  return qvcli::kExitOk;
}

}  // namespace

QVRAND_COMMAND(methods, 50, "list the method names and aliases with their engines", kMethodsUsage, {},
               run_methods);
