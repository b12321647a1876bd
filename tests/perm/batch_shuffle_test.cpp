// RANDPERM / RANDPERK shuffles and exchanges: the permutation a stream of the same set-up predicts,
// k-permutations, every value kind, and the guards of an exchange whose argument block was not
// checked again: nothing is ever lost, read or written out of bounds, even when allocations fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/argument_block.h"
#include "host/reference_host.h"
#include "perm/perm.h"
#include "stream/rng_stream.h"
#include "support/missing_value.h"
#include "support/predicted_shuffle.h"

namespace {

using qvtest::missing_value;

using qvhost::Arguments;
using qvhost::sorted;
using qvhost::Unit;

// Both the routines' streams and the predicted ones start from this forced seed. Expected orders
// are computed from it, not pinned, so another seed changes which values meet in an exchange but
// leaves the expectations valid.
constexpr double kSeed = 20240601;

// The host, message sink and call context come from the base fixture. A test builds Arguments on
// the host, runs a routine through call(), and compares what the arguments then hold with
// predicted(), which replays the same exchanges on a stream of its own.
class Shuffle : public qvtest::ForcedSeedTest {
 protected:
  Shuffle() : ForcedSeedTest(kSeed) {}

  // The positions a call site's stream (same set-up: forced seed, key offset) gives for a shuffle of n
  // values with `rounds` exchanges: result[v] is the original index of the value now at position v.
  static std::vector<int> predicted(int n, int rounds, uint32_t key_offset = 0, int calls = 1) {
    // With calls above 1 the orders compound: the result is the arrangement after that many
    // shuffles of one list on one continuing stream, not the last shuffle alone.
    return qvtest::predicted_shuffle(n, rounds, key_offset, calls);
  }

  // Zeroes the result first, so a later check for 1.0 proves that this call wrote it. A null
  // context stands for the fixture's own, so a test that needs a null context, or a result preset
  // to something else, has to call the routine directly.
  uint32_t call(Arguments& args, RoutineEntry routine = qv::randperm_wide, CallContext* context = nullptr) {
    result = 0;
    return routine(args.block(), &result, context != nullptr ? context : this->context);
  }

