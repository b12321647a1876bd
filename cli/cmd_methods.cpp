// qvrand methods: every method name and alias with the engine it selects, its description and the
// widths of its seed and key.
#include <bit>
#include <cstdint>
#include <cstdio>

#include "engines/hardware.h"
#include "engines/rng_method.h"
#include "frame/host_context.h"
#include "host/reference_host.h"
#include "stream/method_aliases.h"

namespace {

int key_bits(const qv::RngMethod& method) {
  return 64 - std::countl_zero(method.max_key);
}

}  // namespace

int cmd_methods(int argc, char** argv) {
  if (argc > 0) {
    std::fprintf(stderr, "qvrand: methods takes no arguments (got %s)\n", argv[0]);
    return 2;
  }
  qvhost::StderrSink sink;
  qvhost::ReferenceHost host(&sink);
  qv::host_context = host.context();
  const bool hardware = qv::hw_available() == 1;
  std::printf("%-14s %-9s %4s %4s  %s\n", "NAME", "ENGINE", "SEED", "KEY", "DESCRIPTION");
  for (int32_t i = 0; i < qv::method_alias_count(); ++i) {
    const qv::MethodAlias& alias = qv::method_alias(i);
    qv::RngMethod method{};
    alias.register_engine(&method, 0);
    const bool needs_hardware = method.state_bytes == 0;
    std::printf("%-14s %-9s %4d %4d  %s%s\n", qvhost::utf8(alias.text).c_str(), method.name, method.seed_bits,
                key_bits(method), method.description[0] != 0 ? method.description : "(no description)",
                needs_hardware && !hardware ? " (hardware generator missing here: MTHYBRID is used)" : "");
  }
  qv::host_context = nullptr;
  return 0;
}
