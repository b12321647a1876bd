// Pieces shared by the qvrand commands: how numbers are printed and written, how seed and key literals
// are read, and the stream that draw and raw set up through qvalea::Stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_common.h"
#include "cli/progress.h"
#include "qvalea/stream.hpp"

namespace qvcli {

// The shortest text that reads back as the same double; any NaN is "nan".
std::string shortest_double(double value);
// A decimal numeral as sign, significant digits (no leading or trailing zeros; none for zero) and the
// power of ten of the last digit; nothing for other forms (hexadecimal, nan, inf).
struct Decimal {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
  bool operator==(const Decimal&) const = default;
};
std::optional<Decimal> decimal_of(std::string_view text);
// False for a finite decimal numeral that no double holds exactly ("9007199254740993.0",
// "0.99999999999999999999"); true for every other text, numbers or not.
bool double_holds_exactly(std::string_view text);

// printf("%.17g"), any NaN as "nan".
std::string double_17g(double value);
// The double as 8 little-endian bytes, as numpy.fromfile reads them.
void write_little_endian_double(std::FILE* out, double value);
// The integer as 8 little-endian bytes (two's complement), as numpy.fromfile(dtype="<i8") reads them.
void write_little_endian_int64(std::FILE* out, int64_t value);
void write_little_endian_word(std::FILE* out, uint64_t bits);

// The options of draw and raw that describe their stream.
inline constexpr CommandOption kStreamOptions[] = {
    {"method", "NAME", "the stream's method (default: the configured one, else the library's default)"},
    {"seed", "X", "the stream's seed, used exactly as given (0 is the seed 0; none: an automatic seed)"},
    {"key", "X", "the stream's key, used exactly as given"},
    {"key-offset", "N", "the stream's key offset (default 0), within the method's field"},
    {"lenient", nullptr, "do what the host does: fall back, map or replace what is refused, warn, exit 0"},
};

// The options of the commands that can show a progress line.
inline constexpr CommandOption kProgressOptions[] = {
    {"progress", nullptr,
     "show the progress on stderr (shown by itself on a terminal after a couple of seconds)"},
    {"no-progress", nullptr, "never show the progress"},
};
// The progress mode the options ask for.
ProgressMode progress_mode(const CommandLine& line);

// A seed or key literal: a plain integer (with an optional sign) exactly, anything else as a double.
// Nothing (with *error set) for text that is no number, an integer beyond 64 bits, or a decimal that
// no double holds exactly ("9007199254740993.0"); lenient takes the nearest double after a warning.
std::optional<qvalea::Number> parse_seed_literal(std::string_view text, std::string* error,
                                                 bool lenient = false);

// On stderr, for a lenient stream whose set-up fell back to MTHYBRID: which name it was, and why.
void warn_of_fallback(std::string_view method, uint32_t status);

// Applies the command's settings to the library's built-in host and sets up the stream of the stream
// options. Nothing, after printing the problem, when an option is malformed or set-up fails (strict:
// an unknown method, a seed or key refused); *exit_code is then the status to exit with.
std::optional<qvalea::Stream> open_stream(const CommandLine& line, int* exit_code);

}  // namespace qvcli
