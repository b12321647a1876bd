// qvrand shuf against GNU shuf, run side by side as processes on the cases of shuf's manual and its
// mistakes: the same exit status, and the same multiset of lines (a permutation's order differs), or
// for -n and -r lines of the input as many as shuf writes. Then what shuf leaves open: the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/qvrand_process.h"

namespace qvtest {
namespace {

// Lines split at the delimiter; a last one without a delimiter counts.
std::vector<std::string> lines_of(const std::string& text, char delimiter = '\n') {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find(delimiter, start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

bool have_gnu_shuf() {
#if defined(_WIN32)
  return false;
#else
  return std::system("shuf --version >/dev/null 2>&1") == 0;
#endif
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

enum class Compare {
  same_lines,   // the same multiset of lines
  drawn_lines,  // as many lines as shuf's, each one of the input's
  status_only,  // a failure: the status, and nothing on stdout
};

TEST(Shuf, BehavesAsGnuShufOnItsDocumentedCases) {
  if (!have_gnu_shuf()) GTEST_SKIP() << "GNU shuf is not installed";
  const std::string input = scratch_path("input");
  const std::string crlf = scratch_path("crlf");
  const std::string source = scratch_path("source");
  write_file(input, "A man,\na plan,\na canal:\nPanama!\n");
  write_file(crlf, std::string("02134\r\n1.50\r\n\r\n0x10\r\n  x\t\r\n\0z\r\n9007199254740993", 45));
  write_file(source, std::string(4096, 'q'));
  const struct {
    std::string arguments;  // after the program; "<" redirections included
    Compare compare;
    std::string drawn_from = "";  // drawn_lines: the lines they come from
  } cases[] = {
      {"<" + input, Compare::same_lines},
      {input, Compare::same_lines},
      {"- <" + input, Compare::same_lines},
      {"-e clubs hearts diamonds spades", Compare::same_lines},
      {"-i 1-4", Compare::same_lines},
      {"--input-range=1-4", Compare::same_lines},
      {"-i 7-7", Compare::same_lines},
      {"-i 3-2", Compare::same_lines},  // no lines
      {"-i 01-012", Compare::same_lines},
      {"-n 1 -e clubs hearts diamonds spades", Compare::drawn_lines, "clubs\nhearts\ndiamonds\nspades"},
      {"--head-count=2 " + input, Compare::drawn_lines, "A man,\na plan,\na canal:\nPanama!"},
      {"--head 2 " + input, Compare::drawn_lines,
       "A man,\na plan,\na canal:\nPanama!"},  // a prefix of a long name
      {"-n 9 " + input, Compare::same_lines},  // more than there are
      {"-n 0 " + input, Compare::same_lines},
      {"-n 3 -n 1 -i 1-9", Compare::drawn_lines, "1\n2\n3\n4\n5\n6\n7\n8\n9"},  // the smallest count
      {"-n 18446744073709551616 -i 1-3", Compare::same_lines},
      {"-r -n 10 -e heads tails", Compare::drawn_lines, "heads\ntails"},
      {"-rn10 -i 1-6", Compare::drawn_lines, "1\n2\n3\n4\n5\n6"},
      {"--repeat --head-count 5 " + input, Compare::drawn_lines, "A man,\na plan,\na canal:\nPanama!"},
      {"-r -n 0 </dev/null", Compare::same_lines},
      {"-e -n 2 a b c -- -x", Compare::drawn_lines,
       "a\nb\nc\n-x"},  // options after operands, -- before a dash
      {"-e", Compare::same_lines},
      {"</dev/null", Compare::same_lines},  // empty input: no output, status 0
      {crlf, Compare::same_lines},          // bytes kept, a last line without its delimiter
      {"-z " + crlf, Compare::same_lines},
      {"-z -e a b c", Compare::same_lines},
      {"--zero-terminated -i 1-3", Compare::same_lines},
      {"--random-source=" + source + " " + input, Compare::same_lines},
      {"--random-source=/dev/null -e one", Compare::same_lines},  // one line needs no random byte
      {"-r", Compare::status_only},                               // no lines to repeat
      {"-r -e", Compare::status_only},
      {"-n x -e a", Compare::status_only},
      {"-n -1 -e a", Compare::status_only},
      {"-i 5-3", Compare::status_only},
      {"-i a-b", Compare::status_only},
      {"-i 1-", Compare::status_only},
      {"-i 1-18446744073709551616", Compare::status_only},
      {"-i 1-3 -e a", Compare::status_only},
      {"-i 1-3 -i 4-5", Compare::status_only},
      {"-i 1-3 " + input, Compare::status_only},  // extra operand
      {input + " " + input, Compare::status_only},
      {"-o a -o b -e x", Compare::status_only},
      {"--random-source=a --random-source=b -e x", Compare::status_only},
      {"--random-source=/dev/null -e a b", Compare::status_only},  // end of file
      {"--random-source=/nonexistent/source -e a", Compare::status_only},
      {"--bogus", Compare::status_only},
      {"--r -e a", Compare::status_only},  // ambiguous
      {"--echo=3 a", Compare::status_only},
      {"-x", Compare::status_only},
      {"-n", Compare::status_only},
      {"--head-count", Compare::status_only},
      {"/nonexistent/file", Compare::status_only},
      {"-o /nonexistent/dir/out -e a", Compare::status_only},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome ours = qvrand("shuf " + c.arguments, true);
    const Outcome theirs = run_command("shuf", c.arguments, true);
    EXPECT_EQ(ours.exit_code, theirs.exit_code) << ours.err;
    const char delimiter = c.arguments.find("-z") != std::string::npos ? '\0' : '\n';
    const std::vector<std::string> ours_lines = lines_of(ours.out, delimiter);
    const std::vector<std::string> their_lines = lines_of(theirs.out, delimiter);
    switch (c.compare) {
      case Compare::same_lines:
        EXPECT_EQ(sorted(ours_lines), sorted(their_lines));
        break;
      case Compare::drawn_lines: {
        EXPECT_EQ(ours_lines.size(), their_lines.size());
        const std::vector<std::string> allowed = lines_of(c.drawn_from);
        for (const std::string& line : ours_lines)
          EXPECT_NE(std::find(allowed.begin(), allowed.end(), line), allowed.end()) << line;
        // Without -r a line comes out at most once.
        if (c.arguments.find("-r") == std::string::npos) {
          EXPECT_EQ(std::set<std::string>(ours_lines.begin(), ours_lines.end()).size(), ours_lines.size());
        }
        break;
      }
      case Compare::status_only:
        EXPECT_EQ(ours.out, "");
        EXPECT_NE(ours.err.find("qvrand shuf: "), std::string::npos) << ours.err;
        break;
    }
  }
  for (const std::string& path : {input, crlf, source})
    std::remove(path.c_str());
}

// What shuf leaves to chance is fixed by the stream: a seed reproduces the permutation, -n takes its
// first lines, a random source's bytes decide it as well, and ranges far beyond the count give the
// same numbers as an array would.
TEST(Shuf, TheStreamDecidesThePermutation) {
  const Outcome once = qvrand("shuf --seed 7 -i 1-1000");
  ASSERT_EQ(once.exit_code, 0) << once.err;
  EXPECT_EQ(qvrand("shuf --seed 7 -i 1-1000").out, once.out);
  EXPECT_NE(qvrand("shuf --seed 8 -i 1-1000").out, once.out);
  EXPECT_NE(qvrand("shuf --method FRY4X64 --seed 7 -i 1-1000").out, once.out);
  const std::vector<std::string> all = lines_of(once.out);
  std::string first_ten;
  for (size_t i = 0; i < 10; ++i)
    first_ten += all[i] + "\n";
  EXPECT_EQ(qvrand("shuf --seed 7 -n 10 -i 1-1000").out, first_ten);
  // A file and standard input give the lines of the same places.
  const std::string input = scratch_path("input");
  {
    std::ofstream file(input, std::ios::binary);
    for (int i = 1; i <= 1000; ++i)
      file << i << "\n";
  }
  EXPECT_EQ(qvrand("shuf --seed 7 " + input).out, once.out);
  EXPECT_EQ(qvrand("shuf --seed 7 <" + input).out, once.out);
  // Five million numbers: three drawn sparsely, then as the first three of four hundred thousand.
  const Outcome sparse = qvrand("shuf --seed 3 -i 1-5000000 -n 3");
  const Outcome dense = qvrand("shuf --seed 3 -i 1-5000000 -n 400000");
  ASSERT_EQ(sparse.exit_code, 0) << sparse.err;
  EXPECT_EQ(dense.out.substr(0, sparse.out.size()), sparse.out);

  const std::string source = scratch_path("source");
  {
    std::ofstream file(source, std::ios::binary);
    for (int i = 0; i < 1 << 16; ++i)
      file.put(static_cast<char>(i * 37 % 251));
  }
  const Outcome from_bytes = qvrand("shuf --random-source=" + source + " -i 1-1000");
  ASSERT_EQ(from_bytes.exit_code, 0) << from_bytes.err;
  EXPECT_EQ(qvrand("shuf --random-source " + source + " -i 1-1000").out, from_bytes.out);
  EXPECT_NE(from_bytes.out, once.out);

  // -o may name the input: it is opened once the input is read.
  ASSERT_EQ(qvrand("shuf --seed 7 -o " + input + " " + input).exit_code, 0);
  EXPECT_EQ(read_file(input), once.out);
  for (const std::string& path : {input, source})
    std::remove(path.c_str());
}

TEST(Shuf, MistakesOfItsOwnOptionsExitOne) {
  for (const char* arguments :
       {"shuf --seed 1.5 -e a", "shuf --method NOPE -e a", "shuf --seed 9007199254740993.0 -e a",
        "shuf --random-source=/dev/zero --seed 1 -e a", "shuf --set qvbug.RNGSEED=nan -e a"}) {
    const Outcome run = qvrand(arguments);
    EXPECT_EQ(run.exit_code, 1) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    EXPECT_NE(run.err, "") << arguments;
  }
  // A constant stream (SUBKEY64 without a key gives its seed for ever) whose one word the bounded draw
  // always redraws: the shuffle ends with the stream named instead of drawing for ever.
  for (const char* arguments : {"shuf --method SUBKEY64 --seed 3074457345618258603 -i 1-6",
                                "shuf --method SUBKEY64 --seed 3074457345618258603 -r -n 3 -i 1-6"}) {
    const Outcome run = qvrand(arguments);
    EXPECT_EQ(run.exit_code, 1) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    EXPECT_NE(run.err.find("repeats itself"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SUBKEY64"), std::string::npos) << run.err;
  }
#if !defined(_WIN32)
  // Without -n, -r writes until its reader goes, and then ends quietly.
  EXPECT_EQ(std::system("\"" QVALEA_QVRAND_PATH "\" shuf -r -e a b | head -c 100000 >/dev/null"), 0);
  const Outcome endless = qvrand("shuf -r -i 1-9 2>&1 | head -n 3");
  EXPECT_EQ(endless.out.size(), 6u) << endless.out;
#endif
}

}  // namespace
}  // namespace qvtest
