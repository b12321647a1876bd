// A distribution's values a block at a time.
#include "cli/draw_blocks.h"

#include <algorithm>
#include <bit>
#include <span>
#include <vector>

#include "cli/cli_common.h"
#include "cli/value_output.h"

namespace qvcli {
namespace {

// A NaN no sampler writes: the mark of a block the array form left alone.
constexpr uint64_t kUntouched = 0x7ff4'6c6f'636b'0000;

}  // namespace

int draw_in_blocks(qvalea::Stream& stream, const DistributionRequest& request, int64_t count, std::FILE* out,
                   OutputFormat format, Progress* progress) {
  static_assert(std::endian::native == std::endian::little, "the values are written as they lie in memory");
  constexpr int64_t kBlock = 8192;
  std::vector<double> block(static_cast<size_t>(std::clamp<int64_t>(count, 0, kBlock)));
  bool one_at_a_time = false;
  BlockOutput text(out);
  for (int64_t done = 0; done < count;) {
    const std::span<double> values(block.data(), static_cast<size_t>(std::min(count - done, kBlock)));
    if (!one_at_a_time) {
      values[0] = std::bit_cast<double>(kUntouched);
      request.fill(stream, values);
      // An array form that refuses its parameters leaves the block as it was and draws nothing; the scalar
      // form gives its missing value for each draw, which is what the values are then.
      one_at_a_time = std::bit_cast<uint64_t>(values[0]) == kUntouched;
    }
    if (one_at_a_time) {
      for (double& value : values)
        value = request.draw(stream);
    }
    if (format == OutputFormat::text) {
      for (const double value : values)
        text.text_line(value);
      if (text.failed()) break;
    } else if (!write_bytes(out, values.data(), values.size_bytes())) {
      break;
    }
    done += static_cast<int64_t>(values.size());
    if (progress != nullptr) progress->advance(values.size());
  }
  text.flush();
  return kExitOk;
}

}  // namespace qvcli
