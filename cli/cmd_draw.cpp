// qvrand draw: one stream, COUNT results of an engine operation or a distribution, one per line (or as
// little-endian doubles).
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "cli/draw_distributions.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace qvcli {
namespace {

bool is_engine_operation(std::string_view what) {
  return what == "next32" || what == "next64" || qvalea::is_conversion_slot(what);
}

// Prints count results of an engine operation; 2 when the method leaves it empty or its words do not
// fit a double.
int draw_engine_operation(qvalea::Stream& stream, std::string_view what, int64_t count, OutputFormat format) {
  const std::string name(what);
  const bool raw = what == "next32" || what == "next64";
  if (!raw && !stream.has_slot(what)) {
    print_error("method " + stream.method_name() + " has no " + name + " operation");
    return kExitUsage;
  }
  if (what == "next64" && format == OutputFormat::binary) {
    print_error("next64 words do not fit a double: 'qvrand raw --words64' writes them as they are");
    return kExitUsage;
  }
  for (int64_t i = 0; i < count; ++i) {
    if (what == "next32") {
      const uint32_t word = stream.next32();
      if (format == OutputFormat::binary) {
        write_variate(stdout, word, format);
      } else {
        std::printf("%" PRIu32 "\n", word);
      }
    } else if (what == "next64") {
      std::printf("%" PRIu64 "\n", stream.next64());
    } else {
      const double value = *stream.draw(what);
      if (format == OutputFormat::binary) {
        write_variate(stdout, value, format);
      } else {
        std::printf("%s\n", double_17g(value).c_str());
      }
    }
  }
  return kExitOk;
}

// integers LOW HIGH: uniform integers in [LOW, HIGH), printed as integers (or written as doubles).
int draw_integers(qvalea::Stream& stream, const std::vector<std::string>& params, int64_t count,
                  OutputFormat format) {
  std::optional<int64_t> low, high;
  if (params.size() == 2) {
    low = parse_integer(params[0]);
    high = parse_integer(params[1]);
  }
  if (!low || !high) {
    print_error("integers takes 2 whole numbers (low high)");
    return kExitUsage;
  }
  try {
    for (int64_t i = 0; i < count; ++i) {
      const int64_t value = stream.integers(*low, *high);
      if (format == OutputFormat::binary) {
        write_variate(stdout, static_cast<double>(value), format);
      } else {
        std::printf("%" PRId64 "\n", value);
      }
    }
  } catch (const std::invalid_argument& bad) {
    print_error(bad.what());
    return kExitUsage;
  } catch (const qvalea::Error& stuck) {  // the stream repeats itself
    std::fflush(stdout);
    print_error(stuck.what());
    return kExitFailure;
  }
  return kExitOk;
}

constexpr CommandOption kDrawOptions[] = {
    kStreamOptions[0],
    kStreamOptions[1],
    kStreamOptions[2],
    kStreamOptions[3],
    kStreamOptions[4],
    {"n", "COUNT", "number of results (default 1)"},
    {"fill", nullptr, "draw a distribution through its array form"},
    {"binary", nullptr, "write the results as little-endian doubles (numpy.fromfile reads them)"},
};

constexpr const char* kDrawUsage =
    "draw [OPTIONS] WHAT [PARAM...]\n\n"
    "Creates one stream and prints COUNT results of WHAT, one per line. WHAT is an engine operation\n"
    "(next32 next64 uniform uniform_native32 uniform_scaled u32_redraw u32_mid u32_oc u32_co u32_cc\n"
    "u53_redraw u53_odd u53_oc u53_co u53_cc u64_redraw u64_odd u64_oc u64_co u64_cc uniform_full),\n"
    "'integers LOW HIGH' (uniform on [LOW, HIGH) without bias), or a distribution with its parameters\n"
    "('qvrand draw' alone lists them; the C++ names such as chi_square are accepted too). Raw words and\n"
    "counts print as decimal integers, doubles with 17 significant digits, the missing value as nan.";

void print_distribution_lists(std::FILE* to) {
  std::fprintf(to, "Distributions:\n");
  print_distribution_usage(to);
  std::fprintf(to, "Location and scale forms:\n");
  print_scaled_usage(to);
}

int run_draw(const CommandLine& line) {
  const std::vector<std::string>& positional = line.positional();
  int64_t count = 1;
  if (auto text = line.value("n")) {
    const std::optional<int64_t> parsed = parse_integer(*text);
    if (!parsed || *parsed < 0) {
      print_error("-n needs a whole number of at least 0, not '" + *text + "'");
      return kExitUsage;
    }
    count = *parsed;
  }
  if (positional.empty()) {
    print_error("draw needs WHAT: an engine operation, integers, or one of these distributions");
    print_distribution_lists(stderr);
    return kExitUsage;
  }
  const std::string& what = positional.front();
  const std::vector<std::string> params(positional.begin() + 1, positional.end());
  const bool fill = line.has("fill");
  // "uniform" is an engine operation alone and the distribution's location and scale form with bounds.
  const bool engine_operation = is_engine_operation(what) && params.empty() && !fill;
  if (!engine_operation && !is_distribution(what) && what != "integers") {
    print_error("'" + what + "' is neither an engine operation nor a distribution");
    return kExitUsage;
  }
  if (is_engine_operation(what) && !is_distribution(what) && (!params.empty() || fill)) {
    print_error(what + " takes no parameters and has no array form");
    return kExitUsage;
  }
  int exit_code = kExitOk;
  std::optional<qvalea::Stream> stream = open_stream(line, &exit_code);
  if (!stream) return exit_code;
  const OutputFormat format = line.has("binary") ? OutputFormat::binary : OutputFormat::text;
#if defined(_WIN32)
  if (format == OutputFormat::binary) _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (engine_operation) return draw_engine_operation(*stream, what, count, format);
  if (what == "integers") return draw_integers(*stream, params, count, format);
  return draw_distribution(*stream, what, params, count, fill, stdout, format);
}

}  // namespace
}  // namespace qvcli

QVRAND_COMMAND(draw, 30, "draw raw words, uniforms or variates from one stream", qvcli::kDrawUsage,
               qvcli::kDrawOptions, qvcli::run_draw);