  double result = 0;
};

// Picks values by original index: values {10, 20, 30} with order {2, 0, 1} give {30, 10, 20}.
std::vector<double> numbers_in(const std::vector<double>& values, const std::vector<int>& order) {
  std::vector<double> out;
  for (int index : order)
    out.push_back(values[index]);
  return out;
}

TEST_F(Shuffle, RandpermIsTheForwardFisherYatesOfTheSitesStream) {
  const std::vector<double> values = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
  Arguments args(host);
  for (double v : values)
    args.add_number(v);
  // The arguments are not rebuilt between calls, so the second and third calls shuffle what the
  // previous one left. The prediction starts again from the original values each time and replays
  // 1, 2 or 3 calls.
  for (int calls = 1; calls <= 3; ++calls) {
    EXPECT_EQ(call(args), 0u);
    EXPECT_EQ(result, 1.0);
    EXPECT_EQ(args.numbers(), numbers_in(values, predicted(11, 11, 0, calls))) << "call " << calls;
  }
  EXPECT_TRUE(sink.messages().empty());
  auto* stream = static_cast<qv::RngStream*>(args.site().stream);
  ASSERT_NE(stream, nullptr);
  // The test names no engine itself, so this also pins the one a call site gets by default.
  EXPECT_STREQ(stream->method->name, "MTHYBRID");
  EXPECT_EQ(stream->status, 0u);
}

TEST_F(Shuffle, KeyOffsetOfTheCallSiteSeparatesSites) {
  const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Arguments first(host);
  Arguments second(host);
  for (double v : values) {
    first.add_number(v);
    second.add_number(v);
  }
  // Set before the first call, because that call creates the site's stream, and the stream carries
  // the offset in its own key_offset.
  second.site().key_offset = 77;
  call(first);
  call(second);
  EXPECT_EQ(static_cast<qv::RngStream*>(second.site().stream)->key_offset, 77u);
  EXPECT_EQ(first.numbers(), numbers_in(values, predicted(12, 12, 0)));
  EXPECT_EQ(second.numbers(), numbers_in(values, predicted(12, 12, 77)));
  // The seed and the values are the same at both sites, so the offset alone makes the orders
  // differ.
  EXPECT_NE(first.numbers(), second.numbers());
}

TEST_F(Shuffle, SingleValueExchangesWithItself) {
  Arguments args(host);
  args.add_number(3.5);
  EXPECT_EQ(call(args), 0u);
  EXPECT_EQ(result, 1.0);
  EXPECT_EQ(args.number(1), 3.5);
}

TEST_F(Shuffle, RandperkPutsAKPermutationFirst) {
  const std::vector<double> values = {1, 2, 3, 4, 5};
  Arguments args(host);
  // The fraction is dropped: 2.9 means k = 2, hence the two rounds predicted below. k is argument
  // 1, so the values start at argument 2.
  args.add_number(2.9);
  for (double v : values)
    args.add_number(v);
  EXPECT_EQ(call(args, qv::randperk_wide), 0u);
  EXPECT_EQ(result, 1.0);
  // The whole list is compared, not just the first two places: the values that the two exchanges
  // moved out must be found further back.
  EXPECT_EQ(args.numbers(2), numbers_in(values, predicted(5, 2)));
  EXPECT_EQ(args.number(1), 2.9);
}

TEST_F(Shuffle, RandperkRejectsKOutOfRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With five values k must lie in 1 to 5 once its fraction is dropped. 0.5 becomes 0 and 6.0
  // exceeds the count; the missing value, NaN, a negative number and infinity must be refused as
  // well.
  for (double k : {0.5, 6.0, missing_value(), nan, -1.0, std::numeric_limits<double>::infinity()}) {
    Arguments args(host);
    args.add_number(k);
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0})
      args.add_number(v);
    EXPECT_EQ(call(args, qv::randperk_bytes), QV_ROUTINE_NOT_DONE) << k;
    // A refused k still sets the result to 1.0. The refusal shows in the status and in the mark on
    // argument 1, and the values keep their order.
    EXPECT_EQ(result, 1.0);
    EXPECT_EQ(args.marks(), std::vector<int32_t>{1});
    EXPECT_EQ(args.numbers(2), (std::vector<double>{1, 2, 3, 4, 5}));
  }
}

TEST_F(Shuffle, CallsWithoutValues) {
  // An empty RANDPERM succeeds, while RANDPERK without arguments fails because it has no k.
  Arguments none(host);
  EXPECT_EQ(call(none), 0u);
  EXPECT_EQ(result, 1.0);
  Arguments no_k(host);
  EXPECT_EQ(call(no_k, qv::randperk_wide), QV_ROUTINE_NOT_DONE);
  EXPECT_EQ(result, 1.0);
  Arguments only_k(host);
  // k = 1 is refused here because no value follows it, so the range it could lie in is empty. The
  // mark is on k itself.
  only_k.add_number(1);
  EXPECT_EQ(call(only_k, qv::randperk_wide), QV_ROUTINE_NOT_DONE);
  EXPECT_EQ(only_k.marks(), std::vector<int32_t>{1});
  Arguments negative(host);
  negative.add_number(1);
  // A negative count is treated like an empty list: the call succeeds and the value stays
  // untouched.
  negative.block()->count = -3;
  EXPECT_EQ(call(negative), 0u);
  EXPECT_EQ(negative.number(1), 1);
  // k that is not a number.
  Arguments text_k(host);
  // The first text stands where k belongs, so the call must refuse it by type and mark it instead
  // of reading its characters as a number.
  text_k.add_fixed("ab");
  text_k.add_fixed("cd");
  text_k.add_fixed("ef");
  EXPECT_EQ(call(text_k, qv::randperk_wide), QV_ROUTINE_NOT_DONE);
  EXPECT_EQ(text_k.marks(), std::vector<int32_t>{1});
}

TEST_F(Shuffle, MissingCallSiteData) {
  Arguments args(host);
  args.add_number(1);
  args.block()->reb = nullptr;
  // The routine is called directly because call() would reset the result. The -1 must survive,
  // which shows that a rejected call does not write the result at all.
  result = -1;
  EXPECT_EQ(qv::randperm_wide(args.block(), &result, context), QV_ROUTINE_REJECTED);
  EXPECT_EQ(result, -1);
  const std::vector<qvhost::Message> shown = sink.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].level, QV_LEVEL_ERROR);
  EXPECT_EQ(shown[0].text,
            u"NULL pointer to ADDITIONAL_FNCPAR_DATA passed to qvfncperm via p->reb in RANDPERM/RANDPERK");
  EXPECT_EQ(qv::randperk_bytes(nullptr, &result, context), QV_ROUTINE_REJECTED);
}

