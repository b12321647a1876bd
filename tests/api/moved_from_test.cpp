// A moved-from qvalea::Stream is empty: what works on it, and that everything else throws
// qvalea::Error (status::stream_moved_from) instead of touching an engine it no longer has. Covers
// api/stream.cpp, api/stream_state.cpp, api/distributions.cpp, api/location_scale.cpp, api/bitgen.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qvalea/bitgen.hpp"
#include "qvalea/distributions.hpp"
#include "qvalea/state.hpp"
#include "qvalea/stream.hpp"
#include "support/stream_members.h"
#include "support/text_round_trip.h"

namespace {

using qvalea::Stream;

// Constructing taker takes the engine out of the local stream, and taker dies with it when the
// function ends. The caller gets an empty stream whether the return elides the local or moves it
// once more.
Stream moved_from() {
  Stream stream("MT64", 5);
  Stream taker(std::move(stream));
  return stream;  // NOLINT: the moved-from stream is what the tests look at
}

// The call takes its stream as an argument, so expect_moved_from can hand each row an empty stream
// of its own. The name only labels failures.
struct Member {
  const char* name;
  std::function<void(Stream&)> call;
};

// The call on a moved-from stream throws the moved-from error.
void expect_moved_from(std::string_view name, const std::function<void(Stream&)>& call) {
  Stream empty = moved_from();
  try {
    call(empty);
    // Reached when the call returned normally. An exception of another type is not caught below
    // and fails the whole test.
    ADD_FAILURE() << name << ": no exception";
  } catch (const qvalea::Error& error) {
    EXPECT_EQ(error.code(), qvalea::status::stream_moved_from) << name;
    EXPECT_NE(std::string(error.what()).find("moved from"), std::string::npos) << name;
  }
}

TEST(MovedFrom, EveryMemberThatNeedsAnEngineThrows) {
  // The lambdas capture these buffers by reference and run before the test returns. They hold
  // three elements, so an empty output is not what makes these rows throw.
  std::vector<double> values(3);
  std::vector<uint32_t> words32(3);
  std::vector<uint64_t> words64(3);
  std::vector<int64_t> whole(3);
  const double probabilities[] = {0.5, 0.5};
  // Two rows ask for no work, "discard 0" and "fill_uniform empty". They must throw as well, so a
  // shortcut for zero steps or an empty span may not come before the check for an engine.
  const std::vector<Member> members = {
      {"operator()", [](Stream& s) { (void)s(); }},
      {"next64", [](Stream& s) { (void)s.next64(); }},
      {"next32", [](Stream& s) { (void)s.next32(); }},
      {"uniform", [](Stream& s) { (void)s.uniform(); }},
      {"words32", [](Stream& s) { (void)s.words32()(); }},
      {"generate 32", [&](Stream& s) { s.generate(std::span<uint32_t>(words32)); }},
      {"generate 64", [&](Stream& s) { s.generate(std::span<uint64_t>(words64)); }},
      {"generate range", [&](Stream& s) { s.generate(words32.begin(), words32.end()); }},
      {"status", [](Stream& s) { (void)s.status(); }},
      {"method_name", [](Stream& s) { (void)s.method_name(); }},
      {"description", [](Stream& s) { (void)s.description(); }},
      {"initial_seed", [](Stream& s) { (void)s.initial_seed(); }},
      {"key", [](Stream& s) { (void)s.key(); }},
      {"key_offset", [](Stream& s) { (void)s.key_offset(); }},
      {"native_bits", [](Stream& s) { (void)s.native_bits(); }},
      {"restart", [](Stream& s) { s.restart(); }},
      {"seek", [](Stream& s) { (void)s.seek(3); }},
      {"discard", [](Stream& s) { s.discard(3); }},
      {"discard 0", [](Stream& s) { s.discard(0); }},
      {"skip_native", [](Stream& s) { s.skip_native(3); }},
      {"advance", [](Stream& s) { (void)s.advance(-3); }},
      {"position", [](Stream& s) { (void)s.position(); }},
      {"save", [](Stream& s) { (void)s.save(); }},
      {"operator<<",
       [](Stream& s) {
         // The exception has to leave operator<< itself. A failbit set on out would let the call
         // return and count as no exception.
         std::ostringstream out;
         out << s;
       }},
      {"draw", [](Stream& s) { (void)s.draw("u53_co"); }},
      {"has_slot", [](Stream& s) { (void)s.has_slot("u53_co"); }},
      {"normal(mean, sd)", [](Stream& s) { (void)s.normal(1, 2); }},
      {"fill_normal(mean, sd)", [&](Stream& s) { s.fill_normal(values, 1, 2); }},
      {"fill_uniform empty", [](Stream& s) { s.fill_uniform(std::span<double>()); }},
      {"integers", [](Stream& s) { (void)s.integers(0, 10); }},
      {"integers span", [&](Stream& s) { s.integers(whole, 0, 10); }},
      {"table", [&](Stream& s) { (void)s.table(probabilities); }},
      {"engine_steps", [](Stream& s) { (void)qvalea::engine_steps(s); }},
      {"mersenne_jump", [](Stream& s) { (void)qvalea::mersenne_jump(s, 1); }},
      {"state_fields", [](Stream& s) { (void)qvalea::state_fields(s); }},
      {"assign_in_place into", [](Stream& s) { qvalea::assign_in_place(s, Stream("MT64", 1)); }},
      {"assign_in_place from",
       [](Stream& s) {
         // Here the target has an engine and the source is empty, the reverse of the row before.
         Stream target("MT64", 1);
         qvalea::assign_in_place(target, s);
       }},
  };
  for (const Member& member : members)
    expect_moved_from(member.name, member.call);
  // Every distribution member in both forms, and every row of the table, with parameters each takes.
  for (const qvtest::StreamMember& member : qvtest::stream_members()) {
    // The lookup goes by name and parameter count together. Its result is dereferenced at once, so
    // a new entry in stream_members() needs a matching row in the table.
    const qvalea::DistributionRow& row = *qvalea::find_table_row(member.cpp_name, member.count);
    const std::vector<double> parameters(row.example_values.begin(), row.example_values.end());
    expect_moved_from(member.cpp_name,
                      [&](Stream& s) { (void)member.draw(s, parameters, row.example_list); });
    expect_moved_from(member.cpp_name,
                      [&](Stream& s) { member.fill(s, values, parameters, row.example_list); });
  }
  // The same distributions by another route: the free function fill, driven by the row instead of
  // a member.
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    // Sized to suit the row, so that the length gives no other reason to throw: as long as the
    // example list for a vector row, otherwise three values.
    std::vector<double> out(row.vector ? row.example_list.size() : 3);
    expect_moved_from(row.name,
                      [&](Stream& s) { qvalea::fill(s, row, out, row.example_values, row.example_list); });
  }
}

