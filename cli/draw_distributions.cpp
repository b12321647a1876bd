// The distributions behind `qvrand draw`.
#include "cli/draw_distributions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

namespace {

// Parameters once parsed: doubles and int32s in the order the distribution takes them, or the
// probabilities of a table.
struct Parameters {
  double real[3] = {};
  int32_t whole[3] = {};
  std::vector<double> table;
};

using ScalarForm = double (*)(qv::RngStream*, const Parameters&);
using ArrayForm = int32_t (*)(qv::RngStream*, const Parameters&);

struct Distribution {
  std::string_view name;
  std::string_view kinds;  // one letter per parameter: d a double, i an int32; "+" a table of doubles
  std::string_view parameter_names;
  ScalarForm scalar;
  ArrayForm array;
};

constexpr Distribution kDistributions[] = {
    {"bernoulli", "d", "p",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_bernoulli(s, p.real[0]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_bernoulli(s, p.real[0]); }},
    {"beta", "dd", "a b",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_beta(s, p.real[0], p.real[1]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_beta(s, p.real[0], p.real[1]); }},
    {"binomial", "id", "n p",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_binomial(s, p.whole[0], p.real[1]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_binomial(s, p.whole[0], p.real[1]); }},
    {"cauchy", "", "", [](qv::RngStream* s, const Parameters&) { return s->dist.rand_cauchy(s); },
     [](qv::RngStream* s, const Parameters&) { return s->dist.fill_cauchy(s); }},
    {"chisquare", "d", "df",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_chi_square(s, p.real[0]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_chi_square(s, p.real[0]); }},
    {"erlang", "i", "n",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_erlang(s, p.whole[0]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_erlang(s, p.whole[0]); }},
    {"exponential", "", "", [](qv::RngStream* s, const Parameters&) { return s->dist.rand_exponential(s); },
     [](qv::RngStream* s, const Parameters&) { return s->dist.fill_exponential(s); }},
    {"f", "dd", "df1 df2",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_f(s, p.real[0], p.real[1]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_f(s, p.real[0], p.real[1]); }},
    {"gamma", "d", "shape",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_gamma(s, p.real[0]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_gamma(s, p.real[0]); }},
    {"geometric", "d", "p",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_geometric(s, p.real[0]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_geometric(s, p.real[0]); }},
    {"hypergeometric", "iii", "N K n",
     [](qv::RngStream* s, const Parameters& p) {
       return s->dist.rand_hypergeometric(s, p.whole[0], p.whole[1], p.whole[2]);
     },
     [](qv::RngStream* s, const Parameters& p) {
       return s->dist.fill_hypergeometric(s, p.whole[0], p.whole[1], p.whole[2]);
     }},
    {"lognormal", "", "", [](qv::RngStream* s, const Parameters&) { return s->dist.rand_lognormal(s); },
     [](qv::RngStream* s, const Parameters&) { return s->dist.fill_lognormal(s); }},
    {"negbinomial", "dd", "p r",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_neg_binomial(s, p.real[0], p.real[1]); },
     [](qv::RngStream* s, const Parameters& p) {
       return s->dist.fill_neg_binomial(s, p.real[0], p.real[1]);
     }},
    {"normal", "", "", [](qv::RngStream* s, const Parameters&) { return s->dist.rand_normal(s); },
     [](qv::RngStream* s, const Parameters&) { return s->dist.fill_normal(s); }},
    {"poisson", "d", "mean",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_poisson(s, p.real[0]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_poisson(s, p.real[0]); }},
    {"table", "+", "p1 p2 ...",
     [](qv::RngStream* s, const Parameters& p) {
       return s->dist.rand_table(s, static_cast<int32_t>(p.table.size()), p.table.data());
     },
     [](qv::RngStream* s, const Parameters& p) {
       return s->dist.fill_table(s, static_cast<int32_t>(p.table.size()), p.table.data());
     }},
    {"t", "d", "df", [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_t(s, p.real[0]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_t(s, p.real[0]); }},
    {"triangular", "d", "c",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_triangular(s, p.real[0]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_triangular(s, p.real[0]); }},
    {"uniform", "", "", [](qv::RngStream* s, const Parameters&) { return s->dist.rand_uniform(s); },
     [](qv::RngStream* s, const Parameters&) { return s->dist.fill_uniform(s); }},
    {"weibull", "dd", "shape scale",
     [](qv::RngStream* s, const Parameters& p) { return s->dist.rand_weibull(s, p.real[0], p.real[1]); },
     [](qv::RngStream* s, const Parameters& p) { return s->dist.fill_weibull(s, p.real[0], p.real[1]); }},
};

const Distribution* find_distribution(std::string_view what) {
  for (const Distribution& d : kDistributions) {
    if (d.name == what) return &d;
  }
  return nullptr;
}

// The text as a whole is one number, else false.
bool parse_double(const std::string& text, double* value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

bool parse_int32(const std::string& text, int32_t* value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
    return false;
  }
  *value = static_cast<int32_t>(parsed);
  return true;
}

// The name of parameter `index` in the distribution's list.
std::string parameter_name(const Distribution& d, size_t index) {
  std::string_view names = d.parameter_names;
  for (size_t i = 0; i < index; ++i)
    names.remove_prefix(std::min(names.size(), names.find(' ') + 1));
  return std::string(names.substr(0, names.find(' ')));
}

bool parse_parameters(const Distribution& d, const std::vector<std::string>& texts, Parameters* parsed) {
  const int name_width = static_cast<int>(d.name.size());
  if (d.kinds == "+") {
    if (texts.empty() || texts.size() > INT32_MAX) {
      std::fprintf(stderr, "qvrand draw: table takes one or more probabilities (p1 p2 ...)\n");
      return false;
    }
    parsed->table.resize(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      if (!parse_double(texts[i], &parsed->table[i])) {
        std::fprintf(stderr, "qvrand draw: table: probability %zu is not a number: '%s'\n", i + 1,
                     texts[i].c_str());
        return false;
      }
    }
    return true;
  }
  if (texts.size() != d.kinds.size()) {
    std::fprintf(stderr, "qvrand draw: %.*s takes %zu parameter%s%s%.*s%s, got %zu\n", name_width,
                 d.name.data(), d.kinds.size(), d.kinds.size() == 1 ? "" : "s", d.kinds.empty() ? "" : " (",
                 static_cast<int>(d.parameter_names.size()), d.parameter_names.data(),
                 d.kinds.empty() ? "" : ")", texts.size());
    return false;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string name = parameter_name(d, i);
    if (d.kinds[i] == 'i') {
      if (!parse_int32(texts[i], &parsed->whole[i])) {
        std::fprintf(stderr, "qvrand draw: %.*s: %s must be a whole number from %d to %d, got '%s'\n",
                     name_width, d.name.data(), name.c_str(), INT32_MIN, INT32_MAX, texts[i].c_str());
        return false;
      }
    } else if (!parse_double(texts[i], &parsed->real[i])) {
      std::fprintf(stderr, "qvrand draw: %.*s: %s is not a number: '%s'\n", name_width, d.name.data(),
                   name.c_str(), texts[i].c_str());
      return false;
    }
  }
  return true;
}

void print_variate(std::FILE* out, double value) {
  if (std::isnan(value)) {
    std::fputs("nan\n", out);
  } else {
    std::fprintf(out, "%.17g\n", value);
  }
}

int draw_with_array_form(qv::RngStream* stream, const Distribution& d, const Parameters& parsed,
                         int64_t count, std::FILE* out) {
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
  stream->fill_count = count;
  stream->fill_array = buffer.get();
  d.array(stream, parsed);
  stream->fill_array = nullptr;
  stream->fill_count = 0;
  for (int64_t i = 0; i < count; ++i)
    print_variate(out, buffer[i]);
  return 0;
}

}  // namespace

bool is_distribution(std::string_view what) {
  return find_distribution(what) != nullptr;
}

int draw_distribution(qv::RngStream* stream, std::string_view what, const std::vector<std::string>& params,
                      int64_t count, bool fill, std::FILE* out) {
  const Distribution* d = find_distribution(what);
  if (d == nullptr) {
    std::fprintf(stderr, "qvrand draw: unknown distribution '%.*s'\n", static_cast<int>(what.size()),
                 what.data());
    return 2;
  }
  Parameters parsed;
  if (!parse_parameters(*d, params, &parsed)) return 2;
  if (fill) return draw_with_array_form(stream, *d, parsed, count, out);
  for (int64_t i = 0; i < count; ++i)
    print_variate(out, d->scalar(stream, parsed));
  return 0;
}

void print_distribution_usage(std::FILE* out) {
  for (const Distribution& d : kDistributions) {
    std::fprintf(out, "  %.*s%s%.*s\n", static_cast<int>(d.name.size()), d.name.data(),
                 d.kinds.empty() ? "" : " ", static_cast<int>(d.parameter_names.size()),
                 d.parameter_names.data());
  }
}
