// The shuffles whose exchanges cannot fail take the uniforms of a batch in bulk and, for large lists,
// prefetch ahead: for list sizes around the batch and above the prefetching threshold, numbers and
// fixed-length values give the permutation one exchange after another gives, and leave the call
// site's stream where those exchanges leave it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "engines/mt32.h"
#include "host/argument_block.h"
#include "host/reference_host.h"
#include "perm/perm.h"
#include "stream/rng_stream.h"
#include "support/predicted_shuffle.h"

namespace {

constexpr double kSeed = 777;

class BatchShuffle : public qvtest::ForcedSeedTest {
 protected:
  BatchShuffle() : ForcedSeedTest(kSeed) {}
  void SetUp() override {
    ForcedSeedTest::SetUp();
    reference = std::make_unique<qv::RngStream>();
    qv::stream_init(reference.get());
  }

  // The reference stream's forward Fisher-Yates of order, one exchange after another.
  void predict(std::vector<int>& order, int rounds) { qvtest::shuffle_by_rule(*reference, order, rounds); }

  // One first call of RANDPERM (of RANDPERK with k = rounds) at a fresh call site over n values: the
  // numbers 0 .. n - 1, or the fixed-length texts text_of(v). Its permutation and the site's stream
  // position must be those of one exchange after another.
  void expect_one_by_one(int n, bool k_permutation, int rounds,
                         const std::function<std::string(int)>& text_of) {
    qvhost::Arguments args(host, qvhost::Unit::bytes);
    if (k_permutation) args.add_number(rounds + 0.5);
    for (int v = 0; v < n; ++v) {
      if (text_of) {
        args.add_fixed(text_of(v));
      } else {
        args.add_number(v);
      }
    }
    double result = 0;
    SetUp();  // a fresh reference stream for each call site
    ASSERT_EQ((k_permutation ? qv::randperk_bytes : qv::randperm_bytes)(args.block(), &result, context), 0u);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    predict(order, rounds);
    const int first = k_permutation ? 2 : 1;
    for (int v = 0; v < n; ++v) {
      if (text_of) {
        ASSERT_EQ(args.text(first + v), text_of(order[v])) << "position " << v;
      } else {
        ASSERT_EQ(args.number(first + v), order[v]) << "position " << v;
      }
    }
    auto* stream = static_cast<qv::RngStream*>(args.site().stream);
    ASSERT_EQ(stream->uniform(stream->engine_state), reference->uniform(reference->engine_state));
  }

  std::unique_ptr<qv::RngStream> reference;
};

std::string label(int index) {
  std::string text = std::to_string(index);
  text.resize(16, '.');
  return text;
}

TEST_F(BatchShuffle, GivesTheOneByOnePermutationAndStreamPosition) {
  for (int n : {1, 255, 256, 257, 1000, 16385, 40000}) {
    for (bool characters : {false, true}) {
      for (bool k_permutation : {false, true}) {
        SCOPED_TRACE(std::to_string(n) + (characters ? " fixed" : " numbers") + (k_permutation ? " k" : ""));
        const int rounds = k_permutation ? (n * 2 + 2) / 3 : n;
        ASSERT_NO_FATAL_FAILURE(expect_one_by_one(n, k_permutation, rounds, characters ? label : nullptr));
      }
    }
  }
}

}  // namespace

