// The progress line's text: share, rate and time left, or the amount so far where the total is not known.
#include "cli/progress.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {

TEST(Progress, LineShowsShareRateAndTimeLeft) {
  const struct {
    uint64_t done;
    std::optional<uint64_t> total;
    double seconds;
    const char* unit;
    const char* line;
  } cases[] = {
      {42, 100, 1.0, "B", " 42% 42 B/s 0:01 left"},
      {2'500'000'000, 10'000'000'000, 2.0, "B", " 25% 1.25 GB/s 0:06 left"},
      {3'000'000, 3'000'000'000, 1.0, "values", "  0% 3 M values/s 16:39 left"},
      {1, 8001, 1.0, "values", "  0% 1 values/s 2:13:20 left"},
      {0, 100, 0.0, "B", "  0% 0 B/s ? left"},
      {5, 0, 1.0, "B", "100% 5 B/s 0:00 left"},
      {1'200'000'000, std::nullopt, 2.0, "B", "1.2 GB 600 MB/s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qvcli::Progress::line(c.done, c.total, c.seconds, c.unit), c.line) << c.line;
}

}  // namespace
}  // namespace qvtest
