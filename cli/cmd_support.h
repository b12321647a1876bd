// Shared pieces of the qvrand commands randperm, randperk, draw, raw and methods: strict number
// parsing, the shortest round-trip text of a double, the store options (--seed, --method, --set) and
// the stream options (--method, --seed, --key, --key-offset) of draw and raw.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "host/reference_host.h"
#include "stream/rng_stream.h"

namespace qvcmd {

// The whole text is a number (as strtod reads it, without leading blanks); value may be null.
bool parse_double(std::string_view text, double* value);
// The whole text is a decimal whole number.
bool parse_signed(std::string_view text, int64_t* value);
bool parse_unsigned(std::string_view text, uint64_t* value);

// The shortest text that reads back as the same double; any NaN is "nan".
std::string shortest_double(double value);
// printf("%.17g"), any NaN as "nan".
std::string double_17g(double value);

// Applies "--seed N" (qvbug.RNGSEED), "--method NAME" (OSENV.NYX_RNG_METHOD) or "--set KEY=VALUE" (a
// number as a double, otherwise text) to the host's store; false after explaining a bad value.
bool apply_store_option(qvhost::ReferenceHost& host, std::string_view option, const char* value);

// What the caller asks of a stream: its requested method (8-bit text), seed, key and key offset.
struct StreamRequest {
  std::string method;  // empty: the configured method, else MTHYBRID
  double seed = 0;
  double key = 0;
  uint64_t key_offset = 0;
};

// Handles one stream option at argv[i] (consuming its value); returns 1 when taken, 0 when argv[i] is
// not a stream option, -1 after explaining a usage error.
int take_stream_option(int argc, char** argv, int& i, StreamRequest& request);

// A zero-filled stream set up from the request through the module's static library.
struct StreamDeleter {
  void operator()(qv::RngStream* stream) const;
};
using StreamPtr = std::unique_ptr<qv::RngStream, StreamDeleter>;
StreamPtr make_stream(const StreamRequest& request);

// The loaded module's path: $QVALEA_MODULE when set, else next to the program.
std::string module_path();

}  // namespace qvcmd
