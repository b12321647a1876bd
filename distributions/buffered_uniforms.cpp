// The buffered source of uniforms of distributions/buffered_uniforms.h.
#include "distributions/buffered_uniforms.h"

#include <cstring>

namespace qv {
namespace {

// Keeps the engine's state, then draws the next fill_size uniforms in bulk into the buffer.
void fill(UniformBuffer* buffer) {
  std::memcpy(buffer->engine_before_fill, buffer->engine_state, buffer->state_size);
  buffer->filled = true;
  const size_t size = buffer->fill_size;
  buffer->fill_uniforms(buffer->engine_state, buffer->values, size);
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

}  // namespace

void begin_buffered_uniforms(SamplerStream* stream, UniformBuffer* buffer) {
  buffer->stream = stream;
  buffer->engine_state = stream->engine_state;
  buffer->uniform = stream->uniform;
  buffer->fill_uniforms = stream->fill_uniforms;
  buffer->bulk_uniform = stream->bulk_uniform;
  buffer->uniform_pair = stream->uniform_pair;
  buffer->state_size = stream->state_size;
  buffer->buffer_array_uniforms = stream->buffer_array_uniforms;
  stream->engine_state = buffer;
  stream->uniform = buffered_uniform;
  stream->bulk_uniform = buffered_uniform;
  stream->fill_uniforms = buffered_fill_uniforms;
  stream->uniform_pair = buffered_uniform_pair;
  stream->state_size = sizeof buffer->handed_out;
  stream->buffer_array_uniforms = 0;  // an array form inside this one reads the same buffer
}

// The engine is never left ahead of what the call consumed: it goes back to its state before the last
// fill and draws again, in bulk, the uniforms of that fill that were handed out (the bulk path gives
// exactly what as many scalar draws give and leaves the same state).
void end_buffered_uniforms(UniformBuffer* buffer) {
  if (buffer->filled) {
    std::memcpy(buffer->engine_state, buffer->engine_before_fill, buffer->state_size);
    if (buffer->next > 0) buffer->fill_uniforms(buffer->engine_state, buffer->values, buffer->next);
  }
  SamplerStream* stream = buffer->stream;
  stream->engine_state = buffer->engine_state;
  stream->uniform = buffer->uniform;
  stream->fill_uniforms = buffer->fill_uniforms;
  stream->bulk_uniform = buffer->bulk_uniform;
  stream->uniform_pair = buffer->uniform_pair;
  stream->state_size = buffer->state_size;
  stream->buffer_array_uniforms = buffer->buffer_array_uniforms;
}

}  // namespace qv
