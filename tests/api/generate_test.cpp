// generate and fill_uniform draw in bulk: the same words and values as the scalar calls, interleaved
// with them in any order.
#include <gtest/gtest.h>

#include <vector>

#include "qvalea/stream.hpp"

namespace {

TEST(StreamGenerate, EqualsScalarCallsInAnyOrder) {
  for (const char* method : {"MTHYBRID", "MT64", "FRY4X64", "PCG32I", "XOR128", "XORGENS"}) {
    SCOPED_TRACE(method);
    qvalea::Stream bulk(method, 4242, 0), scalar(method, 4242, 0);
    for (size_t count : {size_t{0}, size_t{1}, size_t{5}, size_t{700}, size_t{3}}) {
      std::vector<uint32_t> words32(count);
      bulk.generate(words32);
      for (uint32_t word : words32)
        ASSERT_EQ(word, scalar.next32());
      std::vector<uint64_t> words64(count);
      bulk.generate(words64);
      for (uint64_t word : words64)
        ASSERT_EQ(word, scalar.next64());
      std::vector<double> uniforms(count);
      bulk.fill_uniform(uniforms);
      for (double value : uniforms)
        ASSERT_EQ(value, scalar.uniform());
      ASSERT_EQ(bulk.uniform(), scalar.uniform());
    }
  }
}

}  // namespace
