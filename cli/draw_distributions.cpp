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
#include "qvalea/distributions.hpp"

namespace qvcli {
namespace {

// Parsed parameters; the list of table lives here while the arguments point at it.
struct Parsed {
  qvalea::DistributionArguments arguments;
  std::vector<double> list;
};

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
  for (const qvalea::DistributionParameter& parameter : form.parameters)
    names += (names.empty() ? "" : " ") + std::string(parameter.name);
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
void report_count(const qvalea::Distribution& d, size_t given) {
  std::string text = std::string(d.name) + " takes " + count_text(d.standard);
  if (d.scaled.scalar != nullptr)
    text += ", or " + std::to_string(d.scaled.parameters.size()) + " (" + parameter_names(d.scaled) + ")";
  std::fprintf(stderr, "qvrand draw: %s, got %zu\n", text.c_str(), given);
}

bool parse_list(const std::vector<std::string>& texts, Parsed* parsed) {
  if (texts.empty() || texts.size() > INT32_MAX) {
    std::fprintf(stderr, "qvrand draw: table takes one or more probabilities (p1 p2 ...)\n");
    return false;
  }
  parsed->list.resize(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!parse_real(texts[i], &parsed->list[i])) {
      std::fprintf(stderr, "qvrand draw: table: probability %zu is not a number: '%s'\n", i + 1,
                   texts[i].c_str());
      return false;
    }
  }
  parsed->arguments.list = parsed->list;
  return true;
}

bool parse_parameters(const qvalea::Distribution& d, const qvalea::DistributionForm& form,
                      const std::vector<std::string>& texts, Parsed* parsed) {
  if (is_list(form)) return parse_list(texts, parsed);
  const std::string name(d.name);
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string parameter(form.parameters[i].name);
    if (form.parameters[i].kind == qvalea::ParameterKind::whole) {
      if (!parse_int32(texts[i], &parsed->arguments.whole[i])) {
        std::fprintf(stderr, "qvrand draw: %s: %s must be a whole number from %d to %d, got '%s'\n",
                     name.c_str(), parameter.c_str(), INT32_MIN, INT32_MAX, texts[i].c_str());
        return false;
      }
    } else if (!parse_real(texts[i], &parsed->arguments.real[i])) {
      std::fprintf(stderr, "qvrand draw: %s: %s is not a number: '%s'\n", name.c_str(), parameter.c_str(),
                   texts[i].c_str());
      return false;
    }
  }
  return true;
}

int draw_with_array_form(qvalea::Stream& stream, const qvalea::DistributionForm& form,
                         const qvalea::DistributionArguments& arguments, int64_t count, std::FILE* out,
                         OutputFormat format) {
  std::unique_ptr<double[]> buffer;
  if (count > 0) {
    // A count whose byte size no allocation can have is refused before new[] would throw.
    if (static_cast<uint64_t>(count) > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(double)) {
      std::fprintf(stderr, "qvrand draw: -n %lld is too large: that many values do not fit in memory\n",
                   static_cast<long long>(count));
      return 1;
    }
    buffer.reset(new (std::nothrow) double[static_cast<size_t>(count)]);
    if (!buffer) {
      std::fprintf(stderr, "qvrand draw: no memory for %lld values\n", static_cast<long long>(count));
      return 1;
    }
  }
  const std::span<double> values(buffer.get(), count > 0 ? static_cast<size_t>(count) : 0);
  form.array(stream, values, arguments);
  for (double value : values)
    write_variate(out, value, format);
  return 0;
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

void write_variate(std::FILE* out, double value, OutputFormat format) {
  if (format == OutputFormat::binary) {
    write_little_endian_double(out, value);
  } else if (std::isnan(value)) {
    std::fputs("nan\n", out);
  } else {
    std::fprintf(out, "%.17g\n", value);
  }
}

int draw_distribution(qvalea::Stream& stream, std::string_view what, const std::vector<std::string>& params,
                      int64_t count, bool fill, std::FILE* out, OutputFormat format) {
  const qvalea::Distribution* d = qvalea::find_distribution(what);
  if (d == nullptr) {
    std::fprintf(stderr, "qvrand draw: unknown distribution '%.*s'\n", static_cast<int>(what.size()),
                 what.data());
    return kExitUsage;
  }
  const qvalea::DistributionForm* form = qvalea::form_with(*d, params.size());
  if (form == nullptr) {
    if (is_list(d->standard)) {
      std::fprintf(stderr, "qvrand draw: table takes one or more probabilities (p1 p2 ...)\n");
    } else {
      report_count(*d, params.size());
    }
    return kExitUsage;
  }
  Parsed parsed;
  if (!parse_parameters(*d, *form, params, &parsed)) return kExitUsage;
  try {
    if (fill) return draw_with_array_form(stream, *form, parsed.arguments, count, out, format);
    for (int64_t i = 0; i < count; ++i)
      write_variate(out, form->scalar(stream, parsed.arguments), format);
  } catch (const std::invalid_argument& bad) {
    std::fprintf(stderr, "qvrand draw: %s\n", bad.what());
    return kExitUsage;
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
