// A progress line on the console's error stream for long runs: the share done, the rate and the time
// left, redrawn in place a few times a second. Shown when asked, or by itself when the error stream is
// a terminal and the run has lasted a couple of seconds; never on a pipe or file unless asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace qvcli {

enum class ProgressMode { automatic, always, never };

class Progress {
 public:
  // total: the units of the whole run (bytes or values), none when not known (the line then shows
  // the amount so far); unit: their name ("B", "values").
  Progress(ProgressMode mode, std::optional<uint64_t> total, const char* unit);
  ~Progress();  // ends the line it drew
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Counts units done; looks at the clock only every so many units, so a call per value is cheap.
  void advance(uint64_t units) {
    done_ += units;
    if (enabled_ && done_ >= next_look_) look();
  }

  // "42% 118 MB/s 0:05 left" (without a total "1.2 GB 118 MB/s"): the line for done after seconds.
  static std::string line(uint64_t done, std::optional<uint64_t> total, double seconds, const char* unit);

 private:
  void look();

  bool enabled_;
  bool forced_;
  bool drawn_ = false;
  std::optional<uint64_t> total_;
  uint64_t done_ = 0;
  uint64_t next_look_ = 0;
  uint64_t look_every_ = 1;
  const char* unit_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

}  // namespace qvcli
