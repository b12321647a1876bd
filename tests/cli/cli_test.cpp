// qvrand run as a process: the contract of randperm, randperk, draw, raw and methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "cli/cli_common.h"
#include "core/host_context.h"
#include "host/reference_host.h"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"
#include "support/qvrand_process.h"

namespace {

using qvtest::Outcome;
using qvtest::plain_lines;
using qvtest::qvrand;
using qvtest::read_file;
using qvtest::scratch_path;
using qvtest::split;

// Splits at single spaces and sorts the words as text, so two lines compare equal when they hold
// the same words equally often, in whatever order. Text order puts "10" between "1" and "2", which
// does no harm because both sides of a comparison are sorted the same way.
std::vector<std::string> sorted_words(const std::string& line) {
  std::vector<std::string> words = split(line, ' ');
  std::sort(words.begin(), words.end());
  return words;
}

TEST(Qvrand, RandpermIsReproducibleWithASeedAndContinuesAcrossCalls) {
  const Outcome once = qvrand("randperm --seed 42 1 2 3 4 5 6 7 8 9 10");
  ASSERT_EQ(once.exit_code, 0) << once.err;
  EXPECT_EQ(once.err, "");
  const std::vector<std::string> lines = split(once.out, '\n');
  // One printed line gives exactly one piece: split yields no empty piece for the newline that
  // ends the output, and the line counts in the other tests rest on that.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(sorted_words(lines[0]), sorted_words("1 2 3 4 5 6 7 8 9 10"));
  // A second process with the same seed has to print the same bytes, so nothing in the order may
  // come from the time, the process or an automatic seed.
  EXPECT_EQ(qvrand("randperm --seed 42 1 2 3 4 5 6 7 8 9 10").out, once.out);

  const Outcome three = qvrand("randperm --seed 42 --calls 3 1 2 3 4 5 6 7 8 9 10");
  ASSERT_EQ(three.exit_code, 0) << three.err;
  const std::vector<std::string> calls = split(three.out, '\n');
  ASSERT_EQ(calls.size(), 3u);
  // The seed is applied once, before the first call, so the first of three calls equals the single
  // call above. The later calls go on from where the stream stands; seeding anew for each call
  // would make calls[1] repeat calls[0].
  EXPECT_EQ(calls[0], lines[0]);
  EXPECT_NE(calls[1], calls[0]);
  // The key offset selects another stream under the same seed, so the order has to change although
  // the seed and the values do not.
  EXPECT_NE(qvrand("randperm --seed 42 --key-offset 9 1 2 3 4 5 6 7 8 9 10").out, once.out);
}

TEST(Qvrand, RandpermPrintsNumbersAndCharacterValues) {
  const Outcome numbers = qvrand("randperm --seed 1 0.1 -2.5 1e300 3");
  ASSERT_EQ(numbers.exit_code, 0) << numbers.err;
  // The last character is the newline, which would otherwise stick to the final word and spoil the
  // comparison. On empty output size() - 1 wraps to the largest size_t, and substr then returns an
  // empty string, so the check fails without throwing.
  EXPECT_EQ(sorted_words(numbers.out.substr(0, numbers.out.size() - 1)), sorted_words("0.1 -2.5 1e300 3"));
  // The options change how the values are handed to the routine, not what is printed. The 1 among
  // the words has to come back as the text "1" in each of the four variants.
  for (const char* variant : {"", "--bytes", "--varying", "--varying --bytes"}) {
    const Outcome texts = qvrand(std::string("randperm --seed 7 ") + variant + " kiwi fig banana 1");
    ASSERT_EQ(texts.exit_code, 0) << variant << ": " << texts.err;
    EXPECT_EQ(sorted_words(texts.out.substr(0, texts.out.size() - 1)), sorted_words("kiwi fig banana 1"))
        << variant;
  }
}

TEST(Qvrand, RandperkAndItsFailures) {
  const Outcome k = qvrand("randperk --seed 3 2 a b c d e");
  ASSERT_EQ(k.exit_code, 0) << k.err;
  // K is 2, yet all five values are expected back: randperk prints the whole list and not just the
  // K chosen ones.
  EXPECT_EQ(sorted_words(k.out.substr(0, k.out.size() - 1)), sorted_words("a b c d e"));

  const Outcome too_large = qvrand("randperk 9 1 2 3");
  // A K of 9 for three values is well formed, so the command line is accepted and it is the
  // routine that fails. That gives exit code 1 and the routine's status in the message, where a
  // malformed command line gives 2.
  EXPECT_EQ(too_large.exit_code, 1);
  EXPECT_NE(too_large.err.find("0x1d804"), std::string::npos) << too_large.err;
  EXPECT_EQ(too_large.out, "");  // a failed call shows no values

  // Exit code 2 stands for a mistake in the command line: nothing to permute, a K that is no
  // number, and a call count of zero.
  EXPECT_EQ(qvrand("randperm").exit_code, 2);
  EXPECT_EQ(qvrand("randperk x 1 2").exit_code, 2);
  EXPECT_EQ(qvrand("randperm --calls 0 1 2").exit_code, 2);
}

TEST(Qvrand, DrawMatchesTheStreamOfTheSameRequest) {
  const Outcome run = qvrand("draw --method MT64 --seed 5 --key 3 -n 4 next64");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  qvhost::CapturedSink sink;
  // The host keeps a pointer to the sink, so the sink is declared first and is destroyed last.
  qvhost::ReferenceHost host(&sink);
  // The library finds its host through this global, so it is set before stream_init and cleared
  // below before the host goes out of scope. A pointer left behind would dangle for later tests in
  // this process.
  qv::host_context = host.context();
  auto stream = std::make_unique<qv::RngStream>();
  stream->method_request = "MT64";
  stream->seed_value = 5;
  stream->key_value = 3;
  // The request, seed and key fields are inputs of stream_init and have to be filled in before it;
  // the method and engine_state used in the loop are read only after it.
  qv::stream_init(stream.get());
  std::string expected;
  // Each word is written as draw prints it, in decimal with a newline, so the two texts can be
  // compared whole, including their order and the end of the last line.
  for (int i = 0; i < 4; ++i)
    expected += std::to_string(stream->method->next64(stream->engine_state)) + "\n";
  qv::host_context = nullptr;
  EXPECT_EQ(run.out, expected);

  const Outcome uniform = qvrand("draw --method xor128 --seed 1 -n 3 uniform");
  ASSERT_EQ(uniform.exit_code, 0);
  for (const std::string& line : split(uniform.out, '\n')) {
    const double u = std::stod(line);
    // Both ends are excluded: a uniform variate may be neither 0 nor 1. std::stod throws on text
    // that is no number, which also fails the test.
    EXPECT_GT(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
  const Outcome normal = qvrand("draw --seed 1 -n 5 --fill normal");
  EXPECT_EQ(normal.exit_code, 0) << normal.err;
  // Only the number of values is checked here. That --fill gives the same values as single draws
  // is checked in DrawFormsOfTheDistributionTable.
  EXPECT_EQ(split(normal.out, '\n').size(), 5u);
}

TEST(Qvrand, DrawReportsEmptySlotsAndUsageErrors) {
  const Outcome empty_slot = qvrand("draw --method MT64 u32_redraw");
  // The operation's name is known but the MT64 engine does not provide it, so this is a usage
  // error that names the operation, the same exit code as for an unknown name.
  EXPECT_EQ(empty_slot.exit_code, 2);
  EXPECT_NE(empty_slot.err.find("u32_redraw"), std::string::npos) << empty_slot.err;
  EXPECT_EQ(qvrand("draw nonsense").exit_code, 2);
  EXPECT_EQ(qvrand("draw").exit_code, 2);
  EXPECT_EQ(qvrand("draw -n x uniform").exit_code, 2);
  // A set-up problem is a message, not a failure.
  // --lenient: what the host does, the error shown and the stream used as far as it goes.
  const Outcome bad_key = qvrand("draw --lenient --method MTHYBRID --key 2.5 uniform");
  // A key of 2.5 is no whole number. Under --lenient the problem appears on standard error only,
  // and the one value asked for is still drawn.
  EXPECT_EQ(bad_key.exit_code, 0);
  EXPECT_NE(bad_key.err, "");
  EXPECT_EQ(split(bad_key.out, '\n').size(), 1u);
  // An unusable method name falls back to MTHYBRID, and the user is told.
  const Outcome unknown = qvrand("draw --lenient --method NOPE --seed 5 uniform");
  EXPECT_EQ(unknown.exit_code, 0);
  // Comparing with an explicit MTHYBRID request under the same seed proves which method the
  // fallback uses, and that the seed is kept when the method is replaced.
  EXPECT_EQ(unknown.out, qvrand("draw --method MTHYBRID --seed 5 uniform").out);
  EXPECT_NE(unknown.err.find("WARNING: "), std::string::npos) << unknown.err;
  // Parameters outside the domain give the host's missing value, printed as nan.
  EXPECT_EQ(qvrand("draw --lenient --seed 1 bernoulli 1.5").out, "nan\n");
}

TEST(Qvrand, RawWritesTheRequestedBytes) {
  const Outcome run = qvrand("raw --method MT32 --seed 9 --bytes 1001", true);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // 1001 is 250 * 4 + 1, so no whole number of 4-byte words fits. The last word has to be cut
  // short instead of the output being rounded up or down.
  ASSERT_EQ(run.out.size(), 1001u);
  const Outcome words64 = qvrand("raw --method MT64 --seed 9 --words64 --bytes 16", true);
  ASSERT_EQ(words64.out.size(), 16u);
  const Outcome draws = qvrand("draw --method MT64 --seed 9 next64");
  uint64_t first = 0;
  // Builds the number from byte 7 down to byte 0, so the first byte written is the least
  // significant: 01 00 00 00 00 00 00 00 gives 1. The cast to unsigned char matters where char is
  // signed, since a byte ff would widen to -1 and set all the higher bits.
  for (int i = 7; i >= 0; --i)
    first = first << 8 | static_cast<unsigned char>(words64.out[i]);
  EXPECT_EQ(std::to_string(first) + "\n", draws.out);
#if !defined(_WIN32)
  // Without a limit the output ends when the reader goes.
  const int status = std::system("\"" QVALEA_QVRAND_PATH "\" raw --seed 1 | head -c 100000 >/dev/null");
  // The shell reports the status of head, the last command of the pipe. The raw command has no
  // byte limit here, so it has to stop once head has closed its end.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(Qvrand, MethodsListsEveryAlias) {
  const Outcome run = qvrand("methods");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = split(run.out, '\n');
  EXPECT_EQ(lines.size(), 1 + qvalea::methods().size());  // a heading and every name
  bool threefry = false;
  for (const std::string& line : lines) {
    // rfind with position 0 tests only the start of the line. The space after the name keeps out
    // longer names that begin with the same letters.
    if (line.rfind("THREEFRY ", 0) == 0) {
      threefry = true;
      EXPECT_NE(line.find("FRY4X64"), std::string::npos) << line;
      EXPECT_NE(line.find("64-bit Random123 4x64-bit Threefry"), std::string::npos) << line;
    }
  }
  // Without this flag the checks in the loop would be skipped silently if no line began with the
  // name.
  EXPECT_TRUE(threefry);
}

// Strict by default: a mistake exits 2 before any output, with a message that names the input.
TEST(Qvrand, MistakesExitTwoNamingTheInput) {
  // Each row pairs a command line with a piece of the message it must cause. The key limits are
  // the largest values of the key widths: 1048575 is 2^20 - 1 for PCG64I and 1023 is 2^10 - 1 for
  // PCG32I, and the rows ask for one more. 9007199254740993 is 2^53 + 1, the first whole number a
  // double cannot hold, so a message that shows it unchanged proves that the typed text was not
  // rounded on the way.
  const struct {
    const char* arguments;
    const char* says;
  } cases[] = {
      {"draw --method PCG64 uniform", "unknown method 'PCG64'; did you mean PCG64I"},
      {"raw --method PCG64 --bytes 8", "unknown method 'PCG64'"},
      {"randperm --method BOGUS 1 2 3", "unknown method 'BOGUS'"},
      {"draw --method MT64 --key -1 uniform", "The key -1 is not valid"},
      {"draw --method PCG64I --key 1048576 uniform", "The key 1048576 exceeds the limit 1048575"},
      {"draw --method PCG32I --key 1024 uniform", "The key 1024 exceeds the limit 1023"},
      {"draw --method XOR64 --key 3 uniform", "The key 3 is ignored"},
      {"draw --method MTHYBRID --seed 9007199254740993 uniform",
       "The seed 9007199254740993 is not a whole number from 0 to 4294967295 as method MTHYBRID needs"},
      {"draw --method FRY2X32 --key 9007199254740993 uniform", "The key 9007199254740993 exceeds the limit"},
      {"randperm --seed 9007199254740993 1 2", "cannot hold 9007199254740993 exactly"},
      {"draw --seed 12x uniform", "--seed 12x is not a number"},
      {"draw --module x uniform", "unknown option --module"},
      {"methods --module x", "unknown option --module"},
      {"draw normal 0 -1", "normal: scale must be finite and at least 0, not -1"},
      {"draw poisson -3", "poisson: lam must be from 0 to 1.2e305, not -3"},
      {"hist gamma -1", "gamma: shape must be finite and at least 0, not -1"},
      {"draw integers 5 5", "needs low < high"},
  };
  for (const auto& c : cases) {
    const Outcome run = qvrand(c.arguments);
    EXPECT_EQ(run.exit_code, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << ": " << run.err;
    // The position of the first space is also the length of the command name: "draw --method PCG64
    // uniform" gives 4 and so "draw". A new row needs a space after its command, because find
    // would otherwise return npos and this constructor would throw.
    const std::string command(c.arguments, std::string_view(c.arguments).find(' '));
    const std::string hint = "see 'qvrand " + command + " --help'\n";
    // The hint has to be the very end of standard error, so nothing may be printed after it.
    EXPECT_TRUE(run.err.ends_with(hint)) << c.arguments << ": " << run.err;
    // At most two newlines: one message line and the hint, with no usage page in between.
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2) << c.arguments << ": " << run.err;
  }
  // --lenient keeps the host's behaviour: the fallback or the replacement, and exit 0.
  for (const char* arguments :
       {"draw --lenient --method PCG64 uniform", "draw --lenient --method MT64 --key -1 uniform",
        "randperm --lenient --method BOGUS 1 2 3"}) {
    const Outcome run = qvrand(arguments);
    // The same kinds of mistake as above now give exit code 0 with output, but standard error must
    // not be empty: leniency changes the result of a mistake and does not hide it.
    EXPECT_EQ(run.exit_code, 0) << arguments;
    EXPECT_NE(run.out, "") << arguments;
    EXPECT_NE(run.err, "") << arguments;
  }
  const Outcome fallback = qvrand("randperm --lenient --method BOGUS 1 2 3");
  EXPECT_NE(fallback.err.find("WARNING: method 'BOGUS': "), std::string::npos) << fallback.err;
  // A forced seed the module does not use as it is goes on only with a warning that names it.
  for (const char* seed : {"1.5", "-1", "0"}) {
    // The routines take forced seeds from 1 to 4294967295, so a fraction, a negative number and
    // zero each miss that range in a different way.
    const Outcome mapped = qvrand(std::string("randperm --lenient --seed ") + seed + " 1 2 3");
    EXPECT_EQ(mapped.exit_code, 0) << seed;
    // The seed is looked for twice, first as the option was typed and then in the library's own
    // sentence, which ties the warning to the argument that caused it.
    EXPECT_NE(mapped.err.find(std::string("WARNING: --seed ") + seed + ": The forced seed " + seed),
              std::string::npos)
        << mapped.err;
  }
  // A valid seed under --lenient prints nothing, so the warnings above come from the seeds and not
  // from the option.
  EXPECT_EQ(qvrand("randperm --lenient --seed 5 1 2 3").err, "");
}

TEST(Qvrand, WarningsAreShownByDefault) {
  const Outcome mapped = qvrand("draw --lenient --method MTHYBRID --seed 4294967296 uniform");
  EXPECT_EQ(mapped.exit_code, 0);
  // 4294967296 is 2^32, one more than the largest seed MTHYBRID takes. Under --lenient the
  // library's own message is shown, with the seed at six significant digits, hence 4.29497e+09;
  // the strict refusals print the number as typed.
  EXPECT_NE(mapped.err.find("WARNING: The seed 4.29497e+09 is not a whole number"), std::string::npos)
      << mapped.err;
  EXPECT_NE(mapped.err.find("seed 1 (0x1) is used instead"), std::string::npos) << mapped.err;
  const Outcome quiet =
      qvrand("draw --lenient --set OSENV.NYX_RNG_MESSAGES=ERROR --method MTHYBRID --seed 4294967296 uniform");
  // Raising the message level to ERROR hides the warning but must not alter the draws, so the
  // output is compared with that of the run that warned.
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, mapped.out);
}

// Integer seeds and keys go in exactly where the method takes 64 bits, as in the C++ interface.
TEST(Qvrand, SixtyFourBitSeedsAreExact) {
  const Outcome exact = qvrand("draw --method MT64 --seed 9007199254740993 next64");
  const Outcome below = qvrand("draw --method MT64 --seed 9007199254740992 next64");
  ASSERT_EQ(exact.exit_code, 0) << exact.err;
  // The seeds are 2^53 + 1 and 2^53. Read through a double, both would become 9007199254740992 and
  // the two outputs would be equal.
  EXPECT_NE(exact.out, below.out);
  EXPECT_EQ(exact.out, "13413667935818076950\n");  // std::mt19937_64(9007199254740993)()
  // This key is 2^64 - 1, the largest unsigned 64-bit number, and FRY4X64 has to take it in full.
  EXPECT_EQ(qvrand("draw --method FRY4X64 --seed 5 --key 18446744073709551615 next64").exit_code, 0);
}

TEST(Qvrand, VersionAndStandardInput) {
  const Outcome version = qvrand("--version");
  EXPECT_EQ(version.exit_code, 0);
  // Only the start is compared, so the test survives a change of the minor version while the major
  // version is 0.
  EXPECT_EQ(version.out.rfind("qvrand 0.", 0), 0u) << version.out;

  const std::string input = scratch_path("values");
  {
    // The inner block closes the file, and so flushes it, before the first child process reads it.
    // Binary mode keeps the newlines as single bytes on every platform.
    std::ofstream values(input, std::ios::binary);
    values << "new york\nlos angeles\nsan francisco\nst louis\n";
  }
  // Leaving out the values and giving a lone "-" both mean standard input. For randperk the first
  // number is still K, so the 2 is not taken as a value.
  for (const char* form :
       {"randperm --seed 8", "randperm --seed 8 -", "randperk --seed 8 2", "randperk --seed 8 2 -"}) {
    const Outcome run = qvrand(std::string(form) + " <" + input);
    ASSERT_EQ(run.exit_code, 0) << form << ": " << run.err;
    std::vector<std::string> lines = split(run.out, '\n');
    std::sort(lines.begin(), lines.end());
    // One value is one whole line, so "new york" stays together, and the results are printed one
    // to a line as well; splitting at spaces would give seven pieces here.
    EXPECT_EQ(lines, (std::vector<std::string>{"los angeles", "new york", "san francisco", "st louis"}))
        << form;
  }
  std::remove(input.c_str());
  const Outcome lines = qvrand("randperm --seed 8 --lines 1 2 3");
  // --lines gives values from the command line the same layout, one to a line, where they would
  // otherwise share a line.
  EXPECT_EQ(split(lines.out, '\n').size(), 3u);
}

TEST(Qvrand, FailuresOfTheRoutinesCarryTheirText) {
  const Outcome too_large = qvrand("randperk 9 1 2 3");
  // The full sentence is pinned here, the status number together with its text;
  // RandperkAndItsFailures looks for the number only.
  EXPECT_EQ(too_large.exit_code, 1);
  EXPECT_NE(too_large.err.find(
                "RANDPERK returned 0x1d804: Two values could not be exchanged, or k is out of range."),
            std::string::npos)
      << too_large.err;
}

TEST(Qvrand, DrawFormsOfTheDistributionTable) {
  // Equal output under one seed shows more than an equal distribution: both forms must use up the
  // stream in the same way. The rows cover second names, parameters left out against their
  // defaults written in full, counts such as 1e1 for 10, and --fill against single draws.
  const struct {
    const char* arguments;
    const char* same_as;  // another command line with the same output
  } cases[] = {
      {"draw --seed 3 -n 4 chi_square 3", "draw --seed 3 -n 4 chisquare 3"},
      {"draw --seed 3 -n 4 neg_binomial 0.5 2", "draw --seed 3 -n 4 negbinomial 0.5 2"},
      {"draw --seed 3 -n 4 normal 0 1", "draw --seed 3 -n 4 normal"},
      {"draw --seed 3 -n 4 gamma 2 1", "draw --seed 3 -n 4 gamma 2"},
      {"draw --seed 3 -n 4 exponential 1", "draw --seed 3 -n 4 exponential"},
      {"draw --seed 3 -n 4 uniform 0 1", "draw --seed 3 -n 4 uniform"},
      {"draw --seed 3 -n 4 lognormal 0 1", "draw --seed 3 -n 4 lognormal"},
      {"draw --seed 3 -n 1e1 binomial 1e6 0.5", "draw --seed 3 -n 10 binomial 1000000 0.5"},
      {"draw --seed 3 -n 5 --fill uniform", "draw --seed 3 -n 5 uniform"},
      {"draw --seed 3 -n 5 --fill normal 2 3", "draw --seed 3 -n 5 normal 2 3"},
  };
  for (const auto& c : cases) {
    const Outcome run = qvrand(c.arguments);
    ASSERT_EQ(run.exit_code, 0) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.out, qvrand(c.same_as).out) << c.arguments;
    // Two empty outputs would also be equal, so the output must hold something for the comparison
    // to mean anything.
    EXPECT_NE(run.out, "") << c.arguments;
  }
  // The upper bound is excluded, so 1 7 gives the faces of a die. With 600 draws the chance of
  // missing a face is below 1 in 10^40, and the fixed seed makes the result repeatable anyway.
  const Outcome dice = qvrand("draw --seed 4 -n 600 integers 1 7");
  std::vector<std::string> faces = split(dice.out, '\n');
  std::sort(faces.begin(), faces.end());
  // std::unique removes only neighbouring duplicates, so the sort has to come first; erase then
  // drops the leftover tail.
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  EXPECT_EQ(faces, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST(Qvrand, BinaryDrawsAreLittleEndianDoubles) {
  const Outcome text = qvrand("draw --method FRY2X64 --seed 6 -n 3 normal 5 2");
  const Outcome binary = qvrand("draw --method FRY2X64 --seed 6 -n 3 --binary normal 5 2", true);
  // Three doubles of 8 bytes, with no newline or separator between them.
  ASSERT_EQ(binary.out.size(), 24u);
  const std::vector<std::string> lines = split(text.out, '\n');
  for (size_t i = 0; i < 3; ++i) {
    uint64_t bits = 0;
    // Value i occupies bytes i * 8 to i * 8 + 7, read from the highest down because the lowest
    // byte comes first in the output.
    for (int b = 7; b >= 0; --b)
      bits = bits << 8 | static_cast<unsigned char>(binary.out[i * 8 + b]);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // An exact comparison of doubles is right here: the default text carries enough digits for
    // std::stod to give back the very same bits.
    EXPECT_EQ(value, std::stod(lines[i])) << i;
  }
  // The raw 64-bit words have no binary form in draw, so the option is refused for next64, while
  // BinaryWholeNumbersAreLittleEndianInt64s shows that next32 accepts it.
  EXPECT_EQ(qvrand("draw --binary next64").exit_code, 2);
}

TEST(Qvrand, MethodsShowTheKeyRangeTaken) {
  const Outcome run = qvrand("methods");
  // The last number in each row is the width of the key in bits. It agrees with the limits that
  // draw enforces: 20 bits for PCG64I end at 1048575, 10 bits for PCG32I end at 1023, and 0 for
  // XOR64 means that a key is ignored. Changing a method's key width means changing both tests.
  const struct {
    const char* name;
    const char* columns;
  } expected[] = {{"PCG64I ", "PCG64I      64   20"},
                  {"PCG32I ", "PCG32I      32   10"},
                  {"SUBKEY64 ", "SUBKEY64    64   20"},
                  {"FRY4X64 ", "FRY4X64     64   64"},
                  {"XOR64 ", "XOR64       64    0"}};
  for (const auto& e : expected) {
    // Set when a line for the name turns up; a missing method would otherwise pass because no
    // check ran.
    bool found = false;
    for (const std::string& line : split(run.out, '\n')) {
      if (line.rfind(e.name, 0) != 0) continue;
      found = true;
      EXPECT_NE(line.find(e.columns), std::string::npos) << line;
    }
    EXPECT_TRUE(found) << e.name;
  }
}

#if !defined(_WIN32)
// Every command, and the usage pages, with standard output on a full device and closed: a command that
// could not write its output has failed, and says why.
TEST(Qvrand, EveryCommandFailsWhenItCannotWrite) {
  // The list mixes short and long output on purpose. A short text can sit in a buffer, so its
  // failure may show only at the final flush, while 100000 bytes can fail in the middle of
  // writing. Plain raw has no limit and ends here only because the write error stops it.
  const char* const commands[] = {
      "randperm --seed 5 1 2 3",
      "randperm --seed 5 --varying a bb ccc",
      "randperk --seed 5 2 1 2 3",
      "draw --seed 1 -n 5 uniform",
      "draw --seed 1 -n 5 --fill normal",
      "draw --seed 1 next64",
      "raw --bytes 1000",
      "raw --bytes 100000",
      "raw",
      "methods",
      "info",
      "--help",
      "help draw",
      "draw --help",
  };
  const std::string err = scratch_path("err");
  for (const char* command : commands) {
    // Every write to /dev/full fails for lack of space, and >&- starts the command with no
    // standard output at all, so the first is an error of the device and the second one of the
    // descriptor.
    for (const char* redirect : {">/dev/full", ">&-"}) {
      SCOPED_TRACE(std::string(command) + " " + redirect);
      // Standard error goes to a file which the shell empties on each run, so a message left by an
      // earlier command cannot satisfy the check below.
      const std::string line =
          "\"" QVALEA_QVRAND_PATH "\" " + std::string(command) + " " + redirect + " 2>" + err;
      const int status = std::system(line.c_str());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_NE(read_file(err).find("cannot write to standard output: "), std::string::npos)
          << read_file(err);
    }
  }
  std::remove(err.c_str());
}
#endif

TEST(Qvrand, HostileNumbersOnTheCommandLine) {
  // A count that no memory holds is an error, not an abort.
  const Outcome huge = qvrand("draw -n 9223372036854775807 --fill normal");
  // The count is 2^63 - 1. At 8 bytes a value the size in bytes would not fit in 64 bits, so the
  // size has to be checked before it is multiplied or memory is requested.
  EXPECT_EQ(huge.exit_code, 1);
  EXPECT_NE(huge.err.find("too large"), std::string::npos) << huge.err;
  // A seed that is no number is refused, never replaced by an automatic one.
  for (const char* seed : {"inf", "-inf", "nan", "-nan"}) {
    for (const char* command : {"draw -n 2 uniform", "randperm 1 2 3"}) {
      SCOPED_TRACE(std::string(command) + " --seed " + seed);
      const Outcome run = qvrand(std::string(command) + " --seed " + seed);
      // The C library's number parsing accepts inf and nan as numbers, so a check of the syntax
      // alone would let these seeds through. Any nonzero exit code will do here; the message and
      // the empty output are what matter.
      EXPECT_NE(run.exit_code, 0);
      EXPECT_NE(run.err.find("is not a whole number"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
  // A lenient forced seed whose low 32 bits are zero still forces.
  const std::string values = " 1 2 3 4 5 6 7 8 9 10 11 12";
  // Two runs can agree only if the seed was really forced, since automatic seeds would differ
  // between them. Twelve values have 479001600 orders, so an accidental match is out of the
  // question. 4294967296 is 2^32, whose low 32 bits are zero, and 0.5 cut to a whole number is
  // zero as well.
  EXPECT_EQ(qvrand("randperm --lenient --seed 4294967296" + values).out,
            qvrand("randperm --lenient --seed 4294967296" + values).out);
  EXPECT_EQ(qvrand("randperm --lenient --seed 0.5" + values).out,
            qvrand("randperm --lenient --seed 0.5" + values).out);
}

TEST(Qvrand, SetStoresEnvironmentVariablesAsText) {
  const std::string shown = " --method MT64 --set OSENV.NYX_RNG_MESSAGES=ALL -n 1 uniform";
  const Outcome notes = qvrand("draw" + shown);
  // With the level at ALL even a plain successful draw reports a note. This makes sure that there
  // is something for the limit in the next run to suppress.
  EXPECT_NE(notes.err.find("NOTE: "), std::string::npos) << notes.err;
  const Outcome limited = qvrand("draw --set OSENV.NYX_RNG_NOTE_LIMIT=0" + shown);
  EXPECT_EQ(limited.exit_code, 0);
  // The level is still ALL, so the silence comes from the limit of 0 alone, which shows that the
  // setting took effect.
  EXPECT_EQ(limited.err, "");
  EXPECT_NE(qvrand("--help").out.find("every OSENV.* key) as text"), std::string::npos);
}

// Seeds mean what they say: 0 is the seed 0, and what the method would not take as given exits 2 with
// nothing on stdout unless --lenient, which does what the host does and says so.
TEST(Qvrand, SeedsAreUsedAsGivenOrRefused) {
  const Outcome zero = qvrand("draw --method MT64 --seed 0 next64");
  EXPECT_EQ(zero.out, "2947667278772165694\n");  // std::mt19937_64(0)()
  // Zero must not be read as "no seed given" by the default method: two runs would then be seeded
  // automatically and differ.
  EXPECT_EQ(qvrand("draw --seed 0 -n 3 uniform").out, qvrand("draw --seed 0 -n 3 uniform").out);
  // Each row must exit 2 with no output and hold its text in the message. An empty text is found
  // in every string, so the RDRAND row checks only the exit code and the empty output, because its
  // message depends on the machine. The decimals close to a whole number are there because
  // conversion to double would turn them into another seed: 0.99999999999999999999 becomes 1.
  const struct {
    const char* arguments;
    const char* says;
  } refused[] = {
      {"draw --seed -1 uniform", "The seed -1 is not a whole number from 0 to 4294967295 as method MTHYBRID"},
      {"draw --method MT32 --seed 4294967296 uniform", "The seed 4294967296 is not a whole number"},
      {"draw --method MT32 --seed 1.5 uniform", "The seed 1.5 is not"},
      {"raw --method SUBKEY64 --seed 0 --bytes 8", "The seed 0 would leave method SUBKEY64"},
      {"draw --method MT32 --key-offset 4294967296 uniform", "The key offset 4294967296 exceeds the limit"},
      {"draw --key-offset -1 uniform", "--key-offset needs a whole number"},
      {"randperm --seed 0 1 2 3", "The forced seed 0 is not a whole number from 1 to 4294967295"},
      {"randperm --seed 1.5 1 2 3", "The forced seed 1.5"},
      {"randperm --seed 4294967296 1 2 3", "as method MTHYBRID needs"},
      {"randperm --method RDRAND --seed 5 1 2 3", ""},  // no seed at all, or no hardware generator
      // A literal no double holds exactly would be another seed.
      {"draw --method MT64 --seed 9007199254740993.0 next64",
       "is not exactly a double (it would be 9007199254740992)"},
      {"draw --seed 0.99999999999999999999 uniform", "(it would be 1)"},
      {"draw --method FRY4X64 --seed 1 --key 1.00000000000000000001 uniform",
       "--key 1.00000000000000000001 is not exactly"},
      {"randperm --seed 4294967297.0000000001 1 2 3", "is not exactly a double"},
      // A forced seed that is no finite number would leave the seeds automatic.
      {"randperm --set qvbug.RNGSEED=nan 1 2 3",
       "--set qvbug.RNGSEED=nan: the forced seed must be a finite number"},
      {"draw --set QVBUG.rngseed=-inf uniform", "the forced seed must be a finite number"},
      {"randperm --lenient --set-text qvbug.RNGSEED=1e999 1 2 3", "the forced seed must be a finite number"},
  };
  for (const auto& c : refused) {
    const Outcome run = qvrand(c.arguments);
    EXPECT_EQ(run.exit_code, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << ": " << run.err;
  }
  // The range belongs to the method: the same seed is refused for randperm under MTHYBRID in the
  // table above, and MT64 takes it because its seeds have 64 bits.
  EXPECT_EQ(qvrand("randperm --method MT64 --seed 4294967296 1 2 3").exit_code, 0);
  // A decimal point is no fault in itself. 9007199254740992.0 is exactly a double, so it equals
  // the whole number, while the same form of 9007199254740993 is refused above.
  EXPECT_EQ(qvrand("draw --method MT64 --seed 9007199254740992.0 next64").out,
            qvrand("draw --method MT64 --seed 9007199254740992 next64").out);
  // Setting the key directly and using --seed are two ways to the same forced seed, and 5e0 counts
  // as exactly 5.
  EXPECT_EQ(qvrand("randperm --set qvbug.RNGSEED=5 1 2 3").out, qvrand("randperm --seed 5e0 1 2 3").out);
  EXPECT_EQ(qvrand("draw --method MT64 --seed 1 --key-offset 1e3 next64").out,
            qvrand("draw --method MT64 --seed 1 --key-offset 1000 next64").out);
  // The largest 64-bit offset is valid for this method, although MT32 above refuses one of
  // 4294967296.
  EXPECT_EQ(qvrand("draw --method FRY4X64 --seed 1 --key-offset 18446744073709551615 next64").exit_code, 0);
  for (const char* arguments :
       {"draw --lenient --seed -1 uniform", "draw --lenient --method MT32 --seed 1.5 uniform",
        "draw --lenient --method MT32 --key-offset 4294967296 uniform", "randperm --lenient --seed 1.5 1 2 3",
        "draw --lenient --seed 0.99999999999999999999 uniform"}) {
    const Outcome run = qvrand(arguments);
    EXPECT_EQ(run.exit_code, 0) << arguments;
    EXPECT_NE(run.out, "") << arguments;
    // Only the draw rows are checked for the warning here; the one for randperm with seed 1.5 is
    // checked with its exact wording in MistakesExitTwoNamingTheInput.
    if (std::string_view(arguments).starts_with("draw")) {
      EXPECT_NE(run.err.find("WARNING: "), std::string::npos) << arguments;
    }
  }
}

// Redraws of integers end on a stream that cannot make progress.
TEST(Qvrand, IntegersOnAStuckStreamFail) {
  // The range from -2^63 up to but not including 1 holds 2^63 + 1 values, just over half of all
  // 64-bit words. Choosing evenly from it by rejection discards almost every second word, so a
  // stream that keeps giving the same rejected word would loop for ever without a check for lack
  // of progress.
  const Outcome run = qvrand("draw --method SUBKEY64 --seed 12345 -n 1 integers -9223372036854775808 1");
  // The arguments are valid and the trouble appears only while drawing, so this is exit code 1 and
  // not 2.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("the stream repeats itself"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// A mistake is one line naming it (with the names it is close to) and one pointing at the usage.
TEST(Qvrand, MistakesSuggestWhatWasMeantInTwoLines) {
  // The see column changes with how far parsing got: a mistake in the command name points at the
  // general help, and one after a valid command points at the help of that command.
  const struct {
    const char* arguments;
    const char* says;
    const char* see;
  } cases[] = {
      {"drwa uniform", "unknown command 'drwa'; did you mean draw?", "see 'qvrand --help'"},
      {"help rnadperm", "unknown command 'rnadperm'; did you mean randperm", "see 'qvrand --help'"},
      {"--versoin", "unknown command '--versoin'; did you mean --version?", "see 'qvrand --help'"},
      {"draw --metod MT64 uniform", "unknown option --metod; did you mean --method",
       "see 'qvrand draw --help'"},
      {"draw -x uniform", "unknown option -x", "see 'qvrand draw --help'"},
      {"draw normale", "'normale' is neither an engine operation nor a distribution; did you mean normal?",
       "see 'qvrand draw --help'"},
      {"draw --seed 1 beta 1", "beta takes 2 parameters (a b), got 1", "see 'qvrand draw --help'"},
      {"hist poison 3", "unknown distribution 'poison'; did you mean poisson", "see 'qvrand hist --help'"},
      {"raw --byts 8", "did you mean --bytes", "see 'qvrand raw --help'"},
      {"randperm --call 2 1 2", "did you mean --calls", "see 'qvrand randperm --help'"},
      {"randperk x 1 2", "randperk needs K", "see 'qvrand randperk --help'"},
  };
  for (const auto& c : cases) {
    const Outcome run = qvrand(c.arguments);
    EXPECT_EQ(run.exit_code, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << ": " << run.err;
    // Everything after the first newline must be the hint and its newline, so the message is
    // exactly two lines. If there were no newline, npos + 1 would wrap to 0 and the whole text
    // would be compared, which fails as it should.
    EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), std::string(c.see) + "\n") << c.arguments;
  }
}

TEST(Qvrand, ShortOptionsTakeTheirValueAttached) {
  const Outcome apart = qvrand("draw --seed 2 -n 3 uniform");
  ASSERT_EQ(apart.exit_code, 0) << apart.err;
  EXPECT_EQ(qvrand("draw --seed 2 -n3 uniform").out, apart.out);
  EXPECT_EQ(qvrand("draw --seed 2 -n=3 uniform").exit_code, 2);  // -n=3 is no form of -n
  // The attached value has to be a number to its last character, so 3x is refused and not read as
  // 3.
  EXPECT_EQ(qvrand("draw --seed 2 -n3x uniform").exit_code, 2);
}

// Reads the 64-bit number at position index, counted in units of 8 bytes: index 1 covers bytes 8
// to 15, lowest byte first. The final cast restores the sign, so eight bytes of ff give -1. The
// caller must have checked that bytes holds at least (index + 1) * 8 characters, since operator[]
// does not check.
int64_t little_endian_int64(const std::string& bytes, size_t index) {
  uint64_t bits = 0;
  for (int b = 7; b >= 0; --b)
    bits = bits << 8 | static_cast<unsigned char>(bytes[index * 8 + b]);
  return static_cast<int64_t>(bits);
}

// --binary writes whole-number results as int64s; --int64 does so for a discrete distribution.
TEST(Qvrand, BinaryWholeNumbersAreLittleEndianInt64s) {
  // Each pair is the same draw in text and in binary under one seed. The bounds of the first are
  // 2^53 + 1 on either side of zero, beyond what a double holds exactly, so the numbers have to
  // stay integers all the way to the output.
  const struct {
    const char* text;
    const char* binary;
  } cases[] = {
      {"draw --seed 6 -n 5 integers -9007199254740993 9007199254740993",
       "draw --seed 6 -n 5 --binary integers -9007199254740993 9007199254740993"},
      {"draw --seed 6 -n 5 next32", "draw --seed 6 -n 5 --binary next32"},
      {"draw --seed 6 -n 5 poisson 1e6", "draw --seed 6 -n 5 --int64 poisson 1e6"},
      {"draw --seed 6 -n 5 table 0.5 0.25", "draw --seed 6 -n 5 --int64 table 0.5 0.25"},
  };
  for (const auto& c : cases) {
    const Outcome text = qvrand(c.text);
    const Outcome binary = qvrand(c.binary, true);
    ASSERT_EQ(binary.exit_code, 0) << c.binary << ": " << binary.err;
    // Five values of 8 bytes. This is asserted, not just expected, because the loop below indexes
    // the bytes without a check.
    ASSERT_EQ(binary.out.size(), 40u) << c.binary;
    const std::vector<std::string> lines = split(text.out, '\n');
    for (size_t i = 0; i < 5; ++i)
      EXPECT_EQ(std::to_string(little_endian_int64(binary.out, i)), lines[i]) << c.binary << " " << i;
  }
  // A variate that is no whole number, or the missing value, is refused rather than converted.
  const Outcome continuous = qvrand("draw --int64 normal");
  // A normal variate is continuous by nature, so the request can be refused from the arguments
  // alone, with exit code 2.
  EXPECT_EQ(continuous.exit_code, 2);
  EXPECT_NE(continuous.err.find("--int64 writes whole numbers"), std::string::npos) << continuous.err;
  const Outcome missing = qvrand("draw --lenient --int64 -n 3 bernoulli 2", true);
  // A probability of 2 is out of range and under --lenient yields the missing value. This shows
  // only when the values are made, hence exit code 1, and still no bytes may reach standard
  // output.
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("an int64 cannot carry it"), std::string::npos) << missing.err;
}

#if !defined(_WIN32)
// The library's keys come from the environment when no --set gives them, for both hosts qvrand runs.
TEST(Qvrand, LibraryKeysComeFromTheEnvironment) {
  const Outcome named = qvrand("draw --method FRY4X64 --seed 5 -n 2 next64");
  ASSERT_EQ(named.exit_code, 0) << named.err;
  // The env command sets the variable for this one child only, so the environment of the test
  // process and of the qvrand runs compared with it stays unchanged.
  const std::string environment = "env NYX_RNG_METHOD=FRY4X64 \"" QVALEA_QVRAND_PATH "\" ";
  const std::string out = scratch_path("out");
  // Each call overwrites the same file and returns its content. The check inside is EXPECT because
  // the ASSERT macros of GoogleTest return without a value and so cannot be used in a function
  // that returns a string.
  auto run = [&](const std::string& arguments) {
    const int status = std::system((environment + arguments + " >" + out + " 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments;
    return read_file(out);
  };
  EXPECT_EQ(run("draw --seed 5 -n 2 next64"), named.out);
  // An explicit --set wins over the environment: the variable still says FRY4X64, but the output
  // is that of MT64.
  EXPECT_EQ(run("draw --set OSENV.NYX_RNG_METHOD=MT64 --seed 5 -n 2 next64"),
            qvrand("draw --method MT64 --seed 5 -n 2 next64").out);
  const std::string values = " --seed 5 1 2 3 4 5 6 7 8 9 10";
  EXPECT_EQ(run("randperm" + values), qvrand("randperm --method FRY4X64" + values).out);
  // Guards the comparison before it: if FRY4X64 and the default method gave the same order, that
  // check would hold even with the environment ignored.
  EXPECT_NE(qvrand("randperm --method FRY4X64" + values).out, qvrand("randperm" + values).out);
  std::remove(out.c_str());
}

TEST(Qvrand, NewCommandsFailWhenTheyCannotWrite) {
  const std::string err = scratch_path("err");
  // The same rule as in EveryCommandFailsWhenItCannotWrite for four further forms, here against
  // the full device only.
  for (const char* command : {"--version", "hist --seed 1 poisson 3", "manpage", "completion"}) {
    SCOPED_TRACE(command);
    const std::string line = "\"" QVALEA_QVRAND_PATH "\" " + std::string(command) + " >/dev/full 2>" + err;
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(read_file(err).find("cannot write to standard output: "), std::string::npos) << read_file(err);
  }
  std::remove(err.c_str());
}
#endif

// Values from standard input reach the routine as they are, or are refused naming the option that
// keeps them.
// Values come back byte for byte, whatever the routine's kind would make of them, in the order the
// routine's permutation gives: the order that plain values of the same kind come back in.
TEST(Qvrand, StandardInputValuesAreKeptByteForByte) {
  // Both columns hold eight lines, so position i of one stands for position i of the other. The
  // inputs are values that a conversion would alter: leading zeros, signs, numbers too large or
  // too small for a double, trailing spaces, carriage returns, empty lines and bytes that are not
  // ASCII. One input is built with its length of 22 because the zero byte inside would otherwise
  // end the string after the first letter.
  const struct {
    const char* options;
    std::string input;  // eight lines
    std::string plain;  // eight plain values of the same kind, whose order the call must give
  } cases[] = {
      {"", "02134\n1.50\n1e3\n0x10\n100000\n-0\n+7\n.5\n", "0\n1\n2\n3\n4\n5\n6\n7\n"},
      {"", "9007199254740993\n1.00000000000000000001\n1e999\n1e-999\n4.9e-324\n-0.0\n2\n2.0\n",
       "0\n1\n2\n3\n4\n5\n6\n7\n"},
      {"", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8", "0\n1\n2\n3\n4\n5\n6\n7\n"},  // CRLF, no last line end
      {"", std::string("a\0b\ncaf\xe9\nx \n\r\n\n  \nz\nb\n", 22), "a\nb\nc\nd\ne\nf\ng\nh\n"},
      {"--bytes", "caf\xe9\nx \n1\n1\n1\n2\n3\nq\n", "a\nb\nc\nd\ne\nf\ng\nh\n"},
      {"--varying", "a\nbb \nccc  \nd\ne\nf\ng\n\n", "a\nb\nc\nd\ne\nf\ng\nh\n"},
      {"--text", "007\n1.50\n1e3\n-0\n5\n6\n7\n8\n", "a\nb\nc\nd\ne\nf\ng\nh\n"},
  };
  const std::string input = scratch_path("values");
  // Writes the text to the shared file, which the inner block closes before the child reads it,
  // and permutes it with a fixed seed. Two inputs of the same kind and length therefore go through
  // the same two permutations.
  const auto run_on = [&](const std::string& options, const std::string& text) {
    {
      std::ofstream values(input, std::ios::binary);
      values << text;
    }
    return qvrand("randperm --seed 3 --calls 2 " + options + " <" + input, true);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + c.input);
    const Outcome run = run_on(c.options, c.input);
    const Outcome plain = run_on(c.options, c.plain);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    std::vector<std::string> given = split(c.input, '\n'), shown = split(run.out, '\n'),
                             order = split(plain.out, '\n');
    // Two calls of eight values each, one value to a line.
    ASSERT_EQ(shown.size(), 16u);
    ASSERT_EQ(order.size(), 16u);
    for (size_t i = 0; i < shown.size(); ++i) {
      // Turns the plain value back into its position in the input: "3" gives 3 and "c" gives 2. If
      // the plain run prints "3" first, the first line of the real run must be the fourth input
      // line, in the first row "0x10". Digits come before letters in ASCII, so one comparison
      // tells the two kinds apart.
      const size_t from = static_cast<size_t>(order[i][0] - (order[i][0] >= 'a' ? 'a' : '0'));
      EXPECT_EQ(shown[i], given[from]) << "line " << i;
    }
  }
  std::remove(input.c_str());
}

// The routines' permutations are those qvrand printed when it passed the values themselves.
TEST(Qvrand, RandpermKeepsTheRoutinesPermutations) {
  // The expected lines are fixed results, so a change to the generator, the seeding or the way
  // draws are turned into exchanges breaks this test even when the output is still a valid
  // permutation.
  EXPECT_EQ(qvrand("randperm --seed 20240601 --calls 3 1 2 3 4 5 6 7 8 9 10").out,
            "2 10 8 6 7 9 4 3 1 5\n2 4 3 9 1 7 10 5 8 6\n1 6 3 9 2 10 5 8 7 4\n");
  // The same ten numbers, three of them spelled differently. The order must match the lines above
  // position by position, and 2.0, 03 and 1e1 must keep their spelling.
  EXPECT_EQ(qvrand("randperm --seed 20240601 --calls 3 1 2.0 03 4 5 6 7 8 9 1e1").out,
            "2.0 1e1 8 6 7 9 4 03 1 5\n2.0 4 03 9 1 7 1e1 5 8 6\n1 6 03 9 2.0 1e1 5 8 7 4\n");
  // With K = 2 the result differs from the input by two exchanges, apple with kiwi and pear with
  // plum, while fig stays in the middle.
  EXPECT_EQ(qvrand("randperk --seed 7 2 apple pear fig plum kiwi").out, "kiwi plum fig pear apple\n");
}

TEST(Qvrand, HistShowsTheValuesAgainstTheDensity) {
  const Outcome run = qvrand("hist --seed 1 -n 5000 --bins 8 poisson 3");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = split(run.out, '\n');
  // The first line is a heading and the last the result of the test of fit; the rows with the bars
  // stand between them.
  EXPECT_NE(lines.front().find("observed"), std::string::npos) << run.out;
  EXPECT_EQ(lines.back().rfind("chi-square ", 0), 0u) << run.out;
  EXPECT_NE(lines.back().find("p-value"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("█"), std::string::npos);
  EXPECT_EQ(run.out, qvrand("hist --seed 1 -n5000 --bins 8 poisson 3").out);
  EXPECT_EQ(qvrand("hist --bins 0 normal").exit_code, 2);
  EXPECT_EQ(qvrand("hist -n 0 normal").exit_code, 2);
  EXPECT_EQ(qvrand("hist").exit_code, 2);
  // Parameters that Boost.Math has no density for, and ones the sampler refuses.
  EXPECT_EQ(qvrand("hist beta -1 2").exit_code, 2);
  const Outcome missing = qvrand("hist --set OSENV.NYX_RNG_MESSAGES=NONE binomial -3 0.5");
  // With messages turned off the failure still has to show in the exit code, and no partial table
  // may be printed.
  EXPECT_NE(missing.exit_code, 0) << missing.out;
  EXPECT_EQ(missing.out, "");
}

TEST(Qvrand, ProgressOnlyWhenAskedOffATerminal) {
  const Outcome quiet = qvrand("raw --seed 1 --bytes 3000000", true);
  ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
  // Standard error is captured here and is no terminal, so no progress is shown unless it is asked
  // for.
  EXPECT_EQ(quiet.err, "");
  const Outcome shown = qvrand("raw --seed 1 --bytes 3000000 --progress", true);
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  // Progress goes to standard error only; the data must be the same bytes with and without it.
  EXPECT_EQ(shown.out, quiet.out);
  EXPECT_NE(shown.err.find("100% "), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("B/s"), std::string::npos) << shown.err;
#if !defined(_WIN32)
  // Without a limit, asked for: the bytes so far and the rate.
  const std::string err = scratch_path("err");
  ASSERT_EQ(
      std::system(
          ("\"" QVALEA_QVRAND_PATH "\" raw --progress 2>" + err + " | head -c 3000000 >/dev/null").c_str()),
      0);
  EXPECT_NE(read_file(err).find("B/s"), std::string::npos) << read_file(err);
  // A percentage needs a known total, and without --bytes there is none, so only the amount and
  // the rate may appear.
  EXPECT_EQ(read_file(err).find("%"), std::string::npos) << read_file(err);
  std::remove(err.c_str());
#endif
  const Outcome draws = qvrand("draw --seed 1 -n 1000 --progress normal");
  // As with raw, asking for progress must leave the values as they are. The rate is given in
  // values here, since draw counts values and not bytes.
  EXPECT_EQ(draws.out, qvrand("draw --seed 1 -n 1000 normal").out);
  EXPECT_NE(draws.err.find("values/s"), std::string::npos) << draws.err;
}

#if !defined(_WIN32)
// The installed layout: qvrand in bin/, the module in lib/.
TEST(Qvrand, FindsTheModuleInTheLibraryFolderBesideItsOwn) {
  const std::string root = scratch_path("prefix");
  // Builds the installed layout from copies in a scratch folder, so the lookup starts from where
  // the copied program lies. The path macros are string literals, pasted between the quotes that
  // protect spaces in them.
  const std::string make = "mkdir -p " + root + "/bin " + root + "/lib && cp \"" QVALEA_QVRAND_PATH "\" " +
                           root + "/bin/ && cp \"" QVALEA_MODULE_PATH "\" " + root + "/lib/";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string err = scratch_path("err");
  EXPECT_EQ(std::system((root + "/bin/qvrand info >/dev/null 2>" + err).c_str()), 0) << read_file(err);
  EXPECT_EQ(std::system((root + "/bin/qvrand randperm --seed 1 1 2 >/dev/null 2>" + err).c_str()), 0);
  // Emptying lib and running the same program again shows that the two runs above really loaded
  // the module from this folder; had it been found elsewhere, the next run would succeed.
  ASSERT_EQ(std::system(("rm " + root + "/lib/*").c_str()), 0);
  const int status = std::system((root + "/bin/qvrand info >/dev/null 2>" + err).c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The message has to name the option that helps the user to point at the module.
  EXPECT_NE(read_file(err).find("--module PATH"), std::string::npos) << read_file(err);
  std::system(("rm -rf " + root + " " + err).c_str());
}

// The completion that qvrand prints (and the build installs) completes commands, options, methods and
// distributions.
TEST(Qvrand, BashCompletionCompletesFromTheTables) {
  // Each row is what has been typed so far and the matches expected, sorted and joined by single
  // spaces. The pcg6 row shows that method names match regardless of case, and the last row that
  // nothing is offered where a parameter belongs.
  const struct {
    const char* words;
    const char* expected;
  } cases[] = {
      {"qvrand dr", "draw"},
      {"qvrand draw --meth", "--method"},
      {"qvrand draw --method FRY4", "FRY4X64"},
      {"qvrand raw --method pcg6", "PCG64I"},
      {"qvrand draw -n 3 negb", "negbinomial"},
      {"qvrand hist --seed 2 poi", "poisson"},
      {"qvrand draw u53_c", "u53_cc u53_co"},
      {"qvrand draw normal ", ""},
  };
  const std::string out = scratch_path("out");
  for (const auto& c : cases) {
    std::string words = c.words;
    // A trailing space means that the cursor is on a new, empty word. Bash would drop the space
    // when it builds the array, so an explicit '' is added: "qvrand draw normal " gives four words
    // and COMP_CWORD 3.
    const bool fresh = words.back() == ' ';
    // Plays the part of the shell's completion: loads the printed script, fills the two variables
    // bash would set, calls the function and prints its reply. The <( ) form belongs to bash and
    // not to plain sh, so the text is run as a bash script and not handed to std::system directly.
    const std::string script = "source <(\"" QVALEA_QVRAND_PATH "\" completion); COMP_WORDS=(" + words +
                               (fresh ? "''" : "") + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _qvrand; " +
                               "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '";
    // The temporary stream is destroyed at the end of this statement, so the script is complete on
    // disk before bash opens it.
    std::ofstream(out + ".sh") << script;
    ASSERT_EQ(std::system(("bash " + out + ".sh >" + out).c_str()), 0) << script;
    std::string got = read_file(out);
    // Each newline was turned into a space, including the last. With no matches printf still
    // prints one empty line, which becomes a lone space and is stripped to the empty string that
    // the row expects.
    while (!got.empty() && got.back() == ' ')
      got.pop_back();
    EXPECT_EQ(got, c.expected) << c.words;
  }
  std::remove(out.c_str());
  std::remove((out + ".sh").c_str());
}

TEST(Qvrand, ManualPageRendersWhatHelpSays) {
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
  const std::string page = scratch_path("page");
  ASSERT_EQ(std::system(("\"" QVALEA_QVRAND_PATH "\" manpage >" + page + ".1").c_str()), 0);
  // The wide page keeps most sentences on one line; at the usual width man would break them and
  // the searches below would not find them.
  ASSERT_EQ(std::system(("MANWIDTH=200 man -l " + page + ".1 >" + page + " 2>&1").c_str()), 0);
  const std::string shown = read_file(page);
  // Every command's summary and every option's help, as --help gives them.
  for (const char* command : {"randperm", "randperk", "shuf", "draw", "hist", "raw", "methods", "info"}) {
    const std::string help = qvrand(std::string(command) + " --help").out;
    for (const std::string& line : split(help, '\n')) {
      // An option line is indented by two spaces, then comes the option, then at least two spaces
      // and its help. The search starts at 2 to pass over the indent, and lines without a second
      // column or that do not start with a dash are skipped.
      const size_t at = line.find("  ", 2);
      if (line.rfind("  -", 0) != 0 || at == std::string::npos) continue;
      std::string text = line.substr(line.find_first_not_of(' ', at));
      // Only the first 40 characters are compared, since a longer text may still be wrapped on the
      // rendered page.
      EXPECT_NE(shown.find(text.substr(0, 40)), std::string::npos) << command << ": " << text;
    }
  }
  EXPECT_NE(shown.find("NYX_RNG_METHOD"), std::string::npos);
  // The examples, each of which runs as it is shown.
  ASSERT_NE(shown.find("EXAMPLES"), std::string::npos);
  for (const qvcli::CommandExample& example : qvcli::command_examples()) {
    EXPECT_NE(shown.find(std::string("qvrand ") + example.arguments), std::string::npos) << example.arguments;
    EXPECT_NE(shown.find(std::string(example.what).substr(0, 30)), std::string::npos) << example.what;
    // The examples come from the table that the program itself uses, so a new one is run here
    // without a change to the test. It must work as typed, exit with 0 and print something.
    const Outcome run = qvrand(example.arguments, true);
    EXPECT_EQ(run.exit_code, 0) << example.arguments << ": " << run.err;
    EXPECT_NE(run.out, "") << example.arguments;
  }
  std::remove(page.c_str());
  std::remove((page + ".1").c_str());
}
#endif

}  // namespace

namespace {

// --digits N writes what printf's %.Ng writes of the same values; text of every kind comes in blocks
// that keep the values' order.
TEST(Qvrand, DigitsShortenTheTextOfTheSameValues) {
  const Outcome full = qvrand("draw --method FRY4X64 --seed 5 -n 9000 normal 0 1e-3");
  const Outcome six = qvrand("draw --method FRY4X64 --seed 5 -n 9000 --digits 6 normal 0 1e-3");
  ASSERT_EQ(six.exit_code, 0) << six.err;
  const std::vector<std::string> values = split(full.out, '\n'), shown = split(six.out, '\n');
  ASSERT_EQ(values.size(), 9000u);
  ASSERT_EQ(shown.size(), 9000u);
  // A sample of 93 values, at 0, 97, 194 and so on up to 8924, spread over the whole output so
  // that several blocks are covered.
  for (size_t i = 0; i < values.size(); i += 97) {
    char expected[64];
    // The full text gives back the exact double, so rounding it here equals rounding the original
    // value: 0.00123456789 would give 0.00123457. Starting from text already rounded could go
    // wrong on a tie.
    std::snprintf(expected, sizeof expected, "%.6g", std::strtod(values[i].c_str(), nullptr));
    EXPECT_EQ(shown[i], expected) << i;
  }
  // 17 significant digits are enough to tell any two doubles apart, and the equality shows that
  // the default text is the same as asking for 17.
  EXPECT_EQ(qvrand("draw --method FRY4X64 --seed 5 -n 9000 --digits 17 normal 0 1e-3").out, full.out);
  // Checks the last line. Three significant digits of a number from 0.1 up take at most five
  // characters, as in 0.123; a smaller one would need more, so this depends on the value that seed
  // 2 gives at this place.
  EXPECT_EQ(split(qvrand("draw --seed 2 -n 9000 --digits 3 uniform").out, '\n')[8999].size() <= 5, true);
  // The range is 1 to 17, so 0 and 18 are the nearest values outside it. With --binary there is no
  // text to shorten, and the combination is refused instead of the option being ignored.
  for (const char* refused : {"draw --digits 0 uniform", "draw --digits 18 uniform",
                              "draw --digits x uniform", "draw --binary --digits 6 uniform"}) {
    const Outcome run = qvrand(refused);
    EXPECT_EQ(run.exit_code, 2) << refused;
    EXPECT_EQ(run.out, "") << refused;
  }
  // Words through the bulk path in blocks: std::mt19937_64's words, across the blocks' edges.
  const std::vector<std::string> words =
      split(qvrand("draw --method MT64 --seed 0 -n 10000 next64").out, '\n');
  ASSERT_EQ(words.size(), 10000u);
  // The standard library's generator with the same seed serves as an independent reference for the
  // whole run of 10000 words.
  std::mt19937_64 oracle(0);
  // Stops at the first difference: one lost or repeated word at the edge of a block would shift
  // the rest, and each later word would then be reported as well.
  for (const std::string& word : words)
    ASSERT_EQ(word, std::to_string(oracle()));
}

}  // namespace