TEST(MovedFrom, TakesAStreamCopiesAndComparesAsEmpty) {
  Stream empty = moved_from();
  const Stream copy(empty);  // an empty copy
  EXPECT_TRUE(copy == empty);
  // Method and seed are those moved_from() began with, so a comparison that still saw them would
  // wrongly find the streams equal. The empty stream is tried on either side.
  EXPECT_FALSE(empty == Stream("MT64", 5));
  EXPECT_FALSE(Stream("MT64", 5) == empty);
  Stream assigned = moved_from();
  // The right side is a temporary, so this is a move into an empty stream; the const source below
  // makes the other assignment a copy.
  assigned = Stream("FRY4X64", 8);
  EXPECT_TRUE(assigned == Stream("FRY4X64", 8));
  Stream copied_into = moved_from();
  const Stream source("PCG64I", 9);
  copied_into = source;
  EXPECT_EQ(copied_into(), Stream("PCG64I", 9)());
  // The other direction: a stream with a working engine gives it up when an empty one is assigned
  // to it.
  Stream assigned_empty("MT64", 1);
  assigned_empty = copy;
  EXPECT_TRUE(assigned_empty == empty);
  // Reading a saved stream into it, as into any stream.
  Stream read = moved_from();
  EXPECT_TRUE(qvtest::read_back_as_text(Stream("XOR64", 4), read));
  EXPECT_TRUE(read == Stream("XOR64", 4));
}

// With no method of its own, an empty stream is seeded as a new one is made.
TEST(MovedFrom, SeedSetsUpTheDefaultMethod) {
  // The MT64 and seed 5 that moved_from() started with must not come back; the expected streams
  // below are built without naming a method.
  Stream by_default = moved_from();
  by_default.seed();
  EXPECT_TRUE(by_default == Stream());
  Stream by_seed = moved_from();
  by_seed.seed(42);
  EXPECT_TRUE(by_seed == Stream(42));
  Stream by_sequence = moved_from();
  // Two sequences with the same contents, so that seeding and construction start from equal words.
  std::seed_seq q1{1, 2}, q2{1, 2};
  by_sequence.seed(q1);
  EXPECT_TRUE(by_sequence == Stream(q2));
}

}  // namespace
