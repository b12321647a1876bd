// qvrand run in process: run_qvrand reads and writes only the streams it is given, returns the exit
// status instead of exiting, and leaves the process's standard streams as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "support/file_contents.h"

namespace qvtest {
namespace {

// What one run leaves behind: the exit status and the full text of the two output streams it was
// given.
struct InProcess {
  int status;
  std::string out;
  std::string err;
};

// Runs the command on three temporary files. The input is rewound after writing, or the command
// would start reading at its end. The files are closed here, after their contents are taken, so
// the command must leave them open.
InProcess run(const std::vector<std::string>& args, const std::string& input = "") {
  std::FILE* in = qvtest::temporary_file();
  std::fputs(input.c_str(), in);
  std::rewind(in);
  std::FILE* out = qvtest::temporary_file();
  std::FILE* err = qvtest::temporary_file();
  const int status = qvcli::run_qvrand(args, qvcli::Console{in, out, err});
  InProcess result{status, contents(out), contents(err)};
  for (std::FILE* file : {in, out, err})
    std::fclose(file);
  return result;
}

TEST(RunQvrand, WritesToTheStreamsItIsGiven) {
  // The capture spans five runs, successful and failing, so a stray write to the process's own
  // streams by one of them shows up below.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const InProcess draw = run({"draw", "--seed", "1", "-n3", "uniform"});
  const InProcess mistake = run({"draw", "--sed", "1", "uniform"});
  const InProcess values = run({"randperm", "--module", QVALEA_MODULE_PATH, "--seed", "8"}, "x\ny\nz\n");
  const InProcess failed = run({"randperk", "--module", QVALEA_MODULE_PATH, "9", "a", "b"});
  // The seed is 2 to the power 32, one more than an unsigned 32-bit number can hold.
  const InProcess warned =
      run({"draw", "--lenient", "--method", "MTHYBRID", "--seed", "4294967296", "uniform"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_EQ(draw.status, 0) << draw.err;
  EXPECT_EQ(std::count(draw.out.begin(), draw.out.end(), '\n'), 3);
  // The count may be attached to its option or stand apart, and the same seed repeats the draws.
  EXPECT_EQ(run({"draw", "--seed", "1", "-n", "3", "uniform"}).out, draw.out);
  EXPECT_EQ(mistake.status, 2);
  EXPECT_EQ(mistake.out, "");
  EXPECT_EQ(mistake.err,
            "qvrand: unknown option --sed; did you mean --seed, --set or --key?\nsee 'qvrand draw --help'\n");
  EXPECT_EQ(values.status, 0) << values.err;
  // Three letters and three newlines, in whatever order the permutation puts them.
  EXPECT_EQ(values.out.size(), 6u) << values.out;
  // A failing library call ends in status 1, a mistake on the command line in 2.
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("RANDPERK$ returned 0x1d804"), std::string::npos) << failed.err;
  EXPECT_NE(warned.err.find("WARNING: The seed"), std::string::npos) << warned.err;  // the library's own
  // After the runs the console names the process's streams again, not the closed temporary files.
  EXPECT_EQ(qvcli::console().out, stdout);
  EXPECT_EQ(qvcli::console().err, stderr);
}

}  // namespace
}  // namespace qvtest
