// qvrand raw: the engine's raw 32-bit (or 64-bit) words as little-endian binary on stdout, until the
// requested number of bytes is written or the reader closes the pipe; for statistical test suites.
#include <csignal>
#include <cstdint>
#include <cstdio>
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

constexpr size_t kChunkBytes = 1 << 16;

void put_little_endian(unsigned char* target, uint64_t word, int bytes) {
  for (int i = 0; i < bytes; ++i)
    target[i] = static_cast<unsigned char>(word >> (8 * i));
}

constexpr CommandOption kRawOptions[] = {
    kStreamOptions[0],
    kStreamOptions[1],
    kStreamOptions[2],
    kStreamOptions[3],
    kStreamOptions[4],
    {"words64", nullptr, "write next64 words instead of next32 words"},
    {"bytes", "N", "stop after N bytes (default: when the reader closes the pipe)"},
};

constexpr const char* kRawUsage =
    "raw [--method NAME] [--seed X] [--key X] [--words64] [--bytes N]\n\n"
    "Writes the engine's raw next32 words (next64 with --words64) to stdout as little-endian binary\n"
    "until N bytes are written or the reader closes the pipe, for statistical test suites.";

// Fills a chunk with whole words of the stream.
size_t fill_chunk(qvalea::Stream& stream, bool words64, std::vector<unsigned char>& chunk) {
  const int word_bytes = words64 ? 8 : 4;
  size_t filled = 0;
  while (filled + word_bytes <= chunk.size()) {
    const uint64_t word = words64 ? stream.next64() : stream.next32();
    put_little_endian(chunk.data() + filled, word, word_bytes);
    filled += word_bytes;
  }
  return filled;
}

int run_raw(const CommandLine& line) {
  if (!line.positional().empty()) {
    print_error("raw takes no arguments besides its options");
    return kExitUsage;
  }
  const bool words64 = line.has("words64");
  std::optional<int64_t> limit;
  if (auto text = line.value("bytes")) {
    limit = parse_integer(*text);
    if (!limit || *limit < 0) {
      print_error("--bytes needs a whole number of at least 0, not '" + *text + "'");
      return kExitUsage;
    }
  }
  int exit_code = kExitOk;
  std::optional<qvalea::Stream> stream = open_stream(line, &exit_code);
  if (!stream) return exit_code;
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe ends the output with a write error instead
#endif
  std::vector<unsigned char> chunk(kChunkBytes);
  uint64_t written = 0;
  while (!limit || written < static_cast<uint64_t>(*limit)) {
    size_t filled = fill_chunk(*stream, words64, chunk);
    if (limit && static_cast<uint64_t>(*limit) - written < filled)
      filled = static_cast<size_t>(*limit - written);
    if (std::fwrite(chunk.data(), 1, filled, stdout) != filled) break;  // the reader has gone
    written += filled;
  }
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace
}  // namespace qvcli

QVRAND_COMMAND(raw, 40, "write an engine's raw words as binary for statistical test suites", qvcli::kRawUsage,
               qvcli::kRawOptions, qvcli::run_raw);
