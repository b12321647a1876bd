// The distributions behind `qvrand draw`, from the library's distribution table: parameter parsing,
// drawing through qvalea::Stream, and the printing of variates.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "qvalea/stream.hpp"

namespace qvcli {

// How results are written: one per line as text ("%.17g", any NaN as "nan"), or as little-endian
// doubles without separators.
enum class OutputFormat { text, binary };

// True when `what` names one of the distributions, by its name (bernoulli, chisquare, ...) or
// its C++ name (chi_square, neg_binomial, ...).
bool is_distribution(std::string_view what);

// Draws `count` variates of distribution `what` with the given parameters (as the user typed them)
// and writes them to `out`. The number of parameters picks the form: normal alone, or normal MEAN SD.
// With `fill` the array form runs once for all of them. Returns 0 after writing, 2 for a usage error
// (unknown name, wrong parameter count, unparsable number, a parameter outside a scaled form's domain)
// and 1 when the buffer for the array form cannot be had; errors are explained on stderr.
int draw_distribution(qvalea::Stream& stream, std::string_view what, const std::vector<std::string>& params,
                      int64_t count, bool fill, std::FILE* out, OutputFormat format = OutputFormat::text);

// Writes one result in the format.
void write_variate(std::FILE* out, double value, OutputFormat format);

// One line per distribution: its name and its parameters in order, for the command's help.
void print_distribution_usage(std::FILE* out);
// One line per location and scale form (normal mean sd, ...).
void print_scaled_usage(std::FILE* out);

}  // namespace qvcli
