// The routines' permutations stay the same in every release (docs/compatibility.md): for each
// reproducible engine, RANDPERM and RANDPERK through the loaded module with a forced seed, pinned as
// digests of the orders they leave, one line "permutations 0x<randperm> 0x<randperk>" in the engine's
// known answers file. Every engine with a known answers file (the known-answers test keeps those
// complete against the method table) must have its line: a new engine's is printed for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <string>
#include <utility>
#include <vector>

#include "host/argument_block.h"
#include "host/unicode.h"
#include "support/known_answers.h"
#include "support/loaded_module.h"

namespace {

using qvhost::Arguments;
using qvtest::LoadedModule;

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
  int checked = 0;
  for (const qvtest::KnownAnswerFile& file : qvtest::kKnownAnswerFiles) {
    if (file.engine == nullptr) continue;
    SCOPED_TRACE(file.engine);
    // Three calls of RANDPERM over 1000 numbers at one call site, three of RANDPERK#, 10 of 100
    // numbers, at another.
    const auto [randperm, randperk] = orders_of(file.engine);
    const std::vector<std::string> pinned = qvtest::known_answer_lines(file.engine, "permutations");
    if (pinned.size() != 1) {
      ADD_FAILURE() << "no pinned orders; the engine's known answers file takes: permutations 0x" << std::hex
                    << std::setfill('0') << std::setw(16) << randperm << " 0x" << std::setw(16) << randperk;
      continue;
    }
    const size_t space = pinned[0].find(' ');
    EXPECT_EQ(randperm, std::stoull(pinned[0].substr(0, space), nullptr, 16))
        << std::hex << "now 0x" << randperm;
    EXPECT_EQ(randperk, std::stoull(pinned[0].substr(space + 1), nullptr, 16))
        << std::hex << "now 0x" << randperk;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
