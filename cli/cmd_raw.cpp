// qvrand raw: the engine's raw 32-bit (or 64-bit) words as little-endian binary on stdout, until the
// requested number of bytes is written or the reader closes the pipe; for statistical test suites.
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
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

// Words are drawn in bulk into a buffer of this size and written with one call each, so that neither
// the draws nor the writes go word by word.
constexpr size_t kChunkBytes = 1 << 20;
static_assert(std::endian::native == std::endian::little, "the words are written as they lie in memory");

void draw_words(qv::RngStream* stream, uint32_t* out, size_t count) {
  qv::draw_words32(stream, out, count);
}
void draw_words(qv::RngStream* stream, uint64_t* out, size_t count) {
  qv::draw_words64(stream, out, count);
}

// Writes the stream's next words (Word: next32 or next64) until limit bytes are written (no limit:
// until the reader has gone); a last word that the limit cuts is written in part.
template <class Word>
void write_words(qv::RngStream* stream, std::optional<int64_t> limit) {
  std::vector<Word> chunk(kChunkBytes / sizeof(Word));
  uint64_t written = 0;
  while (!limit || written < static_cast<uint64_t>(*limit)) {
    const uint64_t left = limit ? static_cast<uint64_t>(*limit) - written : UINT64_MAX;
    const size_t bytes = left < kChunkBytes ? static_cast<size_t>(left) : kChunkBytes;
    draw_words(stream, chunk.data(), (bytes + sizeof(Word) - 1) / sizeof(Word));
    if (std::fwrite(chunk.data(), 1, bytes, stdout) != bytes) break;  // the reader has gone
    written += bytes;
  }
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
  if (words64 ? method->next64 == nullptr : method->next32 == nullptr) {
    qvcli::print_error(std::string("method ") + method->name + " has no raw output");
    return qvcli::kExitUsage;
  }
  if (words64) {
    write_words<uint64_t>(stream.get(), limit);
  } else {
    write_words<uint32_t>(stream.get(), limit);
  }
  std::fflush(stdout);
  return qvcli::kExitOk;
}

}  // namespace

QVRAND_COMMAND(raw, 40, "write an engine's raw words as binary for statistical test suites", kRawUsage,
               kRawOptions, run_raw);
