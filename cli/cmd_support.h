// Pieces shared by the qvrand commands: how numbers are printed and written, how seed and key literals
// are read, and the stream that draw and raw set up through qvalea::Stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_common.h"
#include "qvalea/stream.hpp"

namespace qvcli {

// The shortest text that reads back as the same double; any NaN is "nan".
std::string shortest_double(double value);
// printf("%.17g"), any NaN as "nan".
std::string double_17g(double value);
// The double as 8 little-endian bytes, as numpy.fromfile reads them.
void write_little_endian_double(std::FILE* out, double value);

// The options of draw and raw that describe their stream.
inline constexpr CommandOption kStreamOptions[] = {
    {"method", "NAME", "the stream's method (default: the configured one, else the library's default)"},
    {"seed", "X", "the stream's seed, used exactly as given (0 is the seed 0; none: an automatic seed)"},
    {"key", "X", "the stream's key, used exactly as given"},
    {"key-offset", "N", "the stream's key offset (default 0), within the method's field"},
    {"lenient", nullptr, "do what the host does: fall back, map or replace what is refused, warn, exit 0"},
};

// A seed or key literal: a plain integer (with an optional sign) exactly, anything else as a double.
// Nothing (with *error set) for text that is no number or an integer beyond 64 bits.
std::optional<qvalea::Number> parse_seed_literal(std::string_view text, std::string* error);

// On stderr, for a lenient stream whose set-up fell back to MTHYBRID: which name it was, and why.
void warn_of_fallback(std::string_view method, uint32_t status);

// Applies the command's settings to the library's built-in host and sets up the stream of the stream
// options. Nothing, after printing the problem, when an option is malformed or set-up fails (strict:
// an unknown method, a seed or key refused); *exit_code is then the status to exit with.
std::optional<qvalea::Stream> open_stream(const CommandLine& line, int* exit_code);

}  // namespace qvcli
