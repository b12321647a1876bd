// qvrand raw: the engine's raw 32-bit (or 64-bit) words as little-endian binary on stdout, until the
// requested number of bytes is written or the reader closes the pipe; for statistical test suites.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "frame/host_context.h"
#include "host/reference_host.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr size_t kChunkBytes = 1 << 16;

void put_little_endian(unsigned char* target, uint64_t word, int bytes) {
  for (int i = 0; i < bytes; ++i)
    target[i] = static_cast<unsigned char>(word >> (8 * i));
}

constexpr qvcli::OptionSpec kRawOptions[] = {
    qvcmd::kStreamOptions[0],
    qvcmd::kStreamOptions[1],
    qvcmd::kStreamOptions[2],
    qvcmd::kStreamOptions[3],
    {"words64", nullptr, "write next64 words instead of next32 words"},
    {"bytes", "N", "stop after N bytes (default: when the reader closes the pipe)"},
};

constexpr const char* kRawUsage =
    "raw [--method NAME] [--seed X] [--key X] [--words64] [--bytes N]\n\n"
    "Writes the engine's raw next32 words (next64 with --words64) to stdout as little-endian binary\n"
    "until N bytes are written or the reader closes the pipe, for statistical test suites.";

// A failed write: for output without a limit, a reader that has gone (a closed pipe) is how the output
// ends; anything else, or a reader gone before the limit, fails the command with the error named.
int write_failed(bool unlimited) {
  const int error = errno;
  std::clearerr(stdout);
#if !defined(_WIN32)
  if (unlimited && error == EPIPE) return qvcli::kExitOk;
#else
  (void)unlimited;
#endif
  qvcli::print_error(std::string("cannot write to standard output: ") +
                     (error != 0 ? std::strerror(error) : "write error"));
  return qvcli::kExitFailure;
}

int run_raw(const qvcli::CommandLine& line) {
  if (!line.positional().empty()) {
    qvcli::print_error("raw takes no arguments besides its options");
    return qvcli::kExitUsage;
  }
  const bool words64 = line.has("words64");
  std::optional<int64_t> limit;
  if (auto text = line.value("bytes")) {
    limit = qvcli::parse_integer(*text);
    if (!limit || *limit < 0) {
      qvcli::print_error("--bytes needs a whole number of at least 0, not '" + *text + "'");
      return qvcli::kExitUsage;
    }
  }
  const std::optional<qvcmd::StreamRequest> request = qvcmd::stream_request(line);
  if (!request) return qvcli::kExitUsage;
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe ends the output with a write error instead
#endif

  qvcmd::StaticModuleHost module;
  std::string error;
  if (!line.apply_settings(module.host(), &error)) {
    qvcli::print_error(error);
    return qvcli::kExitUsage;
  }
  qvcmd::StreamPtr stream = qvcmd::make_stream(*request);
  const qv::RngMethod* method = stream->method;
  void* state = stream->engine_state;
  if (words64 ? method->next64 == nullptr : method->next32 == nullptr) {
    qvcli::print_error(std::string("method ") + method->name + " has no raw output");
    return qvcli::kExitUsage;
  }
  // Unbuffered: each chunk is one write, so a failed one leaves nothing behind for the final flush.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const int word_bytes = words64 ? 8 : 4;
  std::vector<unsigned char> chunk(kChunkBytes);
  uint64_t written = 0;
  while (!limit || written < static_cast<uint64_t>(*limit)) {
    size_t filled = 0;
    while (filled + word_bytes <= chunk.size()) {
      const uint64_t word = words64 ? method->next64(state) : method->next32(state);
      put_little_endian(chunk.data() + filled, word, word_bytes);
      filled += word_bytes;
    }
    if (limit && static_cast<uint64_t>(*limit) - written < filled)
      filled = static_cast<size_t>(*limit - written);
    errno = 0;
    if (std::fwrite(chunk.data(), 1, filled, stdout) != filled) return write_failed(!limit);
    written += filled;
  }
  return qvcli::kExitOk;
}

}  // namespace

QVRAND_COMMAND(raw, 40, "write an engine's raw words as binary for statistical test suites", kRawUsage,
               kRawOptions, run_raw);
