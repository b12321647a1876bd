// Pieces shared by the qvrand commands randperm, randperk, draw, raw and methods: how numbers are
// printed, and the stream that draw and raw set up through the module's static library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_common.h"
#include "stream/rng_stream.h"

namespace qvcmd {

// The shortest text that reads back as the same double; any NaN is "nan".
std::string shortest_double(double value);
// printf("%.17g"), any NaN as "nan".
std::string double_17g(double value);

// The options of draw and raw that describe their stream.
inline constexpr qvcli::OptionSpec kStreamOptions[] = {
    {"method", "NAME", "the stream's method (default: the configured one, else MTHYBRID)"},
    {"seed", "X", "the stream's seed as the caller gives it"},
    {"key", "X", "the stream's key as the caller gives it"},
    {"key-offset", "N", "the stream's key offset (default 0)"},
};

// What the caller asks of a stream: its requested method (8-bit text), seed, key and key offset.
struct StreamRequest {
  std::string method;  // empty: the configured method, else MTHYBRID
  double seed = 0;
  double key = 0;
  uint64_t key_offset = 0;
};

// Reads the stream options; nothing (after printing the problem) when one is malformed.
std::optional<StreamRequest> stream_request(const qvcli::CommandLine& line);

// A zero-filled stream set up from the request (qv::host_context must be set).
struct StreamDeleter {
  void operator()(qv::RngStream* stream) const;
};
using StreamPtr = std::unique_ptr<qv::RngStream, StreamDeleter>;
StreamPtr make_stream(const StreamRequest& request);

// Points the module's static library at a host for as long as it lives.
class StaticModuleHost {
 public:
  StaticModuleHost();
  ~StaticModuleHost();
  StaticModuleHost(const StaticModuleHost&) = delete;
  StaticModuleHost& operator=(const StaticModuleHost&) = delete;
  qvhost::ReferenceHost& host() { return host_; }

 private:
  qvhost::StderrSink sink_;
  qvhost::ReferenceHost host_;
};

}  // namespace qvcmd
