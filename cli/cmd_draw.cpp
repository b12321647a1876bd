// qvrand draw: one stream, COUNT results of an engine slot or a distribution, one per line.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "cli/draw_distributions.h"
#include "core/host_context.h"
#include "engines/conversion_slots.h"
#include "engines/rng_method.h"
#include "host/reference_host.h"

namespace {

bool is_engine_slot(std::string_view what) {
  return what == "next32" || what == "next64" || qv::find_conversion_slot(what) != nullptr;
}

// Prints count results of an engine slot; 2 when the method leaves the slot empty.
int draw_engine_slot(qv::RngStream* stream, std::string_view what, int64_t count) {
  const qv::RngMethod* method = stream->method;
  void* state = stream->engine_state;
  const std::string name(what);
  const bool empty = what == "next32"   ? method->next32 == nullptr
                     : what == "next64" ? method->next64 == nullptr
                                        : method->*qv::find_conversion_slot(what) == nullptr;
  if (empty) {
    std::fprintf(stderr, "qvrand: method %s has no %s operation\n", method->name, name.c_str());
    return qvcli::kExitUsage;
  }
  for (int64_t i = 0; i < count; ++i) {
    if (what == "next32") {
      std::printf("%" PRIu32 "\n", method->next32(state));
    } else if (what == "next64") {
      std::printf("%" PRIu64 "\n", method->next64(state));
    } else {
      std::printf("%s\n", qvcmd::double_17g((method->*qv::find_conversion_slot(what))(state)).c_str());
    }
  }
  return 0;
}

constexpr qvcli::OptionSpec kDrawOptions[] = {
    qvcmd::kStreamOptions[0],
    qvcmd::kStreamOptions[1],
    qvcmd::kStreamOptions[2],
    qvcmd::kStreamOptions[3],
    {"n", "COUNT", "number of results (default 1)"},
    {"fill", nullptr, "draw a distribution through its array form"},
};

constexpr const char* kDrawUsage =
    "draw [OPTIONS] WHAT [PARAM...]\n\n"
    "Creates one stream and prints COUNT results of WHAT, one per line. WHAT is an engine operation\n"
    "(next32 next64 uniform uniform_native32 uniform_scaled u32_redraw u32_mid u32_oc u32_co u32_cc\n"
    "u53_redraw u53_odd u53_oc u53_co u53_cc u64_redraw u64_odd u64_oc u64_co u64_cc uniform_full) or a\n"
    "distribution with its parameters ('qvrand draw' alone lists them). Raw words and counts print as\n"
    "decimal integers, doubles with 17 significant digits, the missing value as nan.";

int run_draw(const qvcli::CommandLine& line) {
  const std::vector<std::string>& positional = line.positional();
  int64_t count = 1;
  if (auto text = line.value("n")) {
    const std::optional<int64_t> parsed = qvcli::parse_integer(*text);
    if (!parsed || *parsed < 0) {
      qvcli::print_error("-n needs a whole number of at least 0, not '" + *text + "'");
      return qvcli::kExitUsage;
    }
    count = *parsed;
  }
  if (positional.empty()) {
    qvcli::print_error("draw needs WHAT: an engine operation or one of these distributions");
    print_distribution_usage(stderr);
    return qvcli::kExitUsage;
  }
  const std::string& what = positional.front();
  const std::vector<std::string> params(positional.begin() + 1, positional.end());
  const bool engine_slot = is_engine_slot(what);
  if (!engine_slot && !is_distribution(what)) {
    qvcli::print_error("'" + what + "' is neither an engine operation nor a distribution");
    return qvcli::kExitUsage;
  }
  if (engine_slot && (!params.empty() || line.has("fill"))) {
    qvcli::print_error(what + " takes no parameters and has no array form");
    return qvcli::kExitUsage;
  }
  const std::optional<qvcmd::StreamRequest> request = qvcmd::stream_request(line);
  if (!request) return qvcli::kExitUsage;

  qvcmd::StaticModuleHost module;
  std::string error;
  if (!line.apply_settings(module.host(), &error)) {
    qvcli::print_error(error);
    return qvcli::kExitUsage;
  }
  qvcmd::StreamPtr stream = qvcmd::make_stream(*request);
  return engine_slot ? draw_engine_slot(stream.get(), what, count)
                     : draw_distribution(stream.get(), what, params, count, line.has("fill"), stdout);
}

}  // namespace

QVRAND_COMMAND(draw, 30, "draw raw words, uniforms or variates from one stream", kDrawUsage, kDrawOptions,
               run_draw);
