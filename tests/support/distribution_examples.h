// A distribution table row's example parameters as its entry points take them (a list parameter's
// example list with them).
#pragma once

#include "distributions/distribution_table.h"

namespace qvtest {

inline qv::SamplerArguments example_arguments(const qv::DistributionRow& row) {
  qv::SamplerArguments arguments;
  for (int i = 0; i < qv::kMaxParameters; ++i)
    arguments.value[i] = row.example[i];
  const bool list =
      row.parameter_count > 0 && row.parameters[row.parameter_count - 1].kind == qv::ParameterKind::list;
  arguments.list = list ? row.example_list : nullptr;
  arguments.list_size = list ? 3 : 0;
  return arguments;
}

}  // namespace qvtest
