// The distributions behind `qvrand draw`.
#include "cli/draw_distributions.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "cli/value_output.h"
#include "qvalea/distributions.hpp"

namespace qvcli {
namespace {

using Parsed = DistributionRequest;

// The text as a whole is one number, else false.
bool parse_real(const std::string& text, double* value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  const std::optional<double> number = parse_double(text);
  if (!number) return false;
  *value = *number;
  return true;
}

// A whole number of int32 range, also in exponent form ("1e6").
bool parse_int32(const std::string& text, int32_t* value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  const std::optional<int64_t> parsed = parse_integer(text);
  if (!parsed || *parsed < INT32_MIN || *parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(*parsed);
  return true;
}

std::string parameter_names(const qvalea::DistributionForm& form) {
  std::string names;
  for (const qvalea::DistributionParameter& parameter : form.parameters) {
    if (!names.empty()) names += ' ';
    names += parameter.name;
  }
  return names;
}

bool is_list(const qvalea::DistributionForm& form) {
  return !form.parameters.empty() && form.parameters.front().kind == qvalea::ParameterKind::list;
}

std::string count_text(const qvalea::DistributionForm& form) {
  const size_t count = form.parameters.size();
  return std::to_string(count) + (count == 1 ? " parameter" : " parameters") +
         (count == 0 ? "" : " (" + parameter_names(form) + ")");
}

// "beta takes 2 parameters (a b), got 1"; with a scaled form "normal takes 0 parameters, or 2 (mean sd)".
std::string count_error(const qvalea::Distribution& d, size_t given) {
  std::string text = std::string(d.name) + " takes " + count_text(d.standard);
  if (d.scaled.scalar != nullptr)
    text += ", or " + std::to_string(d.scaled.parameters.size()) + " (" + parameter_names(d.scaled) + ")";
  return text + ", got " + std::to_string(given);
}

constexpr const char* kTableCount = "table takes one or more probabilities (p1 p2 ...)";

bool parse_list(const std::vector<std::string>& texts, Parsed* parsed, std::string* error) {
  if (texts.empty() || texts.size() > INT32_MAX) {
    *error = kTableCount;
    return false;
  }
  parsed->list.resize(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!parse_real(texts[i], &parsed->list[i])) {
      *error = "table: probability " + std::to_string(i + 1) + " is not a number: '" + texts[i] + "'";
      return false;
    }
  }
  return true;
}

bool parse_parameters(const qvalea::Distribution& d, const qvalea::DistributionForm& form,
                      const std::vector<std::string>& texts, Parsed* parsed, std::string* error) {
  if (is_list(form)) return parse_list(texts, parsed, error);
  const std::string name(d.name);
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string parameter(form.parameters[i].name);
    if (form.parameters[i].kind == qvalea::ParameterKind::whole) {
      if (!parse_int32(texts[i], &parsed->values.whole[i])) {
        *error = name + ": " + parameter + " must be a whole number from " + std::to_string(INT32_MIN) +
                 " to " + std::to_string(INT32_MAX) + ", got '" + texts[i] + "'";
        return false;
      }
    } else if (!parse_real(texts[i], &parsed->values.real[i])) {
      *error = name + ": " + parameter + " is not a number: '" + texts[i] + "'";
      return false;
    }
  }
  return true;
}

// "qvrand: <error>" and the pointer to draw's usage.
int draw_error(const std::string& error, int status = kExitUsage) {
  print_error(error);
  if (status == kExitUsage) std::fprintf(console().err, "see 'qvrand draw --help'\n");
  return status;
}

int draw_with_array_form(qvalea::Stream& stream, const DistributionRequest& request, int64_t count,
                         std::FILE* out, OutputFormat format) {
  std::unique_ptr<double[]> buffer;
  if (count > 0) {
    // A count whose byte size no allocation can have is refused before new[] would throw.
    if (static_cast<uint64_t>(count) > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(double))
      return draw_error(
          "-n " + std::to_string(count) + " is too large: that many values do not fit in memory",
          kExitFailure);
    buffer.reset(new (std::nothrow) double[static_cast<size_t>(count)]);
    if (!buffer) return draw_error("no memory for " + std::to_string(count) + " values", kExitFailure);
  }
  const std::span<double> values(buffer.get(), count > 0 ? static_cast<size_t>(count) : 0);
  request.form->array(stream, values, request.arguments());
  for (double value : values) {
    if (!write_variate(out, value, format)) break;
  }
  return kExitOk;
}

void print_forms(std::FILE* out, bool scaled) {
  for (const qvalea::Distribution& d : qvalea::kDistributions) {
    const qvalea::DistributionForm& form = scaled ? d.scaled : d.standard;
    if (form.scalar == nullptr) continue;
    const std::string names = parameter_names(form);
    std::fprintf(out, "  %.*s%s%s\n", static_cast<int>(d.name.size()), d.name.data(),
                 names.empty() ? "" : " ", names.c_str());
  }
}

}  // namespace

bool is_distribution(std::string_view what) {
  return qvalea::find_distribution(what) != nullptr;
}

std::vector<std::string> distribution_names() {
  std::vector<std::string> names;
  for (const qvalea::Distribution& d : qvalea::kDistributions)
    names.emplace_back(d.name);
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
  return !std::ferror(out);
}

std::optional<DistributionRequest> parse_distribution(std::string_view what,
                                                      const std::vector<std::string>& params,
                                                      std::string* error) {
  DistributionRequest request;
  request.distribution = qvalea::find_distribution(what);
  if (request.distribution == nullptr) {
    *error = "unknown distribution '" + std::string(what) + "'" + did_you_mean(what, distribution_names());
    return std::nullopt;
  }
  const qvalea::Distribution& d = *request.distribution;
  request.form = qvalea::form_with(d, params.size());
  if (request.form == nullptr) {
    *error = is_list(d.standard) ? kTableCount : count_error(d, params.size());
    return std::nullopt;
  }
  if (!parse_parameters(d, *request.form, params, &request, error)) return std::nullopt;
  return request;
}

int draw_distribution(qvalea::Stream& stream, std::string_view what, const std::vector<std::string>& params,
                      int64_t count, bool fill, std::FILE* out, OutputFormat format, Progress* progress) {
  std::string error;
  const std::optional<DistributionRequest> request = parse_distribution(what, params, &error);
  if (!request) return draw_error(error);
  try {
    if (fill) return draw_with_array_form(stream, *request, count, out, format);
    const qvalea::DistributionArguments arguments = request->arguments();
    for (int64_t i = 0; i < count; ++i) {
      if (!write_variate(out, request->form->scalar(stream, arguments), format)) break;
      if (progress != nullptr) progress->advance(1);
    }
  } catch (const std::invalid_argument& bad) {
    return draw_error(bad.what());
  }
  return kExitOk;
}

void print_distribution_usage(std::FILE* out) {
  print_forms(out, false);
}

void print_scaled_usage(std::FILE* out) {
  print_forms(out, true);
}

}  // namespace qvcli
