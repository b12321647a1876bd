// The state layouts of the engine table: fields that cover each engine's state, and checks that pass
// every state the engine's own steps reach.
#include "engines/state_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engines/engine_table.h"
#include "engines/jump_ahead.h"
#include "engines/rng_method.h"
#include "support/hosted_test.h"

namespace {

// Fields in order of their offsets, apart from each other, of 4- or 8-byte elements, together
// covering the engine's storage but for the padding at its end.
TEST(StateLayouts, FieldsCoverEachEngineState) {
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    SCOPED_TRACE(engine.values->name);
    std::set<std::string> names;
    size_t end = 0;
    for (const qv::StateField& field : engine.state->fields) {
      if (field.name == nullptr) break;
      EXPECT_TRUE(names.insert(field.name).second) << field.name;
      EXPECT_TRUE(field.width == 4 || field.width == 8) << field.name;
      EXPECT_GE(field.offset, end) << field.name;
      EXPECT_EQ(field.offset % field.width, 0u) << field.name;
      end = field.offset + size_t{field.width} * field.count;
    }
    const size_t storage = static_cast<size_t>(engine.values->storage);
    EXPECT_EQ(qv::layout_end(*engine.state), end);
    EXPECT_LE(end, storage);
    EXPECT_LT(storage - end, 8u);
    EXPECT_EQ(names.empty(), storage == 0);
  }
}

class StateChecks : public qvtest::HostedTest {};

// Seeding (zero included), keys, key offsets, draws and skips never leave a state the check refuses.
TEST_F(StateChecks, PassEveryStateTheStepsReach) {
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    if (engine.seed_state == nullptr) continue;
    SCOPED_TRACE(engine.values->name);
    qv::RngMethod method{};
    engine.register_engine(&method, 0);
    for (uint64_t seed :
         {uint64_t{0}, uint64_t{1}, uint64_t{2147483647}, uint64_t{0xffffffff}, ~uint64_t{0}}) {
      alignas(16) unsigned char state[2512] = {};
      engine.seed_state(state, seed);
      const auto check = [&](const char* after) {
        const char* fault = engine.state->check == nullptr ? nullptr : engine.state->check(state);
        EXPECT_EQ(fault, nullptr) << "seed " << seed << " after " << after << ": " << fault;
      };
      // A state only seeding gives (RANUNI's word above 2^31 - 2) may be refused: restore compares it
      // with set-up instead. Its first draw must then leave a state that passes, unless it sticks
      // there (a seed the stream refuses).
      if (engine.state->check != nullptr && engine.state->check(state) != nullptr) {
        unsigned char before[sizeof state];
        method.next32(state);
        std::memcpy(before, state, sizeof state);
        method.next32(state);
        if (std::memcmp(before, state, sizeof state) == 0) continue;
      }
      check("seeding");
      method.key64(state, seed ^ 0x5555);
      method.key_offset64(state, 3);
      check("key and key offset");
      for (int i = 0; i < 1000; ++i) {
        method.next64(state);
        if (i % 97 == 0) check("draws");
      }
      method.uniform(state);
      qv::skip_native_words(method, state, 12345);
      check("a skip");
    }
  }
}

}  // namespace
