// Four reproducible workers: one Threefry stream per worker under one seed, separated by their keys;
// then what users of <random>, numpy.random and Random123 rely on, checked through the installed package.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <qvalea/distributions.hpp>
#include <qvalea/engines.hpp>
#include <qvalea/stream.hpp>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Runs the installed library through seven groups of checks and turns the outcome into the exit
// code. Each group builds its own streams and passes conditions to check, which prints a failure
// and counts it here instead of stopping, so later checks still run. An exception that a group
// does not catch ends the program early.
int failures = 0;

void check(bool condition, const char* what) {
  if (!condition) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}

void workers() {
  for (int worker = 1; worker <= 4; ++worker) {
    qvalea::Stream stream("FRY4X64", /*seed=*/2026, /*key=*/worker);
    std::vector<int> deck{1, 2, 3, 4, 5, 6, 7, 8};
    // The stream is the shuffle's generator, so the uniform and normal below come from further
    // along it. The standard leaves the shuffle's use of its generator open, so decks can differ
    // between standard libraries.
    std::shuffle(deck.begin(), deck.end(), stream);
    std::printf("worker %d (%s): u=%.17g normal=%.17g deck=", worker, stream.method_name().c_str(),
                stream.uniform(), stream.normal());
    for (int card : deck)
      std::printf("%d", card);
    std::printf("\n");
    check(stream.status() == 0, "worker stream set up without problems");
  }
}

void exact_seeds() {
  // This is 2^53 + 1, which a double cannot hold: a seed passed through one would arrive as
  // 9007199254740992.
  qvalea::Stream stream("MT64", 9007199254740993ULL);
  std::mt19937_64 reference(9007199254740993ULL);
  bool same = stream.initial_seed() == 9007199254740993ULL;
  for (int i = 0; i < 100; ++i)
    same = same && stream() == reference();
  check(same, "an integral seed goes in exactly");
}

void strict_errors() {
  try {
    qvalea::Stream stream("PCG64", 1);
    check(false, "an unknown method throws");
  } catch (const qvalea::Error& error) {
    check(error.code() == qvalea::status::unknown_method, "the error carries the status");
    std::printf("strict: %s\n", error.what());
  }
  qvalea::StreamOptions lenient;
  lenient.method = "PCG64I";
  lenient.seed = 1;
  lenient.key = 1048576;  // beyond the 20 key bits that PCG64I takes
  lenient.lenient = true;
  qvalea::set_message_handler([](const qvalea::Message&) {});
  check(qvalea::Stream(lenient).status() == qvalea::status::key_invalid, "a lenient stream keeps the status");
  // Replaces the silent handler so that it does not stay installed for the later groups.
  qvalea::set_message_handler({});
  check(!qvalea::status_text(qvalea::status::key_invalid).empty(), "status texts");
}

void state() {
  qvalea::Stream stream("PCG64I", 7, 3);
  stream.discard(1000);
  // The copy and the saved bytes must both be taken before next is drawn, or they would continue
  // one word late.
  qvalea::Stream copy = stream;
  const std::vector<std::byte> saved = stream.save();
  const uint64_t next = stream();
  check(copy() == next, "a copy continues alike");
  qvalea::Stream restored = qvalea::Stream::restore(saved);
  check(restored() == next, "a restored stream continues alike");
  // Equal only because each has drawn one word since the shared position.
  check(restored == copy, "comparison");
  std::vector<std::byte> corrupted = saved;
  // Flipping one bit always changes the byte, and the length stays the same.
  corrupted[saved.size() / 2] ^= std::byte{1};
  try {
    qvalea::Stream::restore(corrupted);
    check(false, "corrupted bytes are refused");
  } catch (const qvalea::Error& error) {
    check(error.code() == qvalea::status::state_invalid, "corrupted bytes are refused");
  }
  qvalea::Stream fry("FRY2X32", 11);
  std::vector<uint32_t> words;
  for (int i = 0; i < 6; ++i)
    words.push_back(fry.next32());
  // Six words are already drawn, so this seeks back to the fifth, index 4; counted from the
  // current position it would land on index 10. The word is drawn only if seek succeeds.
  check(fry.seek(4) && fry.next32() == words[4], "seek counts words from seeding");
}

void location_scale() {
  qvalea::Stream a("MTHYBRID", 5), b("MTHYBRID", 5);
  check(a.normal(0, 1) == b.normal(), "normal(0, 1) is normal()");
  const int64_t die = a.integers(1, 7);
  check(die >= 1 && die < 7, "bounded integers");
  std::printf("normal(10, 2)=%.17g gamma(2, 3)=%.17g integers(1, 7)=%lld\n", a.normal(10, 2), a.gamma(2, 3),
              static_cast<long long>(die));
  try {
    a.exponential(-1);
    check(false, "a negative scale throws");
  } catch (const qvalea::Error& error) {
    check(error.code() == qvalea::status::parameter_outside_domain, "the error names the domain");
  }
}

void distribution_table() {
  qvalea::Stream stream("XOR128", 3);
  size_t listed = 0;
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    std::vector<double> values(row.vector ? row.example_list.size() : 4);  // one vector, or four values
    qvalea::fill(stream, row, values, row.example_values, row.example_list);
    // Counted after fill returns; a row whose fill throws never reaches the comparison below.
    ++listed;
  }
  check(listed == qvalea::distribution_table().size(), "every row of the table draws");
  check(qvalea::find_table_row("chi_square", 1) == qvalea::find_table_row("chisquare", 1), "C++ names");
  check(qvalea::find_numpy_row("standard_normal") == qvalea::find_table_row("normal", 0), "numpy's names");
}

void typed_engine() {
  qvalea::pcg64i engine(42);
  qvalea::Stream stream("PCG64I", 42);
  check(engine() == stream.next64(), "a typed engine gives its stream's words");
  std::printf("pcg64i(42) second word=%llu\n", static_cast<unsigned long long>(engine()));
}

}  // namespace

int main() {
  workers();
  exact_seeds();
  strict_errors();
  state();
  location_scale();
  distribution_table();
  typed_engine();
  // Returns 1 instead of the count, since many systems keep only the low eight bits and 256
  // failures would read as success.
  return failures == 0 ? 0 : 1;
}