TEST_F(Shuffle, NoPoolForTheStream) {
  Arguments args(host);
  args.add_number(1);
  CallContext without_pool{};
  // A context without a pool and no context at all end the same way: the stream cannot be created,
  // so the status is no memory. The null context is passed directly, as call() would replace it
  // with the fixture's.
  EXPECT_EQ(qv::randperm_wide(args.block(), &result, &without_pool), QV_ROUTINE_NO_MEMORY);
  EXPECT_EQ(qv::randperm_wide(args.block(), &result, nullptr), QV_ROUTINE_NO_MEMORY);
}

TEST_F(Shuffle, CharacterValuesOfEveryKind) {
  // All seven texts are five characters long, since fixed-length values can be exchanged only with
  // values of equal length. The varying texts below run from 0 to 19 characters, so their
  // exchanges have to cope with differing lengths.
  const std::vector<std::string> texts = {"alpha", "bravo", "charl", "delta", "echoo", "foxtr", "golfs"};
  const std::vector<std::string> varying = {"a", "", "abcdefghij", "xyz", "0123456789012345678", "q"};
  for (Unit unit : {Unit::wide, Unit::bytes}) {
    const RoutineEntry routine = unit == Unit::wide ? qv::randperm_wide : qv::randperm_bytes;
    Arguments fixed(host, unit);
    for (const std::string& t : texts)
      fixed.add_fixed(t);
    EXPECT_EQ(call(fixed, routine), 0u);
    std::vector<std::string> expected;
    // The same prediction serves both units and both lengths: each Arguments has a call site of
    // its own, and the order depends on the stream and the count, not on the size of the values.
    for (int index : predicted(7, 7))
      expected.push_back(texts[index]);
    EXPECT_EQ(fixed.texts(), expected);

    // Values above the local buffer take the exchange through pool blocks: the same permutation.
    Arguments long_fixed(host, unit);
    // 5 + 230 characters make 235 bytes, or 470 in wide units; both are above the 200 bytes that
    // an exchange handles without pool memory.
    for (const std::string& t : texts)
      long_fixed.add_fixed(t + std::string(230, '.'));
    EXPECT_EQ(call(long_fixed, routine), 0u);
    std::vector<std::string> expected_long;
    for (int index : predicted(7, 7))
      expected_long.push_back(texts[index] + std::string(230, '.'));
    EXPECT_EQ(long_fixed.texts(), expected_long);

    // Taken before the varying values are built, so the later difference covers their blocks and
    // the new stream. What the context took for itself during the earlier calls is already in this
    // number.
    const int64_t live = host.live_blocks();
    Arguments grown(host, unit);
    for (const std::string& t : varying)
      grown.add_varying(t, 30);
    const int64_t blocks_with_chars = host.live_blocks() - live;
    for (int calls = 1; calls <= 4; ++calls)
      EXPECT_EQ(call(grown, routine), 0u);
    // Sorted on both sides: this checks that no text is lost or doubled through four rounds of
    // growing, not where each one ends up.
    EXPECT_EQ(sorted(grown.texts()), sorted(varying));
    for (int p = 1; p <= grown.count(); ++p)
      EXPECT_GE(grown.char_value(p).allocated, grown.char_value(p).length);
    // Grown values gave their old blocks back; the stream is the only new block.
    const int64_t values_with_blocks = [&] {
      // Counts values that own characters now. The number may have risen since the values were
      // built, because an empty value can receive a block when a longer text moves into it.
      int64_t n = 0;
      for (int p = 1; p <= grown.count(); ++p)
        n += grown.char_value(p).chars != nullptr;
      return n;
    }();
    EXPECT_EQ(host.live_blocks() - live, values_with_blocks + 1);
    EXPECT_GE(values_with_blocks, blocks_with_chars);
  }
}

