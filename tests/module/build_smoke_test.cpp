// The engine record and the stream's state area have the sizes the module is built for.
#include <gtest/gtest.h>

#include "engines/rng_method.h"
#include "stream/rng_stream.h"

TEST(Build, RecordsHaveTheirSizes) {
  EXPECT_EQ(sizeof(qv::RngMethod), 440u);
  EXPECT_GE(sizeof(qv::RngStream::state_area), 2504u);
}
