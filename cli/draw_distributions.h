// The distributions behind `qvrand draw`, from the library's distribution table: parameter parsing,
// drawing through qvalea::Stream, and the printing of variates.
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

// How results are written: one per line as text ("%.17g", any NaN as "nan"), or without separators
// as little-endian doubles or little-endian int64s.
enum class OutputFormat { text, binary, int64 };

// A distribution with its parameters read: the form they pick and their values.
struct DistributionRequest {
  const qvalea::Distribution* distribution = nullptr;
  const qvalea::DistributionForm* form = nullptr;
  qvalea::DistributionArguments values;  // real and whole parameters
  std::vector<double> list;              // the probabilities of table

  qvalea::DistributionArguments arguments() const {
    qvalea::DistributionArguments all = values;
    all.list = list;
    return all;
  }
  // One value through the scalar form; values into out through the array form.
  double draw(qvalea::Stream& stream) const { return form->scalar(stream, arguments()); }
  void fill(qvalea::Stream& stream, std::span<double> out) const { form->array(stream, out, arguments()); }
};

// Reads a distribution name and its parameters as the user typed them; nothing (and *error) for an
// unknown name (with the names it is close to), a wrong number of parameters or an unparsable one.
std::optional<DistributionRequest> parse_distribution(std::string_view what,
                                                      const std::vector<std::string>& params,
                                                      std::string* error);

// True when `what` names one of the distributions, by its name (bernoulli, chisquare, ...) or
// its C++ name (chi_square, neg_binomial, ...).
bool is_distribution(std::string_view what);

// Draws `count` variates of distribution `what` with the given parameters (as the user typed them)
// and writes them to `out`. The number of parameters picks the form: normal alone, or normal MEAN SD.
// With `fill` the array form runs once for all of them. Returns 0 after writing, 2 for a usage error
// (unknown name, wrong parameter count, unparsable number, a parameter outside a scaled form's domain)
// and 1 when the buffer for the array form cannot be had; errors are explained on stderr.
// The output stops at the first failed write (the caller's checked_output reports it).
int draw_distribution(qvalea::Stream& stream, std::string_view what, const std::vector<std::string>& params,
                      int64_t count, bool fill, std::FILE* out, OutputFormat format = OutputFormat::text,
                      Progress* progress = nullptr);

// Writes one result in the format (int64: the value converted, for whole numbers); false once a write
// to out has failed.
bool write_variate(std::FILE* out, double value, OutputFormat format);

// The engine operations that draw takes: next32, next64 and the conversion slots.
std::vector<std::string> engine_operation_names();

// The names of the distribution table, in its order.
std::vector<std::string> distribution_names();

// One line per distribution: its name and its parameters in order, for the command's help.
void print_distribution_usage(std::FILE* out);
// One line per location and scale form (normal mean sd, ...).
void print_scaled_usage(std::FILE* out);

}  // namespace qvcli