// Large lists of fixed-length values exchange through a copy in one block of the call's pool: over
// sizes around the threshold, value sizes that fill whole words or not, both units and both routines,
// the permutation and the stream position are those of one exchange after another, the block is given
// back, and a block the pool refuses leaves the call as it would have been.
TEST_F(BatchShuffle, CopyOfALargeListGivesTheOneByOnePermutation) {
  struct Shape {
    qvhost::Unit unit;
    int units;  // length of every value
  };
  const Shape shapes[] = {{qvhost::Unit::bytes, 1},  {qvhost::Unit::bytes, 7},  {qvhost::Unit::bytes, 8},
                          {qvhost::Unit::bytes, 16}, {qvhost::Unit::bytes, 32}, {qvhost::Unit::bytes, 200},
                          {qvhost::Unit::wide, 5},   {qvhost::Unit::wide, 100}};
  int case_number = 0;
  for (const Shape& shape : shapes) {
    for (int n : {16384, 16385, 40000}) {
      for (bool k_permutation : {false, true}) {
        for (bool refused : {false, true}) {
          ++case_number;
          SCOPED_TRACE(std::to_string(n) + " values of " + std::to_string(shape.units) +
                       (shape.unit == qvhost::Unit::wide ? " units" : " bytes") +
                       (k_permutation ? " k" : "") + (refused ? " refused" : ""));
          host.set_double(u"qvbug.RNGSEED", kSeed + case_number);
          qvhost::Arguments args(host, shape.unit);
          const int rounds = k_permutation ? n - 1000 : n;
          if (k_permutation) args.add_number(rounds + 0.25);
          auto text_of = [&](int v) {
            std::string text = std::to_string(v * 7919 % 1000003);
            text.resize(static_cast<size_t>(shape.units), static_cast<char>('a' + v % 26));
            return text;
          };
          for (int v = 0; v < n; ++v)
            args.add_fixed(text_of(v));
          const bool wide = shape.unit == qvhost::Unit::wide;
          const RoutineEntry routine = k_permutation ? (wide ? qv::randperk_wide : qv::randperk_bytes)
                                                     : (wide ? qv::randperm_wide : qv::randperm_bytes);
          double result = 0;
          ASSERT_EQ(routine(args.block(), &result, context), 0u);  // creates the stream, checks
          reference = std::make_unique<qv::RngStream>();
          qv::stream_init(reference.get());
          std::vector<int> order(n);
          std::iota(order.begin(), order.end(), 0);
          predict(order, rounds);

          const int64_t allocations = host.allocations();
          const int64_t live = host.live_blocks();
          if (refused) host.faults().fail_allocation_at = 1;
          ASSERT_EQ(routine(args.block(), &result, context), 0u);
          const bool asked = n > 16384;  // the block is asked for above this size
          EXPECT_EQ(host.faults().fail_allocation_at, refused && !asked ? 1 : 0);
          host.faults().fail_allocation_at = 0;
          const bool copied = asked && !refused;
          EXPECT_EQ(host.allocations(), allocations + (copied ? 1 : 0));
          EXPECT_EQ(host.live_blocks(), live);
          predict(order, rounds);
          const int first = k_permutation ? 2 : 1;
          for (int v = 0; v < n; ++v)
            ASSERT_EQ(args.text(first + v), text_of(order[v])) << "position " << v;
          auto* stream = static_cast<qv::RngStream*>(args.site().stream);
          ASSERT_EQ(stream->uniform(stream->engine_state), reference->uniform(reference->engine_state));
        }
      }
    }
  }
}

// Values that share memory (the same characters twice, characters overlapping by part of a value)
// are exchanged as in place: the call gives exactly what it gives when the pool refuses the copy's
// block, which sends it down the path in place. Packed lists, upwards or downwards, go through the
// copy.
TEST_F(BatchShuffle, ValuesSharingMemoryAreExchangedAsInPlace) {
  constexpr int kValues = 20000;
  constexpr int kBytes = 16;
  struct Layout {
    const char* label;
    size_t (*offset)(int v);  // where value v's characters start in the arena
    bool apart;               // no two values share a byte
  };
  const Layout layouts[] = {
      {"packed upwards", [](int v) { return static_cast<size_t>(v) * kBytes; }, true},
      {"packed downwards", [](int v) { return static_cast<size_t>(kValues - 1 - v) * kBytes; }, true},
      {"spread and interleaved",
       [](int v) { return static_cast<size_t>(v % 2 == 0 ? v : kValues * 3 - v) * 40; }, true},
      {"one value twice", [](int v) { return static_cast<size_t>(v == 9000 ? 3 : v) * kBytes; }, false},
      {"overlapping by half", [](int v) { return static_cast<size_t>(v) * kBytes / 2; }, false},
      {"overlapping at one byte", [](int v) { return static_cast<size_t>(v) * (kBytes - 1); }, false},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.label);
    struct Run {
      std::vector<unsigned char> arena;
      uint32_t status = 0;
      double next = 0;
      int64_t allocations = 0;
    };
    auto run = [&](bool refused) {
      Run out;
      out.arena.assign(static_cast<size_t>(kValues) * 120 + 64, 0);
      qvhost::Arguments args(host, qvhost::Unit::bytes);
      for (int v = 0; v < kValues; ++v)
        args.add_fixed(label(v));
      double result = 0;
      EXPECT_EQ(qv::randperm_bytes(args.block(), &result, context), 0u);
      for (int v = 0; v < kValues; ++v) {
        unsigned char* chars = out.arena.data() + layout.offset(v);
        std::memcpy(chars, label(v).data(), kBytes);
        args.char_value(v + 1).chars = chars;
      }
      const int64_t allocations = host.allocations();
      if (refused) host.faults().fail_allocation_at = 1;
      out.status = qv::randperm_bytes(args.block(), &result, context);
      host.faults().fail_allocation_at = 0;
      out.allocations = host.allocations() - allocations;
      auto* stream = static_cast<qv::RngStream*>(args.site().stream);
      out.next = stream->uniform(stream->engine_state);
      return out;
    };
    const Run copied = run(false);
    const Run in_place = run(true);
    EXPECT_EQ(copied.status, in_place.status);
    EXPECT_EQ(copied.next, in_place.next);
    EXPECT_TRUE(copied.arena == in_place.arena);
    EXPECT_EQ(in_place.allocations, 0);
    // The block is taken before the layout is known; a list that shares memory gives it back unused.
    EXPECT_EQ(copied.allocations, 1);
    if (layout.apart) {
      // Every value is still there once.
      std::vector<std::string> values;
      for (int v = 0; v < kValues; ++v)
        values.emplace_back(reinterpret_cast<const char*>(copied.arena.data() + layout.offset(v)), kBytes);
      std::vector<std::string> expected;
      for (int v = 0; v < kValues; ++v)
        expected.push_back(label(v));
      EXPECT_EQ(qvhost::sorted(values), qvhost::sorted(expected));
    }
  }
}

