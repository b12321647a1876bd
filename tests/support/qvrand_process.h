// qvrand run as a separate process by the CLI tests: its exit status, standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qvtest {

struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline long process_id() {
#if defined(_WIN32)
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

inline std::string scratch_path(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  std::string base = dir != nullptr && *dir != 0 ? dir : "/tmp";
#if defined(_WIN32)
  base = ".";
#endif
  // Tests run as parallel processes, and other checkouts run the same tests: the process id and the
  // test's name keep their files apart.
  static int runs = 0;
  return base + "/qvrand_cli_test_" + std::to_string(process_id()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(++runs) +
         "_" + name;
}

// Text output with Windows line ends read as plain ones.
inline std::string plain_lines(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}

inline Outcome run_command(const std::string& program, const std::string& arguments, bool binary = false) {
  const std::string out = scratch_path("out");
  const std::string err = scratch_path("err");
  const std::string command = "\"" + program + "\" " + arguments + " >" + out + " 2>" + err;
#if defined(_WIN32)
  // cmd /c keeps inner quotes only when the whole command is quoted once more.
  const int status = std::system(("\"" + command + "\"").c_str());
#else
  const int status = std::system(command.c_str());
#endif
#if defined(_WIN32)
  const int code = status;
#else
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  Outcome run{code, binary ? read_file(out) : plain_lines(read_file(out)), plain_lines(read_file(err))};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

// qvrand with these arguments (a shell command line); binary keeps Windows line ends as they are.
inline Outcome qvrand(const std::string& arguments, bool binary = false) {
  return run_command(QVALEA_QVRAND_PATH, arguments, binary);
}

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);)
    parts.push_back(part);
  return parts;
}

}  // namespace qvtest
