// The distributions behind `qvrand draw`.
#include "cli/draw_distributions.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "cli/draw_blocks.h"
#include "cli/value_output.h"
#include "qvalea/distributions.hpp"

namespace qvcli {
namespace {

// The text as a whole is one number, else false.
bool parse_real(const std::string& text, double* value) {
  // White space in front is refused before parse_double is asked. The cast matters: isspace is
  // undefined for a negative value, which a plain char above 127 can be.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  const std::optional<double> number = parse_double(text);
  if (!number) return false;
  *value = *number;
  return true;
}

// Only the last parameter is looked at, so a list has to close its row. The empty test comes first
// because back() on an empty sequence is undefined.
bool takes_list(const qvalea::DistributionRow& row) {
  return !row.parameters.empty() && row.parameters.back().kind == qvalea::ParameterKind::list;
}

// "a b" or "[loc=0] [scale=1]", "n pvals..." for the row's parameters.
std::string parameter_names(const qvalea::DistributionRow& row) {
  std::string names;
  for (const qvalea::RowParameter& parameter : row.parameters) {
    if (!names.empty()) names += ' ';
    // A list named by one word gets the dots; a list name that already holds a space, as in "n
    // pvals...", spells out its own form and is left as it stands.
    if (parameter.kind == qvalea::ParameterKind::list && parameter.name.find(' ') == std::string_view::npos) {
      names += std::string(parameter.name) + "...";
    } else if (parameter.fallback) {
      char fallback[32];
      // %g keeps six significant digits, so even -1.23457e-308 takes 13 characters and 32 bytes
      // are ample.
      std::snprintf(fallback, sizeof fallback, "%g", *parameter.fallback);
      names += "[" + std::string(parameter.name) + "=" + fallback + "]";
    } else {
      names += parameter.name;
    }
  }
  return names;
}

// The empty test keeps an empty name typed by the user from matching each row that has no numpy
// name.
bool named(const qvalea::DistributionRow& row, std::string_view name) {
  return row.name == name || row.cpp_name == name || (!row.numpy_name.empty() && row.numpy_name == name);
}

// "beta takes 2 parameters (a b), got 1"; with several rows of one name "normal takes 0 parameters,
// or 2 ([loc=0] [scale=1]), got 3".
std::string count_error(std::string_view what, size_t given) {
  std::string forms;
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    if (!named(row, what)) continue;
    const size_t count = row.parameters.size();
    forms += forms.empty() ? "" : ", or ";
    // The word "parameters" is added only while forms is still empty, that is for the first
    // matching row; the right side is built before += changes forms. A list counts as one
    // parameter in the row and needs at least one value, so a row of one number and a list reads
    // "2 or more".
    forms += (takes_list(row) ? std::to_string(count) + " or more" : std::to_string(count)) +
             (forms.empty() ? (count == 1 && !takes_list(row) ? " parameter" : " parameters") : "") +
             (count == 0 ? "" : " (" + parameter_names(row) + ")");
  }
  return std::string(what) + " takes " + forms + ", got " + std::to_string(given);
}

// Expects a row already matched to the number of texts: without a list, a text too many would
// index past the row's parameters. With one number before the list, "10 0.2 0.8" puts 10 in values
// and 0.2 and 0.8 in list. After a failure parsed may be partly filled, and parse_distribution
// drops it.
bool parse_parameters(const qvalea::DistributionRow& row, const std::vector<std::string>& texts,
                      DistributionRequest* parsed, std::string* error) {
  const size_t numbers = takes_list(row) ? row.parameters.size() - 1 : row.parameters.size();
  for (size_t i = 0; i < texts.size(); ++i) {
    const bool in_list = i >= numbers;
    const qvalea::RowParameter& parameter = row.parameters[in_list ? numbers : i];
    double value;
    if (!parse_real(texts[i], &value)) {
      *error = std::string(row.name) + ": " + std::string(parameter.name) +
               (in_list ? " value " + std::to_string(i - numbers + 1) : "") + " is not a number: '" +
               texts[i] + "'";
      return false;
    }
    (in_list ? parsed->list : parsed->values).push_back(value);
  }
  // Texts fill the parameters from the left, so those left out are the last ones. Each of them
  // must have a fallback, which is dereferenced untested; the choice of the row has to guarantee
  // that.
  for (size_t i = parsed->values.size(); i < numbers; ++i)
    parsed->values.push_back(*row.parameters[i].fallback);
  return true;
}

// "qvrand: <error>" and the pointer to draw's usage.
int draw_error(const std::string& error, int status = kExitUsage) {
  print_error(error);
  if (status == kExitUsage) std::fprintf(console().err, "see 'qvrand draw --help'\n");
  return status;
}

// One draw's values in the format: a vector's values on one text line.
bool write_draw(std::FILE* out, std::span<const double> values, OutputFormat format) {
  // The binary formats have no separators, so a vector is just its values in a row; a single value
  // as text is already a whole line.
  if (format != OutputFormat::text || values.size() == 1) {
    for (double value : values)
      if (!write_variate(out, value, format)) return false;
    return true;
  }
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) {
    line += double_text(values[i], text_digits());
    line += i + 1 == values.size() ? '\n' : ' ';
  }
  return write_bytes(out, line.data(), line.size()) && !std::ferror(out);
}