// Small lists take their partners from the uniform's 32-bit words when the engine makes its uniform
// from one (the Mersenne Twisters), from the uniform otherwise, and exchange fixed-length values with a
// loop made for their size: for each engine kind, values of each size and both routines, the
// permutation and the stream position are those of one exchange after another.
TEST_F(BatchShuffle, SmallListsOfEveryEngineKindAndValueSize) {
  const char16_t* methods[] = {u"MTHYBRID", u"PCG32I", u"MT64"};
  const int sizes[] = {0, 1, 7, 8, 16, 24, 32, 200};  // 0: numbers
  for (const char16_t* method : methods) {
    host.set_text(u"OSENV.NYX_RNG_METHOD", method);
    for (int size : sizes) {
      auto text_of = [size](int v) {
        std::string text = std::to_string(v);
        text.resize(static_cast<size_t>(size), static_cast<char>('a' + v % 26));
        return text;
      };
      for (int n : {1, 2, 10, 300}) {
        for (bool k_permutation : {false, true}) {
          if (k_permutation && n < 2) continue;
          SCOPED_TRACE(std::to_string(n) + " values of " + std::to_string(size) + " bytes" +
                       (k_permutation ? " k" : "") + " method " + std::to_string(method[2]));
          ASSERT_NO_FATAL_FAILURE(expect_one_by_one(n, k_permutation, k_permutation ? n - 1 : n,
                                                    size == 0 ? std::function<std::string(int)>() : text_of));
        }
      }
    }
  }
  host.erase(u"OSENV.NYX_RNG_METHOD");
}

// Short lists on the 32-bit Mersenne Twisters read their words straight from the engine's state: call
// after call at one site, across the ends of the state's blocks and past a word that tempers to 0
// (which the engine skips), the permutations and the stream position are those of one exchange after
// another. 17 values take the bulk words.
TEST_F(BatchShuffle, ShortListsOnThe32BitMersenneTwistersAcrossBlocksAndSkippedZeros) {
  for (const char16_t* method : {u"MT1998", u"MT32", u"MTHYBRID"}) {
    host.set_text(u"OSENV.NYX_RNG_METHOD", method);
    for (int n : {2, 10, 16, 17}) {
      SCOPED_TRACE(std::to_string(n) + " values, method " + std::to_string(method[2]));
      SetUp();
      qvhost::Arguments args(host, qvhost::Unit::bytes);
      for (int v = 0; v < n; ++v)
        args.add_number(v);
      std::vector<int> order(n);
      std::iota(order.begin(), order.end(), 0);
      const int calls = 1400 / n + 20;
      bool zeroed = false;
      double result = 0;
      for (int call = 0; call < calls; ++call) {
        auto* stream = static_cast<qv::RngStream*>(args.site().stream);
        if (!zeroed && call >= calls / 2) {
          auto& mine = qv::mt_state<uint32_t>(stream->engine_state);
          auto& theirs = qv::mt_state<uint32_t>(reference->engine_state);
          ASSERT_EQ(mine.index, theirs.index);
          if (mine.index + n <= 624) {  // a zero in the middle of this call's words, in both streams
            mine.mt[mine.index + n / 2] = theirs.mt[theirs.index + n / 2] = 0;
            zeroed = true;
          }
        }
        ASSERT_EQ(qv::randperm_bytes(args.block(), &result, context), 0u);
        predict(order, n);
        for (int v = 0; v < n; ++v)
          ASSERT_EQ(args.number(1 + v), order[v]) << "call " << call << ", position " << v;
      }
      ASSERT_TRUE(zeroed);
      auto* stream = static_cast<qv::RngStream*>(args.site().stream);
      ASSERT_EQ(stream->uniform(stream->engine_state), reference->uniform(reference->engine_state));
    }
  }
  host.erase(u"OSENV.NYX_RNG_METHOD");
}

