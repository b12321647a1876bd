// qvrand raw: the engine's raw 32-bit (or 64-bit) words as little-endian binary on stdout, until the
// requested number of bytes is written or the reader closes the pipe; for statistical test suites.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/cmd_support.h"
#include "frame/host_context.h"
#include "host/reference_host.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int kUsageError = 2;
constexpr size_t kChunkBytes = 1 << 16;

void usage() {
  std::fprintf(
      stderr,
      "usage: qvrand raw [--method NAME] [--seed X] [--key X] [--key-offset N] [--words64] [--bytes N]\n"
      "  writes the engine's next32 words (next64 with --words64) as little-endian binary\n"
      "  until N bytes are written or the reader closes the pipe\n");
}

void put_little_endian(unsigned char* target, uint64_t word, int bytes) {
  for (int i = 0; i < bytes; ++i)
    target[i] = static_cast<unsigned char>(word >> (8 * i));
}

}  // namespace

int cmd_raw(int argc, char** argv) {
  qvhost::StderrSink sink;
  qvhost::ReferenceHost host(&sink);
  qvcmd::StreamRequest request;
  bool words64 = false;
  bool bounded = false;
  uint64_t limit = 0;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const int taken = qvcmd::take_stream_option(argc, argv, i, request);
    if (taken < 0) return usage(), kUsageError;
    if (taken > 0) continue;
    if (arg == "--words64") {
      words64 = true;
    } else if (arg == "--bytes" && i + 1 < argc && qvcmd::parse_unsigned(argv[i + 1], &limit)) {
      bounded = true;
      ++i;
    } else if (arg == "--set" && i + 1 < argc) {
      if (!qvcmd::apply_store_option(host, arg, argv[++i])) return usage(), kUsageError;
    } else {
      std::fprintf(stderr, "qvrand: unexpected argument %s\n", argv[i]);
      return usage(), kUsageError;
    }
  }
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe ends the output with a write error instead
#endif

  qv::host_context = host.context();
  qvcmd::StreamPtr stream = qvcmd::make_stream(request);
  const qv::RngMethod* method = stream->method;
  void* state = stream->engine_state;
  if ((words64 ? method->next64 == nullptr : method->next32 == nullptr)) {
    std::fprintf(stderr, "qvrand: method %s has no raw output\n", method->name);
    return kUsageError;
  }
  const int word_bytes = words64 ? 8 : 4;
  std::vector<unsigned char> chunk(kChunkBytes);
  uint64_t written = 0;
  while (!bounded || written < limit) {
    size_t filled = 0;
    while (filled + word_bytes <= chunk.size()) {
      const uint64_t word = words64 ? method->next64(state) : method->next32(state);
      put_little_endian(chunk.data() + filled, word, word_bytes);
      filled += word_bytes;
    }
    if (bounded && limit - written < filled) filled = static_cast<size_t>(limit - written);
    if (std::fwrite(chunk.data(), 1, filled, stdout) != filled) break;  // the reader has gone
    written += filled;
  }
  std::fflush(stdout);
  qv::host_context = nullptr;
  return 0;
}
