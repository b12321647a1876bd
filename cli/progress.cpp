/*
 * Measures a long run and writes its state as one terminal line that overwrites itself. Counting
 * goes through advance, which enters look only once done_ reaches next_look_; look reads the
 * clock, picks the next threshold from the average rate and decides whether to draw. The text
 * comes from Progress::line, built on share_and_rate, scaled and clock_text. drawn_ ties the
 * pieces together: once a line has been drawn, the destructor replaces it with a closing summary.
 */
#include "cli/progress.h"

#include <cmath>
#include <cstring>

#include "cli/cli_common.h"

#if defined(_WIN32)
#include <io.h>
#define QVCLI_ISATTY _isatty
#define QVCLI_FILENO _fileno
#else
#include <unistd.h>
#define QVCLI_ISATTY isatty
#define QVCLI_FILENO fileno
#endif

namespace qvcli {
namespace {

constexpr double kQuietSeconds = 2.0;    // an automatic line waits this long before it shows
constexpr double kRedrawSeconds = 0.25;  // and is redrawn at most this often

// "118 MB", "3.4 M values": three digits and a decimal prefix (a word unit set apart from it).
std::string scaled(double amount, const char* unit) {
  const char* prefixes[] = {"", "k", "M", "G", "T"};
  int step = 0;
  // Stopping at step 4 keeps the index inside prefixes. 3400000 values becomes 3.4 at step 2,
  // printed as "3.4 M values".
  while (amount >= 1000 && step < 4) {
    amount /= 1000;
    ++step;
  }
  const bool word = std::strlen(unit) > 1;
  char text[64];
  std::snprintf(text, sizeof text, "%.3g %s%s%s", amount, prefixes[step], word && step > 0 ? " " : "", unit);
  return text;
}

// Rounds to whole seconds before splitting, so 59.6 gives "1:00" and 3725 gives "1:02:05". NaN,
// which line passes when no rate is known yet, becomes "?".
std::string clock_text(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "?";
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

// "42% 118 MB/s", or without a total "1.2 GB 118 MB/s".
std::string share_and_rate(uint64_t done, std::optional<uint64_t> total, double seconds, const char* unit) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const std::string per_second = scaled(rate, unit) + "/s";
  if (!total) return scaled(static_cast<double>(done), unit) + " " + per_second;
  const double share = *total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(*total);
  char percent[16];
  // Rounding down keeps 99.9% from reading as 100% before the run is complete.
  std::snprintf(percent, sizeof percent, "%3.0f%%", std::floor(share * 100));
  return std::string(percent) + " " + per_second;
}

// A terminal shows the line by itself, unless the output goes to the same screen (as curl does).
bool shows_by_itself() {
  return QVCLI_ISATTY(QVCLI_FILENO(console().err)) != 0 && QVCLI_ISATTY(QVCLI_FILENO(console().out)) == 0;
}

}  // namespace

// Keeps the unit pointer without copying the text, so it must stay valid until the destructor has
// run.
Progress::Progress(ProgressMode mode, std::optional<uint64_t> total, const char* unit)
    : enabled_(mode == ProgressMode::always || (mode == ProgressMode::automatic && shows_by_itself())),
      forced_(mode == ProgressMode::always),
      total_(total),
      unit_(unit),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

Progress::~Progress() {
  if (!drawn_) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::string text = share_and_rate(done_, total_, seconds, unit_) + " in " + clock_text(seconds);
  std::fprintf(console().err, "\r%s\033[K\n", text.c_str());
}

void Progress::look() {
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double since_draw = std::chrono::duration<double>(now - last_draw_).count();
  // Look again after about a tenth of the redraw interval's worth of units.
  if (seconds > 0 && done_ > 0) {
    const double per_second = static_cast<double>(done_) / seconds;
    // At 4000000 units per second this gives 100000 units between looks. The minimum of 1 keeps
    // next_look_ ahead of done_ for slow runs.
    look_every_ = static_cast<uint64_t>(std::fmax(1, per_second * kRedrawSeconds / 10));
  }
  next_look_ = done_ + look_every_;
  // The next threshold is already set by now, so calls that draw nothing are spaced out as well.
  if ((!forced_ && seconds < kQuietSeconds) || (drawn_ && since_draw < kRedrawSeconds)) return;
  std::fprintf(console().err, "\r%s\033[K", line(done_, total_, seconds, unit_).c_str());
  // The line has no newline, so a buffered stream could hold it back without the flush.
  std::fflush(console().err);
  drawn_ = true;
  last_draw_ = now;
}

std::string Progress::line(uint64_t done, std::optional<uint64_t> total, double seconds, const char* unit) {
  if (!total) return share_and_rate(done, total, seconds, unit);
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  // Clamping done to the total keeps the unsigned subtraction from wrapping when more units arrive
  // than announced. With 50 of 100 done in 10 seconds, the rate is 5 and 10 seconds are left.
  const double left = rate > 0 ? static_cast<double>(*total - (done < *total ? done : *total)) / rate : NAN;
  return share_and_rate(done, total, seconds, unit) + " " + clock_text(left) + " left";
}

}  // namespace qvcli