// A stream whose uniform slot was replaced by another conversion of the same engine no longer draws
// words: its partners come from the slot's uniforms.
TEST_F(BatchShuffle, ReplacedUniformSlotTakesTheUniforms) {
  qvhost::Arguments args(host, qvhost::Unit::bytes);
  constexpr int kValues = 50;
  for (int v = 0; v < kValues; ++v)
    args.add_number(v);
  double result = 0;
  ASSERT_EQ(qv::randperm_bytes(args.block(), &result, context), 0u);
  std::vector<int> order(kValues);
  std::iota(order.begin(), order.end(), 0);
  predict(order, kValues);
  auto* stream = static_cast<qv::RngStream*>(args.site().stream);
  stream->uniform = stream->method->u32_mid;
  reference->uniform = reference->method->u32_mid;
  ASSERT_EQ(qv::randperm_bytes(args.block(), &result, context), 0u);
  predict(order, kValues);
  for (int v = 0; v < kValues; ++v)
    ASSERT_EQ(args.number(1 + v), order[v]) << "position " << v;
  ASSERT_EQ(stream->uniform(stream->engine_state), reference->uniform(reference->engine_state));
}

// Ranges beyond 2^21 take the partner from the uniform (the product with the word would round);
// the batches after them, whose ranges are within it, from the words.
TEST_F(BatchShuffle, RangesBeyondTheExactWordProduct) {
  expect_one_by_one((1 << 21) + 100, true, 600, nullptr);
}

// Large lists of numbers exchange through their value pointers gathered into one block of the call's
// pool. Whatever the list holds by a later call (numbers only, two entries at one value, a value that
// is no longer a number), the call gives exactly what it gives when the pool refuses the block, which
// sends it down the path in place, and the block is given back.
TEST_F(BatchShuffle, LargeNumberListsThroughTheirPlacesAsInPlace) {
  constexpr int kValues = 20000;
  struct Change {
    const char* label;
    std::function<void(qvhost::Arguments&)> apply;
  };
  const Change changes[] = {
      {"numbers", [](qvhost::Arguments&) {}},
      {"two entries at one value",
       [](qvhost::Arguments& args) { args.entry(7000).value = args.entry(3).value; }},
      {"a value no longer a number",
       [](qvhost::Arguments& args) { args.entry(12345).type = QV_ARG_FIXED_CHAR; }},
      {"last value unusable", [](qvhost::Arguments& args) { args.entry(kValues).type |= QV_ARG_UNUSABLE; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.label);
    struct Run {
      std::vector<double> values;
      uint32_t status = 0;
      double next = 0;
      int64_t allocations = 0;
    };
    auto run = [&](bool refused) {
      Run out;
      qvhost::Arguments args(host, qvhost::Unit::wide);
      for (int v = 0; v < kValues; ++v)
        args.add_number(v);
      double result = 0;
      EXPECT_EQ(qv::randperm_wide(args.block(), &result, context), 0u);
      change.apply(args);
      const int64_t allocations = host.allocations();
      const int64_t live = host.live_blocks();
      if (refused) host.faults().fail_allocation_at = 1;
      out.status = qv::randperm_wide(args.block(), &result, context);
      host.faults().fail_allocation_at = 0;
      out.allocations = host.allocations() - allocations;
      EXPECT_EQ(host.live_blocks(), live);
      for (int v = 1; v <= kValues; ++v)
        out.values.push_back((args.entry(v).type & QV_ARG_TYPE_MASK) == QV_ARG_NUMERIC ? args.number(v) : -1);
      auto* stream = static_cast<qv::RngStream*>(args.site().stream);
      out.next = stream->uniform(stream->engine_state);
      return out;
    };
    const Run by_place = run(false);
    const Run in_place = run(true);
    EXPECT_EQ(by_place.status, in_place.status);
    EXPECT_EQ(by_place.next, in_place.next);
    EXPECT_TRUE(by_place.values == in_place.values);
    EXPECT_EQ(by_place.allocations, 1);
    EXPECT_EQ(in_place.allocations, 0);
  }
}
