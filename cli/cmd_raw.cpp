// qvrand raw: the engine's raw 32-bit (or 64-bit) words as little-endian binary on standard output, until the
// requested number of bytes is written or the reader closes the pipe; for statistical test suites.
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace qvcli {
namespace {

// Words are drawn in bulk into a buffer of this size and written with one call each, so that neither
// the draws nor the writes go word by word.
constexpr size_t kChunkBytes = 1 << 20;
static_assert(std::endian::native == std::endian::little, "the words are written as they lie in memory");

// A failed write: for output without a limit, a reader that has gone (a closed pipe) is how the output
// ends; anything else, or a reader gone before the limit, fails the command with the error named.
int write_failed(bool unlimited) {
  const int error = errno;
  std::clearerr(console().out);
#if !defined(_WIN32)
  if (unlimited && error == EPIPE) return kExitOk;
#else
  (void)unlimited;
#endif
  print_error(std::string("cannot write to standard output: ") +
              (error != 0 ? std::strerror(error) : "write error"));
  return kExitFailure;
}

// Writes the stream's next words (Word: next32 or next64) until limit bytes are written (no limit:
// until the reader has gone); a last word that the limit cuts is written in part.
template <class Word>
int write_words(qvalea::Stream& stream, std::optional<int64_t> limit, Progress& progress) {
  std::FILE* out = console().out;
  std::vector<Word> chunk(kChunkBytes / sizeof(Word));
  uint64_t written = 0;
  while (!limit || written < static_cast<uint64_t>(*limit)) {
    const uint64_t left = limit ? static_cast<uint64_t>(*limit) - written : UINT64_MAX;
    const size_t bytes = left < kChunkBytes ? static_cast<size_t>(left) : kChunkBytes;
    stream.generate(std::span<Word>(chunk.data(), (bytes + sizeof(Word) - 1) / sizeof(Word)));
    errno = 0;
    if (std::fwrite(chunk.data(), 1, bytes, out) != bytes) return write_failed(!limit);
    written += bytes;
    progress.advance(bytes);
  }
  return kExitOk;
}

constexpr CommandOption kRawOwnOptions[] = {
    {"words64", nullptr, "write next64 words instead of next32 words"},
    {"bytes", "N", "stop after N bytes (default: when the reader closes the pipe)"},
};
constexpr auto kRawOptions = join_options(kStreamOptions, kRawOwnOptions, kProgressOptions);

constexpr const char* kRawUsage =
    "raw [--method NAME] [--seed X] [--key X] [--words64] [--bytes N] [--progress]\n\n"
    "Writes the engine's raw next32 words (next64 with --words64) to stdout as little-endian binary\n"
    "until N bytes are written or the reader closes the pipe, for statistical test suites. With a limit,\n"
    "a run that lasts more than a couple of seconds shows its progress when stderr is a terminal;\n"
    "--progress shows it on a pipe, and without a limit (the bytes so far and the rate).";

int run_raw(const CommandLine& line) {
  if (!line.positional().empty())
    return usage_error(line.command(), "raw takes no arguments besides its options");
  const bool words64 = line.has("words64");
  std::optional<int64_t> limit;
  if (auto text = line.value("bytes")) {
    limit = parse_integer(*text);
    if (!limit || *limit < 0)
      return usage_error(line.command(), "--bytes needs a whole number of at least 0, not '" + *text + "'");
  }
  int exit_code = kExitOk;
  std::optional<qvalea::Stream> stream = open_stream(line, &exit_code);
  if (!stream) return exit_code;
  std::FILE* out = console().out;
#if defined(_WIN32)
  if (out == stdout) _setmode(_fileno(stdout), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe ends the output with a write error instead
#endif
  // Unbuffered: each chunk is one write, so a failed one leaves nothing behind for the final flush.
  std::setvbuf(out, nullptr, _IONBF, 0);
  // Without a limit there is no share or time left to show: the line shows only when asked for.
  const ProgressMode mode = progress_mode(line);
  Progress progress(limit || mode != ProgressMode::automatic ? mode : ProgressMode::never,
                    limit ? std::optional<uint64_t>(static_cast<uint64_t>(*limit)) : std::nullopt, "B");
  return words64 ? write_words<uint64_t>(*stream, limit, progress)
                 : write_words<uint32_t>(*stream, limit, progress);
}

}  // namespace
}  // namespace qvcli

QVRAND_COMMAND(raw, 40, "write an engine's raw words as binary for statistical test suites", qvcli::kRawUsage,
               qvcli::kRawOptions, qvcli::run_raw);