TEST_F(Shuffle, EntryModeSwapsTheEntries) {
  Arguments args(host);
  args.add_number(3);
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0})
    args.add_number(v);
  // In this mode the exchange moves the argument entries and leaves the numbers where they are.
  // The test therefore compares value pointers: the numbers read through the entries would look
  // the same in either mode.
  args.block()->mode = 'x';
  std::vector<void*> pointers;
  for (int p = 2; p <= 6; ++p)
    pointers.push_back(args.entry(p).value);
  EXPECT_EQ(call(args, qv::randperk_wide), 0u);
  const std::vector<int> order = predicted(5, 3);
  for (int v = 0; v < 5; ++v)
    EXPECT_EQ(args.entry(v + 2).value, pointers[order[v]]);
}

// The check runs on the first call of a block only; later calls meet whatever the block holds then.
using UncheckedExchange = Shuffle;

// The first call creates the stream and passes the check on intact arguments. The damage goes in
// only afterwards, so the second call meets it with nothing but the guards of the single
// exchanges. Four key offsets give four orders, so the damaged value meets different partners.
TEST_F(UncheckedExchange, GuardsEveryPairAndLosesNothing) {
  struct Damage {
    const char* label;
    void (*apply)(Arguments&);
    // Where just one value is damaged the status is left open, since that value may happen to be
    // exchanged only with itself.
    bool every_value;  // every pair is refused, so the call must fail
  };
  const Damage damages[] = {
      {"fixed lengths differ", [](Arguments& a) { a.char_value(2).length = 1; }, false},
      {"fixed length beyond the greatest length",
       [](Arguments& a) {
         // All lengths are changed alike, so comparing the two lengths of a pair finds no
         // difference. The exchange has to refuse them by the limit on a length.
         for (int p = 1; p <= a.count(); ++p)
           a.char_value(p).length = uint64_t{1} << 62;
       },
       true},
      {"fixed length that is negative",
       [](Arguments& a) {
         // All bits set is -1 when read as signed. Again the lengths agree with each other, so
         // equality alone would let the pair through.
         for (int p = 1; p <= a.count(); ++p)
           a.char_value(p).length = ~uint64_t{0};
       },
       true},
      {"null characters", [](Arguments& a) { a.char_value(3).chars = nullptr; }, false},
      {"null value pointer", [](Arguments& a) { a.entry(2).value = nullptr; }, false},
      {"unusable argument", [](Arguments& a) { a.entry(3).type |= QV_ARG_UNUSABLE; }, false},
      {"type of no kind", [](Arguments& a) { a.entry(4).type = 0x03; }, false},
      {"numeric type on a character value", [](Arguments& a) { a.entry(5).type = QV_ARG_NUMERIC; }, false},
  };
  for (const Damage& damage : damages) {
    for (uint32_t site = 0; site < 4; ++site) {
      SCOPED_TRACE(std::string(damage.label) + ", site " + std::to_string(site));
      Arguments args(host, Unit::bytes);
      for (const char* t : {"abcd", "efgh", "ijkl", "mnop", "qrst", "uvwx", "yz01", "2345"})
        args.add_fixed(t);
      args.site().key_offset = site;
      ASSERT_EQ(call(args, qv::randperm_bytes), 0u);
      // Taken after the first, undamaged call and sorted, because the damaged call may carry out
      // some exchanges and refuse others, which makes its final order unpredictable.
      const std::vector<std::string> before = sorted(args.texts());
      // Exchanges move characters only, so the descriptors can be put back afterwards.
      std::vector<ArgumentEntry> entries;
      std::vector<CharValue> descriptors;
      for (int p = 1; p <= args.count(); ++p) {
        entries.push_back(args.entry(p));
        descriptors.push_back(args.char_value(p));
      }
      damage.apply(args);
      const uint32_t status = call(args, qv::randperm_bytes);
      if (damage.every_value) {
        EXPECT_EQ(status, QV_ROUTINE_NOT_DONE);
      }
      EXPECT_TRUE(status == 0 || status == QV_ROUTINE_NOT_DONE) << std::hex << status;
      // A failing status must come with at least one marked argument, so the caller can tell which
      // values were refused.
      if (status != 0) {
        EXPECT_FALSE(args.marks().empty());
      }
      for (int p = 1; p <= args.count(); ++p) {
        // The descriptors must be restored before texts() reads through them; with the damage
        // still in place that could mean a null pointer or a length of 2^62.
        args.entry(p) = entries[p - 1];
        args.char_value(p) = descriptors[p - 1];
      }
      EXPECT_EQ(sorted(args.texts()), before);
    }
  }
}

