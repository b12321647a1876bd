#include "cli/cmd_support.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frame/host_context.h"

namespace qvcmd {

bool parse_double(std::string_view text, double* value) {
  if (text.empty() || text.front() == ' ' || text.front() == '\t') return false;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return false;
  if (value != nullptr) *value = parsed;
  return true;
}

bool parse_signed(std::string_view text, int64_t* value) {
  int64_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

bool parse_unsigned(std::string_view text, uint64_t* value) {
  uint64_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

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

bool apply_store_option(qvhost::ReferenceHost& host, std::string_view option, const char* value) {
  if (option == "--seed") {
    double seed = 0;
    if (!parse_double(value, &seed)) {
      std::fprintf(stderr, "qvrand: --seed needs a number, not '%s'\n", value);
      return false;
    }
    host.set_double(u"qvbug.RNGSEED", seed);
    return true;
  }
  if (option == "--method") {
    host.set_text(u"OSENV.NYX_RNG_METHOD", qvhost::utf16(value));
    return true;
  }
  const std::string_view assignment = value;
  const size_t equals = assignment.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    std::fprintf(stderr, "qvrand: --set needs KEY=VALUE, not '%s'\n", value);
    return false;
  }
  const std::u16string key = qvhost::utf16(assignment.substr(0, equals));
  const std::string_view stored = assignment.substr(equals + 1);
  double number = 0;
  if (parse_double(stored, &number)) {
    host.set_double(key, number);
  } else {
    host.set_text(key, qvhost::utf16(stored));
  }
  return true;
}

int take_stream_option(int argc, char** argv, int& i, StreamRequest& request) {
  const std::string_view option = argv[i];
  if (option != "--method" && option != "--seed" && option != "--key" && option != "--key-offset") return 0;
  if (i + 1 >= argc) {
    std::fprintf(stderr, "qvrand: %s needs a value\n", argv[i]);
    return -1;
  }
  const char* value = argv[++i];
  if (option == "--method") {
    request.method = value;
  } else if (option == "--key-offset") {
    if (!parse_unsigned(value, &request.key_offset)) {
      std::fprintf(stderr, "qvrand: --key-offset needs an unsigned whole number, not '%s'\n", value);
      return -1;
    }
  } else if (!parse_double(value, option == "--seed" ? &request.seed : &request.key)) {
    std::fprintf(stderr, "qvrand: %s needs a number, not '%s'\n", argv[i - 1], value);
    return -1;
  }
  return 1;
}

void StreamDeleter::operator()(qv::RngStream* stream) const {
  delete stream;
}

StreamPtr make_stream(const StreamRequest& request) {
  StreamPtr stream(new qv::RngStream{});
  // The stream keeps pointing at the request until set-up replaces it by the method's own name.
  stream->method_request = request.method.empty() ? nullptr : request.method.c_str();
  stream->seed_value = request.seed;
  stream->key_value = request.key;
  stream->key_offset = request.key_offset;
  qv::stream_init(stream.get());
  return stream;
}

std::string module_path() {
  const char* configured = std::getenv("QVALEA_MODULE");
  return configured != nullptr && *configured != 0 ? configured : qvhost::default_module_path();
}

}  // namespace qvcmd
