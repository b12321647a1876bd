// State dumps at the extremes of their count.
#include <cstdint>
#include <limits>

#include "engines/conversions.h"
#include "support/hosted_test.h"

namespace {

using qvtest::HostedTest;

constexpr const char* kTrailer = "        Further elements omitted.";
constexpr int32_t kMostNegative = std::numeric_limits<int32_t>::min();

// Any negative count prints no word and only the trailer, the most negative one included (its
// row arithmetic must not wrap into a positive count).
TEST_F(HostedTest, MostNegativeCountPrintsOnlyTheTrailer) {
  const uint64_t words[4] = {1, 2, 3, 4};
  for (int32_t limit : {0, 4}) {
    sink_.clear();
    qv::dump_words64(words, kMostNegative, limit);
    EXPECT_EQ(texts(), std::vector<std::string>{kTrailer}) << "64-bit, limit " << limit;
    sink_.clear();
    qv::dump_words32(reinterpret_cast<const uint32_t*>(words), kMostNegative, limit);
    EXPECT_EQ(texts(), std::vector<std::string>{kTrailer}) << "32-bit, limit " << limit;
  }
}

}  // namespace