TEST_F(UncheckedExchange, VaryingValueThatDoesNotFitIsLeftAlone) {
  Arguments args(host, Unit::bytes);
  args.add_varying("abcd", 8);
  args.add_varying("ef", 8);
  ASSERT_EQ(call(args, qv::randperm_bytes), 0u);
  // Now value 1 is 8 bytes long and value 2 may hold at most 5.
  CharValue& first = args.char_value(1);
  // The new block comes from the value's own pool, and the old one goes back to that pool, so the
  // descriptor still owns a block its pool can free if an exchange replaces it. Length and
  // allocated size are set to match the 8 bytes.
  void* block = first.pool->allocate(first.pool, 8, 0);
  std::memcpy(block, "12345678", 8);
  first.pool->free(first.pool, first.chars);
  first.chars = block;
  first.length = 8;
  first.allocated = 8;
  // Value 2 holds at most four bytes, so value 1 could take its text, but the 8 bytes of value 1
  // do not fit into 5. An exchange must check both directions before it moves anything.
  args.char_value(2).greatest_bytes = 5;
  const std::vector<std::string> before = args.texts();
  for (int calls = 0; calls < 6; ++calls) {
    // Without this, marks left by an earlier call could satisfy or spoil the check on this one.
    args.clear_marks();
    const uint32_t status = call(args, qv::randperm_bytes);
    // Either the pair is refused or each value was exchanged with itself.
    if (status != 0) {
      EXPECT_EQ(status, QV_ROUTINE_NOT_DONE);
      EXPECT_EQ(args.marks(), (std::vector<int32_t>{1, 2}));
    }
    EXPECT_EQ(args.texts(), before);
  }
}

TEST_F(UncheckedExchange, VaryingDescriptorsThatContradictThemselves) {
  struct Damage {
    const char* label;
    void (*apply)(Arguments&);
  };
  const Damage damages[] = {
      {"length beyond the allocated block", [](Arguments& a) { a.char_value(2).length = 40; }},
      {"no value pool", [](Arguments& a) { a.char_value(1).pool = nullptr; }},
      {"null characters with a block", [](Arguments& a) { a.char_value(3).chars = nullptr; }},
      {"huge allocated length", [](Arguments& a) { a.char_value(2).allocated = ~uint64_t{0} / 2; }},
      {"huge greatest lengths and current length",
       [](Arguments& a) {
         // With the greatest lengths raised to the maximum they no longer limit anything, so the
         // absurd length of value 4 has to be caught by some other test before it is used for a
         // copy.
         for (int p = 1; p <= a.count(); ++p)
           a.char_value(p).greatest_bytes = ~uint64_t{0};
         a.char_value(4).length = ~uint64_t{0} / 2;
       }},
  };
  for (const Damage& damage : damages) {
    for (uint32_t site = 0; site < 4; ++site) {
      SCOPED_TRACE(std::string(damage.label) + ", site " + std::to_string(site));
      Arguments args(host, Unit::wide);
      for (const char* t : {"ab", "cdef", "g", "hijk", "lm"})
        args.add_varying(t, 50);
      args.site().key_offset = site;
      ASSERT_EQ(call(args), 0u);
      damage.apply(args);
      // The descriptors stay damaged, so the texts are not read back. What counts is that the call
      // returns with one of these statuses; running out of memory is accepted too, unlike in the
      // fixed-length test.
      const uint32_t status = call(args);
      EXPECT_TRUE(status == 0 || status == QV_ROUTINE_NOT_DONE || status == QV_ROUTINE_NO_MEMORY)
          << std::hex << status;
    }
  }
}

