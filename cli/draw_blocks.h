// A distribution's values a block at a time: the array form fills the block, one write sends it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cli/draw_distributions.h"
#include "cli/progress.h"
#include "qvalea/stream.hpp"

namespace qvcli {

// Writes `count` values of the request as text lines or little-endian doubles (format text or binary):
// the values the scalar form gives one at a time, drawn through the array form in blocks (none for a
// count below 1). Returns 0;
// the output stops at the first failed write (checked_output reports it).
int draw_in_blocks(qvalea::Stream& stream, const DistributionRequest& request, int64_t count, std::FILE* out,
                   OutputFormat format, Progress* progress);

}  // namespace qvcli