// Holds the whole sample in memory, unlike the other two ways of drawing, because the array form
// is to run once over all of it. Nothing is written until that run has ended, so an error thrown
// by it leaves the output empty.
int draw_with_array_form(qvalea::Stream& stream, const DistributionRequest& request, int64_t count,
                         std::FILE* out, OutputFormat format) {
  const size_t width = request.width();
  std::unique_ptr<double[]> buffer;
  if (count > 0) {
    // A count whose byte size no allocation can have is refused before new[] would throw.
    if (static_cast<uint64_t>(count) > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(double) / width)
      return draw_error(
          "-n " + std::to_string(count) + " is too large: that many values do not fit in memory",
          kExitFailure);
    // The check above also keeps this product from overflowing. The nothrow form turns a lack of
    // memory into a null pointer, since draw_distribution catches only qvalea::Error.
    buffer.reset(new (std::nothrow) double[static_cast<size_t>(count) * width]);
    if (!buffer) return draw_error("no memory for " + std::to_string(count) + " values", kExitFailure);
  }
  const std::span<double> values(buffer.get(), count > 0 ? static_cast<size_t>(count) * width : 0);
  request.fill(stream, values);
  // The size is count * width, so each step covers exactly one draw: 1000 draws of width 3 are
  // 3000 values, written as 1000 slices.
  for (size_t at = 0; at < values.size(); at += width) {
    if (!write_draw(out, values.subspan(at, width), format)) break;
  }
  return kExitOk;
}

// Serves vector rows, which reuse one buffer for all draws, and int64 output. Progress counts
// draws, not values, and only those whose write succeeded.
int draw_one_at_a_time(qvalea::Stream& stream, const DistributionRequest& request, int64_t count,
                       std::FILE* out, OutputFormat format, Progress* progress) {
  std::vector<double> vector(request.width());
  for (int64_t i = 0; i < count; ++i) {
    if (request.row->vector) {
      request.fill(stream, vector);
      if (!write_draw(out, vector, format)) break;
    } else if (!write_variate(out, request.draw(stream), format)) {
      break;
    }
    if (progress != nullptr) progress->advance(1);
  }
  return kExitOk;
}

}  // namespace

bool is_distribution(std::string_view what) {
  for (const qvalea::DistributionRow& row : qvalea::distribution_table())
    if (named(row, what)) return true;
  return false;
}

std::vector<std::string> distribution_names(bool scalar_only) {
  std::vector<std::string> names;
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    if (scalar_only && row.vector) continue;
    // Rows can share a name and differ in their parameters, as normal does with none or two; the
    // search keeps the first and the table's order.
    if (std::find(names.begin(), names.end(), row.name) == names.end()) names.emplace_back(row.name);
  }
  return names;
}

bool write_variate(std::FILE* out, double value, OutputFormat format) {
  if (format == OutputFormat::binary) {
    write_little_endian_double(out, value);
  } else if (format == OutputFormat::int64) {
    write_little_endian_int64(out, static_cast<int64_t>(value));
  } else {
    write_double_line(out, value);
  }
  // The error flag of a stream stays set until it is cleared, so a failure in an earlier write is
  // noticed here too.
  return !std::ferror(out);
}

std::optional<DistributionRequest> parse_distribution(std::string_view what,
                                                      const std::vector<std::string>& params,
                                                      std::string* error) {
  DistributionRequest request;
  request.row = qvalea::find_table_row(what, params.size());
  // No row has two causes: the name is known but not with this many parameters, or it is unknown
  // and close names are offered.
  if (request.row == nullptr) {
    *error = is_distribution(what) ? count_error(what, params.size())
                                   : "unknown distribution '" + std::string(what) + "'" +
                                         did_you_mean(what, distribution_names());
    return std::nullopt;
  }
  if (!parse_parameters(*request.row, params, &request, error)) return std::nullopt;
  return request;
}

int draw_distribution(qvalea::Stream& stream, std::string_view what, const std::vector<std::string>& params,
                      int64_t count, bool fill, std::FILE* out, OutputFormat format, Progress* progress) {
  std::string error;
  const std::optional<DistributionRequest> request = parse_distribution(what, params, &error);
  if (!request) return draw_error(error);
  try {
    request->fill(stream, {});  // draws nothing: the domain is checked even for -n 0
    if (fill) return draw_with_array_form(stream, *request, count, out, format);
    // Scalar rows a block at a time through the array form (the scalar form's values), one write a block.
    if (!request->row->vector && format != OutputFormat::int64)
      return draw_in_blocks(stream, *request, count, out, format, progress);
    // Left for here are vector rows and int64 output, which draw_in_blocks has no conversion for:
    // it writes text or the doubles as they lie in memory.
    return draw_one_at_a_time(stream, *request, count, out, format, progress);
  } catch (const qvalea::Error& refused) {
    if (refused.code() == qvalea::status::parameter_outside_domain) return draw_error(refused.what());
    // Values drawn before the sampler gave up are pushed out first, so that they precede the
    // message.
    std::fflush(out);
    return draw_error(refused.what(), kExitFailure);
  }
}

void print_distribution_usage(std::FILE* out) {
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    const std::string names = parameter_names(row);
    // A string_view need not end in a null character, hence the explicit length.
    std::fprintf(out, "  %.*s%s%s\n", static_cast<int>(row.name.size()), row.name.data(),
                 names.empty() ? "" : " ", names.c_str());
  }
}

}  // namespace qvcli
