// Where the reference host's messages go: standard error with a level prefix, or a captured list.
#include <cstdio>
#include <mutex>

#include "host/reference_host.h"

namespace qvhost {
namespace {

// Turns each emitted message into a prefixed UTF-8 line on an open stream or a copy in memory that
// tests read back. A level outside the four named ones gets an empty prefix, so its text stands
// alone on the line. Both sinks hold a mutex while they touch their stream or list, so threads may
// emit at once.
const char* level_prefix(int32_t level) {
  switch (level) {
    case QV_LEVEL_TRACE:
      return "TRACE: ";
    case QV_LEVEL_NOTE:
      return "NOTE: ";
    case QV_LEVEL_WARNING:
      return "WARNING: ";
    case QV_LEVEL_ERROR:
      return "ERROR: ";
    default:
      return "";
  }
}

// Shared by all StderrSink objects, because several sinks may write to one stream and their lines
// must not interleave.
std::mutex stderr_mutex;

}  // namespace

void StderrSink::emit(const Message& message) {
  const std::string line = level_prefix(message.level) + utf8(message.text) + "\n";
  std::lock_guard<std::mutex> guard(stderr_mutex);
  std::fwrite(line.data(), 1, line.size(), to_);
  std::fflush(to_);
}

void CapturedSink::emit(const Message& message) {
  std::lock_guard<std::mutex> guard(mutex_);
  messages_.push_back(message);
}

std::vector<Message> CapturedSink::messages() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return messages_;
}

std::vector<uint32_t> CapturedSink::codes() const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<uint32_t> codes;
  for (const Message& message : messages_) {
    // Code 0 marks printed text, so codes 0, 5, 0 give just {5} and positions here need not match
    // those in texts().
    if (message.code != 0) codes.push_back(message.code);
  }
  return codes;
}

std::vector<std::string> CapturedSink::texts() const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<std::string> texts;
  texts.reserve(messages_.size());
  for (const Message& message : messages_)
    texts.push_back(utf8(message.text));
  return texts;
}

void CapturedSink::clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  messages_.clear();
}

}  // namespace qvhost
