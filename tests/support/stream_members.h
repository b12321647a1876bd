// The distribution members of qvalea::Stream, each as its scalar and its fill form over the row's
// parameters as doubles (a list parameter in `list`), with the C++ name and parameter count that find
// its row of the distribution table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qvalea/stream.hpp"

namespace qvtest {

using Values = std::span<const double>;

struct StreamMember {
  const char* cpp_name;
  size_t count;
  double (*draw)(qvalea::Stream& stream, Values values, Values list);
  void (*fill)(qvalea::Stream& stream, std::span<double> out, Values values, Values list);
};

inline int32_t whole(double value) {
  return static_cast<int32_t>(value);
}

// One member of each name and parameter count; scalar and fill take the same arguments.
#define QV_MEMBER_AS(member, filler, count, ...)                                                           \
  StreamMember {                                                                                           \
#member, count,                                                                                        \
        [](qvalea::Stream & s, [[maybe_unused]] Values v,                                                  \
           [[maybe_unused]] Values                                                                         \
               l) { return s.member(__VA_ARGS__); }, [](qvalea::Stream & s, std::span <double> o,          \
                                                        [[maybe_unused]] Values v,                         \
                                                        [[maybe_unused]] Values                            \
                                                            l) { s.filler(o __VA_OPT__(, ) __VA_ARGS__); } \
  }
#define QV_MEMBER(member, count, ...) QV_MEMBER_AS(member, fill_##member, count __VA_OPT__(, ) __VA_ARGS__)

inline const std::vector<StreamMember>& stream_members() {
  static const std::vector<StreamMember> members = {
      // The host's twenty.
      QV_MEMBER(bernoulli, 1, v[0]),
      QV_MEMBER(beta, 2, v[0], v[1]),
      QV_MEMBER(binomial, 2, whole(v[0]), v[1]),
      QV_MEMBER(cauchy, 0),
      QV_MEMBER(chi_square, 1, v[0]),
      QV_MEMBER(erlang, 1, whole(v[0])),
      QV_MEMBER(exponential, 0),
      QV_MEMBER(f, 2, v[0], v[1]),
      QV_MEMBER(gamma, 1, v[0]),
      QV_MEMBER(geometric, 1, v[0]),
      QV_MEMBER(hypergeometric, 3, whole(v[0]), whole(v[1]), whole(v[2])),
      QV_MEMBER(lognormal, 0),
      QV_MEMBER(neg_binomial, 2, v[0], v[1]),
      QV_MEMBER(normal, 0),
      QV_MEMBER(poisson, 1, v[0]),
      QV_MEMBER(table, 1, l),
      QV_MEMBER(t, 1, v[0]),
      QV_MEMBER(triangular, 1, v[0]),
      QV_MEMBER_AS(uniform_variate, fill_uniform, 0),
      QV_MEMBER(weibull, 2, v[0], v[1]),
      // Their location and scale forms.
      QV_MEMBER(normal, 2, v[0], v[1]),
      QV_MEMBER(lognormal, 2, v[0], v[1]),
      QV_MEMBER(exponential, 1, v[0]),
      QV_MEMBER(uniform, 2, v[0], v[1]),
      QV_MEMBER(gamma, 2, v[0], v[1]),
      // numpy's others.
      QV_MEMBER(wald, 2, v[0], v[1]),
      QV_MEMBER(vonmises, 2, v[0], v[1]),
      QV_MEMBER(zipf, 1, v[0]),
      QV_MEMBER(logseries, 1, v[0]),
      QV_MEMBER(gumbel, 2, v[0], v[1]),
      QV_MEMBER(laplace, 2, v[0], v[1]),
      QV_MEMBER(logistic, 2, v[0], v[1]),
      QV_MEMBER(pareto, 1, v[0]),
      QV_MEMBER(power, 1, v[0]),
      QV_MEMBER(rayleigh, 1, v[0]),
      QV_MEMBER(noncentral_chisquare, 2, v[0], v[1]),
      QV_MEMBER(noncentral_f, 3, v[0], v[1], v[2]),
  };
  return members;
}

#undef QV_MEMBER
#undef QV_MEMBER_AS

}  // namespace qvtest