TEST_F(UncheckedExchange, ValuesSharingABlockNeverFreeItUnderEachOther) {
  // Value 2 points into value 1's block, at its start or inside it; value 3 is longer, so exchanges
  // make values 1 and 2 grow. A replaced block that another value still uses stays with its pool.
  for (const uint64_t offset : {uint64_t{0}, uint64_t{2}}) {
    for (uint32_t site = 0; site < 8; ++site) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", site " + std::to_string(site));
      Arguments args(host, Unit::bytes);
      args.add_varying("abcd", 16);
      args.add_varying("ef", 16);
      args.add_varying("ghijklmn", 16);
      args.site().key_offset = site;
      args.block();
      CharValue& shared = args.char_value(2);
      // Value 2 gives its own block back before it is pointed into value 1's, otherwise that block
      // would leak. It keeps its length of 2: at offset 0 it covers "ab" of "abcd", at offset 2 it
      // covers "cd".
      shared.pool->free(shared.pool, shared.chars);
      shared.chars = static_cast<unsigned char*>(args.char_value(1).chars) + offset;
      // The first call's check refuses the pair; later calls skip it and the exchanges refuse to grow.
      CallContext* fresh = host.new_call_context(true);
      EXPECT_EQ(call(args, qv::randperm_bytes, fresh), QV_ROUTINE_REJECTED);
      EXPECT_EQ(args.marks(), (std::vector<int32_t>{1, 2}));
      // Eight calls let the exchanges bring the sharing values and the longer one together in
      // varying orders. Refusing a pair is fine; freeing the shared block while the other value
      // still points to it is not.
      for (int calls = 0; calls < 8; ++calls) {
        const uint32_t status = call(args, qv::randperm_bytes, fresh);
        EXPECT_TRUE(status == 0 || status == QV_ROUTINE_NOT_DONE) << std::hex << status;
        for (int p = 1; p <= args.count(); ++p)
          args.text(p);  // reads every value's characters: freed memory would show under ASan
      }
      EXPECT_EQ(host.contract_violations(), 0);
    }
  }
}

// Every allocation of a call fails in turn: the call reports it, and the arguments hold the same values
// with no block lost or leaked.
TEST_F(Shuffle, AllocationFailuresLoseNothing) {
  struct Scenario {
    const char* label;
    Unit unit;
    void (*build)(Arguments&);
    bool numeric = false;
  };
  const Scenario scenarios[] = {
      {"numbers", Unit::wide,
       [](Arguments& a) {
         for (int i = 0; i < 9; ++i)
           a.add_number(i);
       },
       true},
      {"fixed 240 bytes wide", Unit::wide,
       [](Arguments& a) {
         // 120 wide units are 240 bytes, above the local buffer, so exchanges of two different
         // values need pool blocks that can fail.
         for (char c : std::string("abcdef"))
           a.add_fixed(std::string(120, c));
       }},
      {"varying, growing", Unit::bytes,
       [](Arguments& a) {
         // The lengths all differ, so exchanged values may have to grow, starting from an empty
         // one; 250 also exceeds the local buffer. The fill letters differ too (17 gives 'r', 250
         // gives 'q'), so a mixed-up text would show.
         for (int length : {0, 1, 5, 17, 3, 250, 2})
           a.add_varying(std::string(length, static_cast<char>('a' + length % 26)), 300);
       }},
      {"varying wide above the local buffer", Unit::wide,
       [](Arguments& a) {
         // In bytes these are 220, 240, 202 and 300, all above the local buffer, with lengths that
         // also differ from each other.
         for (int length : {110, 120, 101, 150})
           a.add_varying(std::string(length, static_cast<char>('a' + length % 26)), 200);
       }},
  };
  for (const Scenario& scenario : scenarios) {
    // One allocation fails per run, counted over all three calls. Once the number exceeds what the
    // calls allocate, nothing fails and the run is an ordinary success, so 40 need not match the
    // real count.
    for (int64_t failing = 1; failing <= 40; ++failing) {
      SCOPED_TRACE(std::string(scenario.label) + " failing allocation " + std::to_string(failing));
      // A new context for each run, because its limits block is allocated during the calls. A
      // reused context would already have it, and that allocation could not be made to fail.
      CallContext* fresh_context = host.new_call_context(true);
      Arguments args(host, scenario.unit);
      scenario.build(args);
      const std::vector<std::string> texts_before =
          scenario.numeric ? std::vector<std::string>{} : sorted(args.texts());
      const std::vector<double> numbers_before =
          scenario.numeric ? sorted(args.numbers()) : std::vector<double>{};
      // Only varying values are counted, and the first entry's type decides for the list because a
      // scenario holds a single kind.
      auto values_with_blocks = [&] {
        int64_t n = 0;
        if (args.entry(1).type == QV_ARG_VARYING_CHAR)
          for (int p = 1; p <= args.count(); ++p)
            n += args.char_value(p).chars != nullptr;
        return n;
      };
      // Blocks owned by values are left out on both sides of the comparison, since an empty value
      // may rightly gain one during the calls.
      const int64_t live_before = host.live_blocks() - values_with_blocks();
      const RoutineEntry routine = scenario.unit == Unit::wide ? qv::randperm_wide : qv::randperm_bytes;
      host.faults().fail_allocation_at = failing;
      // The calls go on after a failure: the next one must work with whatever the failed one left,
      // including a stream or limits not yet created.
      for (int calls = 0; calls < 3; ++calls) {
        const uint32_t status = call(args, routine, fresh_context);
        EXPECT_TRUE(status == 0 || status == QV_ROUTINE_NO_MEMORY) << std::hex << status;
      }
      // Disarmed before the next run is built, so a failure that was not reached cannot hit the
      // set-up of its context and arguments.
      host.faults().fail_allocation_at = 0;
      if (scenario.numeric) {
        EXPECT_EQ(sorted(args.numbers()), numbers_before);
      } else {
        EXPECT_EQ(sorted(args.texts()), texts_before);
      }
      // The stream and the context's limits are the two blocks allowed to outlive the calls, each
      // counted only if it was created. With both in place exactly two blocks more than before
      // remain.
      const int64_t kept = (args.site().stream != nullptr) + (fresh_context->limits != nullptr);
      EXPECT_EQ(host.live_blocks() - values_with_blocks(), live_before + kept);
    }
  }
}

