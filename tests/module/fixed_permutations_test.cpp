// The routines' permutations stay the same in every release (docs/compatibility.md): for each
// reproducible engine, RANDPERM and RANDPERK through the loaded module with a forced seed, pinned as
// digests of the orders they leave. The engine list itself is checked against the method table by
// the fixed-outputs test of the C++ library.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/argument_block.h"
#include "host/unicode.h"
#include "support/loaded_module.h"

namespace {

using qvhost::Arguments;
using qvtest::LoadedModule;

struct PinnedOrders {
  const char* method;
  uint64_t randperm;  // three calls of RANDPERM over 1000 numbers at one call site
  uint64_t randperk;  // three calls of RANDPERK#, 10 of 100 numbers, at another
};

// clang-format off
const PinnedOrders kPinned[] = {
#include "fixed_permutations.inc"
};
// clang-format on

uint64_t fold(uint64_t digest, const std::vector<double>& values) {
  for (double v : values) {
    digest ^= static_cast<uint64_t>(v);
    digest *= 0x100000001b3u;
  }
  return digest;
}

class FixedPermutations : public LoadedModule {
 protected:
  std::pair<uint64_t, uint64_t> orders_of(const char* method) {
    host_.set_text(u"OSENV.NYX_RNG_METHOD", qvhost::decode_utf8(method));
    host_.set_double(u"qvbug.RNGSEED", 20270103);
    Arguments all(host_);
    for (int v = 0; v < 1000; ++v)
      all.add_number(v);
    Arguments some(host_);
    some.add_number(10);
    for (int v = 0; v < 100; ++v)
      some.add_number(v);
    CallContext* context = host_.new_call_context(true);
    uint64_t randperm = 0xcbf29ce484222325u;
    uint64_t randperk = 0xcbf29ce484222325u;
    for (int calls = 0; calls < 3; ++calls) {
      EXPECT_EQ(call(u"RANDPERM", all, context), 0u);
      EXPECT_EQ(call(u"RANDPERK#", some, context), 0u);
      randperm = fold(randperm, all.numbers());
      randperk = fold(randperk, some.numbers());
    }
    return {randperm, randperk};
  }
};

TEST_F(FixedPermutations, EveryReproducibleEngineLeavesItsPinnedOrders) {
  for (const PinnedOrders& pinned : kPinned) {
    SCOPED_TRACE(pinned.method);
    const auto [randperm, randperk] = orders_of(pinned.method);
    EXPECT_EQ(randperm, pinned.randperm) << std::hex << "now 0x" << randperm << "u, 0x" << randperk << "u";
    EXPECT_EQ(randperk, pinned.randperk);
  }
}

}  // namespace
