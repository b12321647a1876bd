// Loading the module as a host kernel does, the default module path, and qvrand's own commands.
#include <array>
#include <cstdio>
#include <string>

#include "support/hosted_test.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

using qvtest::HostedTest;

// Loads the built module and accepts either of two outcomes: an instance with a catalogue of
// routines, or a library that loads without giving an instance. Both must report the interface
// version, and the first must also unload without leaving a pool behind.
TEST_F(HostedTest, LoaderResolvesTheModuleAndChecksItsInterface) {
  qvhost::ModuleLoader loader;
  const bool loaded = loader.load(QVALEA_MODULE_PATH, host_);
  // Tests the library rather than the result of load, because load can return false after the
  // library itself was loaded.
  ASSERT_TRUE(loader.library_loaded()) << loader.error();
  EXPECT_EQ(loader.major(), 7u);
  EXPECT_EQ(loader.minor(), 1u);
  if (!loaded) {
    // A module that creates no instance says so and offers no routines.
    EXPECT_NE(loader.error().find("instance"), std::string::npos) << loader.error();
    // Without an instance the lookups must answer with null or an empty list, so callers can query
    // the loader after a failed load.
    EXPECT_EQ(loader.catalogue(), nullptr);
    EXPECT_TRUE(loader.routine_names().empty());
    EXPECT_EQ(loader.find_routine(u"RANDPERM"), nullptr);
    return;
  }
  // The names must agree in number with the count the module's own catalogue states.
  EXPECT_EQ(loader.routine_names().size(), loader.catalogue()->routine_count);
  EXPECT_NE(loader.find_routine(u"RANDPERM"), nullptr);
  EXPECT_EQ(loader.find_routine(u"NOSUCH"), nullptr);
  loader.unload();
  EXPECT_FALSE(loader.library_loaded());
  // The pool count is read after unload, since the instance holds its pool until then.
  EXPECT_EQ(host_.live_pools(), 0) << "destroying the instance releases its pool";
}

TEST_F(HostedTest, LoaderReportsWhatFailed) {
  qvhost::ModuleLoader loader;
  EXPECT_FALSE(loader.load("/nonexistent/libqvalea.so", host_));
  EXPECT_NE(loader.error().find("/nonexistent/libqvalea.so"), std::string::npos);
  EXPECT_FALSE(loader.library_loaded());
#ifndef _WIN32
  // The library can be opened but lacks qvextent, so the failure comes at the symbol lookup. The
  // loader must then name the symbol and not keep the library loaded.
  EXPECT_FALSE(loader.load("libm.so.6", host_));  // a library without the entry points
  EXPECT_NE(loader.error().find("qvextent"), std::string::npos) << loader.error();
  EXPECT_FALSE(loader.library_loaded());
#endif
}

TEST(DefaultModulePath, LiesNextToTheProgram) {
  const std::string path = qvhost::default_module_path();
#ifdef _WIN32
  const std::string file = "qvalea.dll";
#else
  // The leading slash makes the comparison cover the whole file name, not just its ending.
  const std::string file = "/libqvalea.so";
#endif
  // Fatal, because a shorter path would make the subtraction below wrap around and substr throw.
  ASSERT_GE(path.size(), file.size());
  EXPECT_EQ(path.substr(path.size() - file.size()), file);
}

#ifndef _WIN32
// The status is the program's exit code, or -1 if the pipe could not be opened or the program did
// not exit normally.
struct ProgramRun {
  int status;
  std::string output;
};

ProgramRun run_qvrand(const std::string& arguments) {
  // popen captures standard output alone, so standard error is redirected into it; the error texts
  // are searched for in the same string.
  const std::string command = std::string(QVALEA_QVRAND_PATH) + " " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ProgramRun run{-1, {}};
  if (pipe == nullptr) return run;
  std::array<char, 512> chunk;
  // Reads to the end before closing, so long output cannot leave the program blocked on a full
  // pipe. Lines over 511 characters arrive in pieces and are joined again.
  while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
    run.output += chunk.data();
  const int status = pclose(pipe);
  // pclose returns a wait status, from which the exit code has to be extracted.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Fixes the exit codes scripts can rely on: 0 for help, 2 for a wrong command line, including none
// at all, and 1 when the module cannot be loaded.
TEST(Qvrand, UsageHelpAndErrors) {
  const ProgramRun help = run_qvrand("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("info"), std::string::npos);
  const ProgramRun info_help = run_qvrand("info --help");
  EXPECT_EQ(info_help.status, 0);
  EXPECT_NE(info_help.output.find("usage: qvrand info"), std::string::npos);
  EXPECT_EQ(run_qvrand("").status, 2);
  const ProgramRun unknown = run_qvrand("nosuchcommand");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("unknown command"), std::string::npos);
  EXPECT_EQ(run_qvrand("info --frobnicate").status, 2);
  EXPECT_EQ(run_qvrand("info --set NOEQUALS").status, 2);
  const ProgramRun missing = run_qvrand("info --module /nonexistent/libqvalea.so");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("cannot load"), std::string::npos);
}

TEST(Qvrand, InfoShowsTheInterfaceAndTheRecord) {
  const ProgramRun info = run_qvrand(std::string("info --module ") + QVALEA_MODULE_PATH);
  EXPECT_NE(info.output.find("interface version: 7.1"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("16  build date"), std::string::npos) << info.output;
  // The version and record must appear in either case. Exit code 0 requires the routine list as
  // well, while 1 is accepted only with the message about the instance.
  if (info.status == 0) {
    EXPECT_NE(info.output.find("RANDPERM"), std::string::npos) << info.output;
  } else {
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.output.find("did not create an instance"), std::string::npos) << info.output;
  }
}
#endif

}  // namespace