// After the first call, numbers and character values of up to 200 bytes need no memory.
TEST_F(Shuffle, SteadyStateAllocatesNothing) {
  enum class Kind { numbers, fixed, varying };
  struct Values {
    const char* label;
    Unit unit;
    Kind kind;   // fifty numbers, or eight values "aaa...", "bbb...", ...
    int length;  // of each value (and its room, varying), in units
  };
  // The fixed lengths reach the limit in both units: 100 wide units and 200 single bytes are each
  // 200 bytes.
  const Values cases[] = {
      {"numbers", Unit::wide, Kind::numbers, 0},
      {"fixed 200 bytes wide", Unit::wide, Kind::fixed, 100},
      {"fixed 200 bytes", Unit::bytes, Kind::fixed, 200},
      {"fixed 120 bytes", Unit::bytes, Kind::fixed, 120},
      {"varying of equal room", Unit::bytes, Kind::varying, 150},
  };
  for (const Values& values : cases) {
    SCOPED_TRACE(values.label);
    Arguments args(host, values.unit);
    if (values.kind == Kind::numbers) {
      for (int i = 0; i < 50; ++i)
        args.add_number(i);
    } else {
      for (char c : std::string("abcdefgh")) {
        const std::string text(values.length, c);
        if (values.kind == Kind::fixed) {
          args.add_fixed(text);
        } else {
          // The room equals the length, and all eight values are equally long, so no exchange has
          // to grow a value.
          args.add_varying(text, values.length);
        }
      }
    }
    const RoutineEntry routine = values.unit == Unit::wide ? qv::randperm_wide : qv::randperm_bytes;
    ASSERT_EQ(call(args, routine), 0u);
    // Counted after the first call, which is the one that allocates the stream.
    const int64_t allocations = host.allocations();
    for (int calls = 0; calls < 10; ++calls)
      ASSERT_EQ(call(args, routine), 0u);
    EXPECT_EQ(host.allocations(), allocations);
  }
  // 120 UTF-16 units are 240 bytes: each exchange of two different values takes a pool block.
  Arguments wide(host, Unit::wide);
  for (char c : std::string("abcdefgh"))
    wide.add_fixed(std::string(120, c));
  ASSERT_EQ(call(wide), 0u);
  const int64_t allocations = host.allocations();
  ASSERT_EQ(call(wide), 0u);
  // The exact number depends on the order drawn, because a value exchanged with itself takes no
  // block, so the test asks only for an increase.
  EXPECT_GT(host.allocations(), allocations);
}

}  // namespace
