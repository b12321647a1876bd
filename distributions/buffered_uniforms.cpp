// The buffered source of uniforms of distributions/buffered_uniforms.h.
#include "distributions/buffered_uniforms.h"

#include <cstring>
#include <tuple>

namespace qv {
namespace {

// Keeps the engine's state, then draws the next fill_size uniforms in bulk into the buffer.
void fill(UniformBuffer* buffer) {
  const EngineView& engine = buffer->engine;
  std::memcpy(buffer->engine_before_fill, engine.engine_state, engine.state_size);
  buffer->filled = true;
  const size_t size = buffer->fill_size;
  engine.fill_uniforms(engine.engine_state, buffer->values, size);
  buffer->next = 0;
  buffer->end = size;
  if (buffer->fill_size < kBufferedUniforms) buffer->fill_size *= 2;
}

}  // namespace

double buffered_uniform(void* source) {
  auto* buffer = static_cast<UniformBuffer*>(source);
  if (buffer->next == buffer->end) [[unlikely]]
    fill(buffer);
  ++buffer->handed_out;
  return buffer->values[buffer->next++];
}

double buffered_uniform_pair(void* source, double* second) {
  auto* buffer = static_cast<UniformBuffer*>(source);
  if (buffer->end - buffer->next < 2) [[unlikely]] {
    const double first = buffered_uniform(source);
    *second = buffered_uniform(source);
    return first;
  }
  buffer->handed_out += 2;
  const double first = buffer->values[buffer->next];
  *second = buffer->values[buffer->next + 1];
  buffer->next += 2;
  return first;
}

namespace {

void buffered_fill_uniforms(void* source, double* out, size_t count) {
  auto* buffer = static_cast<UniformBuffer*>(source);
  while (count > 0) {
    if (buffer->next == buffer->end) fill(buffer);
    size_t piece = buffer->end - buffer->next;
    if (piece > count) piece = count;
    std::memcpy(out, buffer->values + buffer->next, piece * sizeof(double));
    buffer->next += piece;
    buffer->handed_out += piece;
    out += piece;
    count -= piece;
  }
}

// The engine fields of a SamplerStream or an EngineView, for copying them from one to the other.
template <class View>
auto engine_fields(View& view) {
  return std::tie(view.engine_state, view.uniform, view.fill_uniforms, view.bulk_uniform, view.uniform_pair,
                  view.state_size, view.buffer_array_uniforms);
}

}  // namespace

void begin_buffered_uniforms(SamplerStream* stream, UniformBuffer* buffer) {
  buffer->stream = stream;
  engine_fields(buffer->engine) = engine_fields(*stream);
  // buffer_array_uniforms 0: an array form inside this one reads the same buffer.
  const EngineView source{.engine_state = buffer,
                          .uniform = buffered_uniform,
                          .fill_uniforms = buffered_fill_uniforms,
                          .bulk_uniform = buffered_uniform,
                          .uniform_pair = buffered_uniform_pair,
                          .state_size = sizeof buffer->handed_out,
                          .buffer_array_uniforms = 0};
  engine_fields(*stream) = engine_fields(source);
}

// The engine is never left ahead of what the call consumed: it goes back to its state before the last
// fill and draws again, in bulk, the uniforms of that fill that were handed out (the bulk path gives
// exactly what as many scalar draws give and leaves the same state).
void end_buffered_uniforms(UniformBuffer* buffer) {
  const EngineView& engine = buffer->engine;
  if (buffer->filled) {
    std::memcpy(engine.engine_state, buffer->engine_before_fill, engine.state_size);
    if (buffer->next > 0) engine.fill_uniforms(engine.engine_state, buffer->values, buffer->next);
  }
  engine_fields(*buffer->stream) = engine_fields(engine);
}

}  // namespace qv
