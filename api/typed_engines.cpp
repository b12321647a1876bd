// What the typed engines (qvalea/engines.hpp) take from the library: a stream's engine state, and a
// stream at a given engine state.
#include <cstring>
#include <string>

#include "engines/engine_table.h"
#include "qvalea/engines.hpp"
#include "stream/rng_stream.h"
#include "stream_access.h"

namespace qvalea::detail {
namespace {

// The table row of the engine whose own name is `method`; the caller names its own engine, so a row
// exists.
const qv::EngineEntry& row_of(std::string_view method) {
  std::u16string name(method.begin(), method.end());
  const int32_t row = qv::engine_index(name.c_str());
  if (row < 0) throw Error(status::unknown_method, "no engine is called " + std::string(method));
  return qv::kEngineTable[row];
}

// The engine's whole state as the typed engine holds it.
void check_size(const qv::EngineEntry& row, size_t bytes) {
  if (static_cast<size_t>(row.values->storage) != bytes)
    throw Error(status::state_invalid,
                std::string("the typed engine's state is not that of ") + row.values->name);
}

}  // namespace

void copy_engine_state(const Stream& stream, std::string_view method, void* out, size_t bytes) {
  const std::string own = stream.method_name();
  if (own != method)
    throw Error(status::state_invalid,
                "a " + own + " stream cannot make a " + std::string(method) + " engine; the methods differ");
  check_size(row_of(method), bytes);
  std::memcpy(out, StreamAccess::record(stream)->engine_state, bytes);
}

Stream stream_at_engine_state(std::string_view method, const void* state, size_t bytes) {
  const qv::EngineEntry& row = row_of(method);
  check_size(row, bytes);
  if (row.state->check != nullptr)
    if (const char* fault = row.state->check(state); fault != nullptr)
      throw Error(status::state_invalid, fault);
  Stream stream(method, Number(1));
  std::memcpy(StreamAccess::record(stream)->engine_state, state, bytes);
  StreamAccess::keep_origin(stream);
  return stream;
}

}  // namespace qvalea::detail
