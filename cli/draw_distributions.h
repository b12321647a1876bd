// The distributions behind `qvrand draw` and `qvrand hist`, from the library's distribution table:
// parameter parsing, drawing through the table's rows, and the printing of variates.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/progress.h"
#include "qvalea/distributions.hpp"
#include "qvalea/stream.hpp"

namespace qvcli {

// How results are written: one per line as text ("%.17g", any NaN as "nan"; a vector's values on one
// line), or without separators as little-endian doubles or little-endian int64s.
enum class OutputFormat { text, binary, int64 };

// A distribution with its parameters read: the table's row they pick and their values.
struct DistributionRequest {
  const qvalea::DistributionRow* row = nullptr;
  std::vector<double> values;  // the number parameters, defaults filled in
  std::vector<double> list;    // the list parameter (table, dirichlet, multinomial)

  // Values per draw: 1, or a vector's length.
  size_t width() const { return row->vector ? list.size() : 1; }
  // One value of a scalar row (qvalea::draw: a strict stream throws for parameters outside the domain).
  double draw(qvalea::Stream& stream) const { return qvalea::draw(stream, *row, values, list); }
  // Draws into out, a whole number of draws.
  void fill(qvalea::Stream& stream, std::span<double> out) const {
    qvalea::fill(stream, *row, out, values, list);
  }
};

// Reads a distribution name and its parameters as the user typed them; nothing (and *error) for an
// unknown name (with the names it is close to), a wrong number of parameters or an unparsable one.
// The domain is left to the draw (a lenient stream takes what the host takes).
std::optional<DistributionRequest> parse_distribution(std::string_view what,
                                                      const std::vector<std::string>& params,
                                                      std::string* error);

// True when `what` names one of the distributions: qvrand's name (chisquare), the C++ name
// (chi_square) or numpy's (standard_normal).
bool is_distribution(std::string_view what);

// Draws `count` draws of distribution `what` with the given parameters (as the user typed them) and
// writes them to `out`. The number of parameters picks the row: normal alone, or normal LOC SCALE.
// With `fill` the array form runs once for all of them. Returns 0 after writing; 2 for a usage error
// (unknown name, wrong parameter count, unparsable number, a parameter outside the domain on a strict
// stream, before anything is written); 1 when the buffer for the array form cannot be had or a sampler
// ends without a value; errors are explained on stderr. The output stops at the first failed write
// (the caller's checked_output reports it).
int draw_distribution(qvalea::Stream& stream, std::string_view what, const std::vector<std::string>& params,
                      int64_t count, bool fill, std::FILE* out, OutputFormat format = OutputFormat::text,
                      Progress* progress = nullptr);

// Writes one result in the format (int64: the value converted, for whole numbers); false once a write
// to out has failed.
bool write_variate(std::FILE* out, double value, OutputFormat format);

// The engine operations that draw takes: next32, next64 and the conversion slots.
std::vector<std::string> engine_operation_names();

// The names of the distribution table (qvrand's), each once, in the table's order; with scalar_only
// those of the rows that draw one value (what hist takes).
std::vector<std::string> distribution_names(bool scalar_only = false);

// One line per row: its name and its parameters in order ([NAME=default] for those with a default),
// for the command's help.
void print_distribution_usage(std::FILE* out);

}  // namespace qvcli
