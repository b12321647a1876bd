// qvrand draw: one stream, COUNT results of an engine operation or a distribution, one per line (or as
// little-endian doubles).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "cli/densities.h"
#include "cli/draw_distributions.h"
#include "cli/value_output.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace qvcli {
namespace {

// Checks the draw command's options, opens one stream and prints or writes COUNT values from it.
// run_draw reads the command line and settles the name to draw, the output format and the digits
// before it opens the stream. It then hands the stream to one path: engine operations, bounded
// integers, int64 variates, or draw_distribution for the rest. Distribution parameters are parsed
// on those later paths, so mistakes in them show up only once the stream is open. Binary mode and
// buffering are set before the first value is written.
bool is_engine_operation(std::string_view what) {
  return what == "next32" || what == "next64" || qvalea::is_conversion_slot(what);
}
}  // namespace

// Visible outside this file because the completion script offers the same names. run_draw uses the
// list only for its did-you-mean hint, while is_engine_operation decides what is accepted. A new
// operation therefore has to be added here and in the text of kDrawUsage as well, or it will draw
// but be neither suggested nor documented.
std::vector<std::string> engine_operation_names() {
  return {"next32",  "next64", "uniform",     "uniform_native32", "uniform_scaled", "u32_redraw",
          "u32_mid", "u32_oc", "u32_co",      "u32_cc",           "u53_redraw",     "u53_odd",
          "u53_oc",  "u53_co", "u53_cc",      "u64_redraw",       "u64_odd",        "u64_oc",
          "u64_co",  "u64_cc", "uniform_full"};
}

