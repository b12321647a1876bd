// A temporary file standing for a program's output or input, and what it holds, read from its start.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#endif

namespace qvtest {

// A new empty file open for update, removed when closed; throws where none can be made, so that a test
// fails instead of writing through a null FILE*. On Windows msvcrt's tmpfile() picks names that tests
// running in parallel processes can share (one test then fails to open its file or reads another's), so
// the name there is the process's own.
inline std::FILE* temporary_file() {
#ifdef _WIN32
  static std::atomic<unsigned> made{0};
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qvtest-" + std::to_string(_getpid()) + "-" + std::to_string(made++) + ".tmp"))
                               .string();
  const int fd =
      _open(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
  std::FILE* file = fd == -1 ? nullptr : _fdopen(fd, "w+b");
#else
  std::FILE* file = std::tmpfile();
#endif
  if (file == nullptr) throw std::runtime_error(std::string("no temporary file: ") + std::strerror(errno));
  return file;
}

inline std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string bytes;
  for (int c; (c = std::fgetc(file)) != EOF;)
    bytes.push_back(static_cast<char>(c));
  return bytes;
}

}  // namespace qvtest
