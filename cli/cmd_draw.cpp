// qvrand draw: one stream, COUNT results of an engine slot or a distribution, one per line.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cmd_support.h"
#include "cli/draw_distributions.h"
#include "engines/rng_method.h"
#include "frame/host_context.h"
#include "host/reference_host.h"

namespace {

constexpr int kUsageError = 2;

struct UniformSlot {
  const char* name;
  qv::UniformFn qv::RngMethod::*slot;
};

constexpr UniformSlot kUniformSlots[] = {
    {"uniform", &qv::RngMethod::uniform},
    {"uniform_native32", &qv::RngMethod::uniform_native32},
    {"uniform_scaled", &qv::RngMethod::uniform_scaled},
    {"u32_redraw", &qv::RngMethod::u32_redraw},
    {"u32_mid", &qv::RngMethod::u32_mid},
    {"u32_oc", &qv::RngMethod::u32_oc},
    {"u32_co", &qv::RngMethod::u32_co},
    {"u32_cc", &qv::RngMethod::u32_cc},
    {"u53_redraw", &qv::RngMethod::u53_redraw},
    {"u53_odd", &qv::RngMethod::u53_odd},
    {"u53_oc", &qv::RngMethod::u53_oc},
    {"u53_co", &qv::RngMethod::u53_co},
    {"u53_cc", &qv::RngMethod::u53_cc},
    {"u64_redraw", &qv::RngMethod::u64_redraw},
    {"u64_odd", &qv::RngMethod::u64_odd},
    {"u64_oc", &qv::RngMethod::u64_oc},
    {"u64_co", &qv::RngMethod::u64_co},
    {"u64_cc", &qv::RngMethod::u64_cc},
    {"uniform_full", &qv::RngMethod::uniform_full},
};

const UniformSlot* find_uniform_slot(std::string_view what) {
  for (const UniformSlot& slot : kUniformSlots)
    if (what == slot.name) return &slot;
  return nullptr;
}

bool is_engine_slot(std::string_view what) {
  return what == "next32" || what == "next64" || find_uniform_slot(what) != nullptr;
}

void usage() {
  std::fprintf(stderr,
               "usage: qvrand draw [OPTIONS] WHAT [PARAM...]\n"
               "  WHAT: next32 next64");
  for (const UniformSlot& slot : kUniformSlots)
    std::fprintf(stderr, " %s", slot.name);
  std::fprintf(stderr, "\n        or a distribution:\n");
  print_distribution_usage(stderr);
  std::fprintf(stderr,
               "  --method NAME     the stream's method (default: the configured one, else MTHYBRID)\n"
               "  --seed X          the stream's seed as the caller gives it\n"
               "  --key X           the stream's key as the caller gives it\n"
               "  --key-offset N    the stream's key offset (default 0)\n"
               "  -n COUNT          number of results (default 1)\n"
               "  --fill            the array form of a distribution\n"
               "  --set KEY=VALUE   store VALUE under KEY (a number as a double, otherwise as text)\n");
}

// Prints count results of an engine slot; 2 when the method leaves the slot empty.
int draw_engine_slot(qv::RngStream* stream, std::string_view what, int64_t count) {
  const qv::RngMethod* method = stream->method;
  void* state = stream->engine_state;
  const std::string name(what);
  const bool empty = what == "next32"   ? method->next32 == nullptr
                     : what == "next64" ? method->next64 == nullptr
                                        : method->*(find_uniform_slot(what)->slot) == nullptr;
  if (empty) {
    std::fprintf(stderr, "qvrand: method %s has no %s operation\n", method->name, name.c_str());
    return kUsageError;
  }
  for (int64_t i = 0; i < count; ++i) {
    if (what == "next32") {
      std::printf("%" PRIu32 "\n", method->next32(state));
    } else if (what == "next64") {
      std::printf("%" PRIu64 "\n", method->next64(state));
    } else {
      std::printf("%s\n", qvcmd::double_17g((method->*(find_uniform_slot(what)->slot))(state)).c_str());
    }
  }
  return 0;
}

}  // namespace

int cmd_draw(int argc, char** argv) {
  qvhost::StderrSink sink;
  qvhost::ReferenceHost host(&sink);
  qvcmd::StreamRequest request;
  int64_t count = 1;
  bool fill = false;
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const int taken = qvcmd::take_stream_option(argc, argv, i, request);
    if (taken < 0) return usage(), kUsageError;
    if (taken > 0) continue;
    if (arg == "-n" || arg == "--set") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qvrand: %s needs a value\n", argv[i]);
        return usage(), kUsageError;
      }
      const char* value = argv[++i];
      if (arg == "-n") {
        if (!qvcmd::parse_signed(value, &count) || count < 0) {
          std::fprintf(stderr, "qvrand: -n needs a whole number of at least 0, not '%s'\n", value);
          return usage(), kUsageError;
        }
      } else if (!qvcmd::apply_store_option(host, arg, value)) {
        return usage(), kUsageError;
      }
    } else if (arg == "--fill") {
      fill = true;
    } else if (arg.size() > 1 && arg[0] == '-' && !qvcmd::parse_double(arg, nullptr)) {
      std::fprintf(stderr, "qvrand: unknown option %s\n", argv[i]);
      return usage(), kUsageError;
    } else {
      positional.emplace_back(argv[i]);
    }
  }
  if (positional.empty()) {
    std::fprintf(stderr, "qvrand: draw needs WHAT\n");
    return usage(), kUsageError;
  }
  const std::string what = positional.front();
  const std::vector<std::string> params(positional.begin() + 1, positional.end());
  const bool engine_slot = is_engine_slot(what);
  if (!engine_slot && !is_distribution(what)) {
    std::fprintf(stderr, "qvrand: '%s' is neither an engine operation nor a distribution\n", what.c_str());
    return usage(), kUsageError;
  }
  if (engine_slot && (!params.empty() || fill)) {
    std::fprintf(stderr, "qvrand: %s takes no parameters and has no array form\n", what.c_str());
    return usage(), kUsageError;
  }

  qv::host_context = host.context();
  qvcmd::StreamPtr stream = qvcmd::make_stream(request);
  const int status = engine_slot ? draw_engine_slot(stream.get(), what, count)
                                 : draw_distribution(stream.get(), what, params, count, fill, stdout);
  qv::host_context = nullptr;
  return status;
}