namespace {

// Prints count results of an engine operation; 2 when the method leaves it empty or its words do not
// fit the binary format.
int draw_engine_operation(qvalea::Stream& stream, std::string_view what, int64_t count, OutputFormat format,
                          Progress& progress) {
  const std::string name(what);
  // The two raw word operations come from stream.generate and not from a named slot, so has_slot
  // is not asked about them.
  const bool raw = what == "next32" || what == "next64";
  if (!raw && !stream.has_slot(what)) {
    print_error("method " + stream.method_name() + " has no " + name + " operation");
    return kExitUsage;
  }
  // A double holds whole numbers exactly only up to 2^53, and the upper half of the 64-bit words
  // exceeds the largest int64. Refusing both binary formats here is also what lets the next64
  // branch below print text without looking at the format.
  if (what == "next64" && format != OutputFormat::text) {
    print_error(
        "next64 words do not fit a double or an int64: 'qvrand raw --words64' writes them as they are");
    return kExitUsage;
  }
  // After this check int64 is left only for next32, whose --binary form is int64 too. The loop
  // below can therefore treat every format other than text alike.
  if (what != "next32" && format == OutputFormat::int64) {
    print_error("--int64 writes whole numbers; " + name + " gives doubles (--binary writes them)");
    return kExitUsage;
  }
  // Words come in blocks through the engine's bulk path (the words n single draws give), conversions
  // one at a time; the block goes out in one write.
  BlockOutput output(console().out);
  constexpr size_t kBlock = 4096;
  std::vector<uint64_t> words(kBlock);
  std::vector<uint32_t> halves(kBlock);
  // A failed write ends the loop at the next block, so a huge COUNT does not go on drawing values
  // that nobody receives.
  for (int64_t done = 0; done < count && !output.failed();) {
    // The last block is cut to what remains: a count of 10000 goes out as 4096, 4096 and 1808. A
    // block never exceeds kBlock, the size of both buffers.
    const size_t block = static_cast<size_t>(std::min<int64_t>(count - done, static_cast<int64_t>(kBlock)));
    if (what == "next32") {
      stream.generate(std::span<uint32_t>(halves.data(), block));
      for (size_t i = 0; i < block; ++i) {
        if (format == OutputFormat::text) {
          output.text_line(uint64_t{halves[i]});
        } else {
          // Widening a 32-bit word to int64 keeps its value, so the largest word, 4294967295, is
          // written as a positive number in 8 bytes.
          output.little_endian(int64_t{halves[i]});
        }
      }
    } else if (what == "next64") {
      stream.generate(std::span<uint64_t>(words.data(), block));
      for (size_t i = 0; i < block; ++i)
        output.text_line(words[i]);
    } else {
      for (size_t i = 0; i < block; ++i) {
        // The dereference relies on the has_slot check at the top, which has already turned away
        // methods without this operation.
        const double value = *stream.draw(what);
        if (format == OutputFormat::text) {
          output.text_line(value);
        } else {
          output.little_endian(value);
        }
      }
    }
    done += static_cast<int64_t>(block);
    progress.advance(block);
  }
  output.flush();
  return kExitOk;
}

// integers LOW HIGH: uniform integers in [LOW, HIGH), printed as integers (or written as int64s).
int draw_integers(qvalea::Stream& stream, const std::vector<std::string>& params, int64_t count,
                  OutputFormat format, Progress& progress) {
  // Both stay empty unless exactly two parameters are given, and a word that is not a whole number
  // leaves its own side empty. One test below thus covers 'integers 5' and 'integers 1 x' alike.
  std::optional<int64_t> low, high;
  if (params.size() == 2) {
    low = parse_integer(params[0]);
    high = parse_integer(params[1]);
  }
  if (!low || !high) return usage_error(*find_command("draw"), "integers takes 2 whole numbers (low high)");
  BlockOutput output(console().out);
  // The bounds are not compared here: stream.integers throws invalid_argument for those it
  // refuses, and that becomes a usage error with its message.
  try {
    for (int64_t i = 0; i < count && !output.failed(); ++i) {
      const int64_t value = stream.integers(*low, *high);
      if (format == OutputFormat::text) {
        output.text_line(value);
      } else {
        output.little_endian(value);
      }
      progress.advance(1);
    }
  } catch (const std::invalid_argument& bad) {
    return usage_error(*find_command("draw"), bad.what());
  } catch (const qvalea::Error& stuck) {  // the stream repeats itself
    // The values drawn so far leave the block buffer first and the C stream's buffer second, so
    // they are out before the error message is printed.
    output.flush();
    std::fflush(console().out);
    print_error(stuck.what());
    return kExitFailure;
  }
  return kExitOk;
}

// A discrete distribution's variates as int64s: each must be a whole number; the missing value (what
// invalid parameters give) is refused rather than written as some integer.
int draw_whole_variates(qvalea::Stream& stream, const std::string& what,
                        const std::vector<std::string>& params, int64_t count, Progress& progress) {
  std::string error;
  const std::optional<DistributionRequest> request = parse_distribution(what, params, &error);
  if (!request) return usage_error(*find_command("draw"), error);
  // Both this test and the next read the distribution's table row, so a distribution that cannot
  // fit the format is turned away before a value is drawn.
  if (!request->row->integral)
    return usage_error(*find_command("draw"),
                       "--int64 writes whole numbers; " + what + " gives doubles (--binary writes them)");
  if (request->row->vector)
    return usage_error(*find_command("draw"), "--int64 writes one value at a time; " + what +
                                                  " draws vectors (--binary writes them)");
  // This path writes straight to the C stream without a BlockOutput, so the loop asks ferror
  // whether a write has failed.
  std::FILE* out = console().out;
  for (int64_t i = 0; i < count && !std::ferror(out); ++i) {
    double value;
    try {
      value = request->draw(stream);
    } catch (const qvalea::Error& refused) {
      // Only a parameter outside the domain counts as a mistake on the command line. Any other
      // engine error is reported as work that failed, with the other exit code.
      if (refused.code() == qvalea::status::parameter_outside_domain)
        return usage_error(*find_command("draw"), refused.what());
      print_error(refused.what());
      return kExitFailure;
    }
    // The bound is 2^53, up to which a double holds every whole number, and it keeps the cast
    // below well inside int64. The comparison is negated so that NaN, for which every comparison
    // is false, is refused too. For example 3.0 passes, 2.5 fails because its floor is 2, and an
    // infinity fails the bound.
    if (!(std::fabs(value) <= 9007199254740992.0) || std::floor(value) != value) {
      print_error(what + " gave " + double_17g(value) +
                  " (the missing value, for parameters it does not take): an int64 cannot carry it; "
                  "--binary writes it as a double");
      return kExitFailure;
    }
    write_little_endian_int64(out, static_cast<int64_t>(value));
    progress.advance(1);
  }
  return kExitOk;
}

// A null value name marks a plain flag, and the completion script sorts options by it. The names
// carry no dashes, and line.value and line.has look them up in that same bare form.
constexpr CommandOption kDrawOwnOptions[] = {
    {"n", "COUNT", "number of results (default 1)"},
    {"fill", nullptr, "draw a distribution through its array form"},
    {"binary", nullptr,
     "write little-endian binary: doubles, but int64s for next32 and integers (numpy.fromfile reads them)"},
    {"int64", nullptr, "write a discrete distribution's values as little-endian int64s"},
    {"digits", "N", "write doubles as text with N significant digits, 1 to 17 (printf's %.Ng; default 17)"},
};
constexpr auto kDrawOptions = join_options(kStreamOptions, kDrawOwnOptions, kProgressOptions);

// The first blank line ends the synopsis: the manual page splits the text there and sets the two
// parts differently, so keep exactly one synopsis block at the top.
constexpr const char* kDrawUsage =
    "draw [OPTIONS] WHAT [PARAM...]\n\n"
    "Creates one stream and prints COUNT results of WHAT, one per line. WHAT is an engine operation\n"
    "(next32 next64 uniform uniform_native32 uniform_scaled u32_redraw u32_mid u32_oc u32_co u32_cc\n"
    "u53_redraw u53_odd u53_oc u53_co u53_cc u64_redraw u64_odd u64_oc u64_co u64_cc uniform_full),\n"
    "'integers LOW HIGH' (uniform on [LOW, HIGH) without bias), or a distribution with its parameters\n"
    "('qvrand draw' alone lists them; the C++ names such as chi_square and numpy's such as\n"
    "standard_normal are accepted too; a vector, as dirichlet's, prints on one line). Raw words and\n"
    "counts print as decimal integers, doubles with 17 significant digits (--digits N: N, as %.Ng\n"
    "prints them), the missing value as nan.\n"
    "--binary writes doubles as 8 little-endian bytes each (numpy.fromfile(f, \"<f8\")), next32 words and\n"
    "integers as little-endian int64s (\"<i8\"); --int64 writes a discrete distribution's values\n"
    "(bernoulli binomial geometric poisson zipf ...: those of whole numbers) as int64s as well. A\n"
    "parameter outside the distribution's domain exits 2 naming it; --lenient prints the host's\n"
    "missing value instead.";

void print_distribution_lists(std::FILE* to) {
  std::fprintf(to, "Distributions ([NAME=default] may be left out):\n");
  print_distribution_usage(to);
}

// For 'draw -n 2 normal 100 15' the count is 2, WHAT is normal and the parameters are 100 and 15,
// so the call ends in draw_distribution with text output. Every check that needs only the command
// line comes before open_stream.
int run_draw(const CommandLine& line) {
  const Command& draw = line.command();
  const std::vector<std::string>& positional = line.positional();
  int64_t count = 1;
  if (auto text = line.value("n")) {
    const std::optional<int64_t> parsed = parse_integer(*text);
    // Zero is accepted and draws nothing.
    if (!parsed || *parsed < 0)
      return usage_error(draw, "-n needs a whole number of at least 0, not '" + *text + "'");
    count = *parsed;
  }
  if (positional.empty()) {
    print_error("draw needs WHAT: an engine operation, integers, or one of these distributions");
    print_distribution_lists(console().err);
    return kExitUsage;
  }
  const std::string& what = positional.front();
  const std::vector<std::string> params(positional.begin() + 1, positional.end());
  const bool fill = line.has("fill");
  // "uniform" is an engine operation alone and the distribution's location and scale form with bounds.
  const bool engine_operation = is_engine_operation(what) && params.empty() && !fill;
  // The uniform distribution draws the stream's uniform conversion, through its array form in blocks.
  const bool uniform_conversion = engine_operation && what == "uniform";
  // integers belongs to neither list, so it is named separately, both in this test and among the
  // names for the hint.
  if (!engine_operation && !is_distribution(what) && what != "integers") {
    std::vector<std::string> names = distribution_names();
    const std::vector<std::string> operations = engine_operation_names();
    names.insert(names.end(), operations.begin(), operations.end());
    names.emplace_back("integers");
    return usage_error(
        draw, "'" + what + "' is neither an engine operation nor a distribution" + did_you_mean(what, names));
  }
  // A name that is also a distribution passes, because with parameters or --fill it means the
  // distribution: 'uniform 0 10' goes on while 'next32 5' stops here.
  if (is_engine_operation(what) && !is_distribution(what) && (!params.empty() || fill))
    return usage_error(draw, what + " takes no parameters and has no array form");
  if (line.has("binary") && line.has("int64"))
    return usage_error(draw, "--binary and --int64 exclude each other");
  if (line.has("int64") && fill)
    return usage_error(draw, "--int64 draws one value at a time; leave out --fill");
  // The two binary options cannot both be present by now, so the order of the tests does not
  // matter.
  const OutputFormat format = line.has("int64")    ? OutputFormat::int64
                              : line.has("binary") ? OutputFormat::binary
                                                   : OutputFormat::text;
  int digits = kAllDigits;
  if (auto text = line.value("digits")) {
    const std::optional<int64_t> parsed = parse_integer(*text);
    // The range is checked on the 64-bit value, before the cast to int. Seventeen significant
    // digits are enough to tell any two doubles apart.
    if (!parsed || *parsed < 1 || *parsed > kAllDigits)
      return usage_error(draw, "--digits needs a whole number from 1 to 17, not '" + *text + "'");
    if (format != OutputFormat::text)
      return usage_error(draw, "--digits is for text; binary output has every bit");
    digits = static_cast<int>(*parsed);
  }
  // Nothing below mentions this object by name, but as a named local it lives until the draw
  // functions have returned.
  const TextDigits digits_of_this_run(digits);
  int exit_code = kExitOk;
  std::optional<qvalea::Stream> stream = open_stream(line, &exit_code);
  if (!stream) return exit_code;
#if defined(_WIN32)
  // In text mode Windows writes each byte 0x0A as two bytes, which would shift everything after it
  // in binary output. The mode has to change before the first value is written.
  if (format != OutputFormat::text && console().out == stdout) _setmode(_fileno(stdout), _O_BINARY);
#endif
  // Values go out in large blocks: one write a megabyte rather than one a few kilobytes.
  if (count > 4096) std::setvbuf(console().out, nullptr, _IOFBF, 1 << 20);
  Progress progress(progress_mode(line), static_cast<uint64_t>(count), "values");
  if (engine_operation && !uniform_conversion)
    return draw_engine_operation(*stream, what, count, format, progress);
  // This has to come before the int64 test, since draw_integers handles that format itself and
  // draw_whole_variates would look integers up as a distribution.
  if (what == "integers") return draw_integers(*stream, params, count, format, progress);
  if (format == OutputFormat::int64) return draw_whole_variates(*stream, what, params, count, progress);
  return draw_distribution(*stream, what, params, count, fill, console().out, format,
                           fill ? nullptr : &progress);
}

}  // namespace
}  // namespace qvcli

QVRAND_COMMAND(draw, 30, "draw raw words, uniforms or variates from one stream", qvcli::kDrawUsage,
               qvcli::kDrawOptions, qvcli::run_draw);
