#include "cli/cmd_support.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "frame/host_context.h"

namespace qvcmd {

std::string shortest_double(double value) {
  if (std::isnan(value)) return "nan";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string double_17g(double value) {
  if (std::isnan(value)) return "nan";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

std::optional<StreamRequest> stream_request(const qvcli::CommandLine& line) {
  StreamRequest request;
  if (auto method = line.value("method")) request.method = *method;
  for (const char* name : {"seed", "key"}) {
    const std::optional<std::string> text = line.value(name);
    if (!text) continue;
    const std::optional<double> number = qvcli::parse_double(*text);
    if (!number) {
      qvcli::print_error(std::string("--") + name + " needs a number, not '" + *text + "'");
      return std::nullopt;
    }
    if (name[0] == 's' && !std::isfinite(*number)) {
      qvcli::print_error("--seed needs a finite number, not '" + *text + "'");
      return std::nullopt;
    }
    (name[0] == 's' ? request.seed : request.key) = *number;
  }
  if (auto text = line.value("key-offset")) {
    const std::optional<int64_t> offset = qvcli::parse_integer(*text);
    if (!offset || *offset < 0) {
      qvcli::print_error("--key-offset needs a whole number of at least 0, not '" + *text + "'");
      return std::nullopt;
    }
    request.key_offset = static_cast<uint64_t>(*offset);
  }
  return request;
}

void StreamDeleter::operator()(qv::RngStream* stream) const {
  delete stream;
}

StreamPtr make_stream(const StreamRequest& request) {
  StreamPtr stream(new qv::RngStream{});
  // The request is read during set-up, which then points the stream at the method's own name.
  stream->method_request = request.method.empty() ? nullptr : request.method.c_str();
  stream->seed_value = request.seed;
  stream->key_value = request.key;
  stream->key_offset = request.key_offset;
  qv::stream_init(stream.get());
  // Set-up reports seed and key problems itself, but an unusable method name only through the status:
  // say so, since the numbers that follow come from the fallback method.
  const uint32_t status = stream->status;
  MessageService* messages = qv::host_messages();
  if ((status == 0x8c7fe80bu || status == 0x8c7fe80cu) && messages != nullptr)
    messages->report(messages, QV_LEVEL_WARNING, status);
  return stream;
}

StaticModuleHost::StaticModuleHost() : host_(&sink_) {
  qv::host_context = host_.context();
}
StaticModuleHost::~StaticModuleHost() {
  qv::host_context = nullptr;
}

}  // namespace qvcmd
