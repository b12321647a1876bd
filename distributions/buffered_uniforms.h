// Array forms over a buffer of uniforms drawn ahead in bulk. A sampler that rejects draws a varying
// number of uniforms per value, one or two at a time through the engine's scalar slots, so its array
// form cannot use the engine's bulk path directly. On a stream that offers it (counter engines, whose
// bulk path runs several blocks at once), the array form's sampler reads a buffer instead, refilled in
// bulk; at the end the engine is put back where the uniforms actually consumed leave it. The values
// and the state after the call are exactly those of drawing one uniform at a time: the buffer is the
// engine's own sequence, read in order, and nothing beyond what the call consumed stays drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "distributions/sampler_stream.h"

namespace qv {

// Array forms of fewer values draw straight from the engine: the buffer's set-up and the redraw at the
// end would cost more than they save.
inline constexpr int64_t kBufferedValuesFrom = 32;

// The uniforms a buffer holds at most, and at its first fill (each refill doubles it up to the most,
// so a short array form draws few uniforms ahead).
inline constexpr size_t kBufferedUniforms = 1024;
inline constexpr size_t kFirstBufferedUniforms = 64;

// The engine fields of a sampler view, which a buffer replaces while it runs.
struct EngineView {
  void* engine_state;
  double (*uniform)(void*);
  void (*fill_uniforms)(void*, double*, size_t);
  double (*bulk_uniform)(void*);
  double (*uniform_pair)(void*, double*);
  size_t state_size;
  uint8_t buffer_array_uniforms;
};

// The sampler view's source while a buffered array form runs: it stands in for the engine (the view's
// engine_state points at it) and holds what it replaced.
struct UniformBuffer {
  // Uniforms handed out so far: the first bytes of the source and the only ones a rejection loop
  // watches (state_size), so a loop's state never repeats, as a counter engine's does not.
  uint64_t handed_out = 0;
  SamplerStream* stream;
  EngineView engine;                          // the view's engine fields, given back at the end
  size_t next = 0;                            // values[next] is the next uniform the sampler gets
  size_t end = 0;                             // values[0 .. end) came from the last fill
  size_t fill_size = kFirstBufferedUniforms;  // the size of the next fill
  bool filled = false;                        // engine_before_fill holds the state before the last fill
  alignas(16) unsigned char engine_before_fill[kSamplerStateBytes];
  double values[kBufferedUniforms];
};

// The view's uniform and pair slots while a buffer is in place.
double buffered_uniform(void* source);
double buffered_uniform_pair(void* source, double* second);

// The samplers' draws, inline where the stream reads a buffer: the next uniform, or the next two.
inline bool reads_buffer(const SamplerStream* stream) {
  return stream->uniform == buffered_uniform;
}
[[gnu::always_inline]] inline double next_buffered_uniform(SamplerStream* stream) {
  auto* buffer = static_cast<UniformBuffer*>(stream->engine_state);
  if (buffer->next == buffer->end) [[unlikely]]
    return buffered_uniform(buffer);
  ++buffer->handed_out;
  return buffer->values[buffer->next++];
}
[[gnu::always_inline]] inline double next_buffered_pair(SamplerStream* stream, double* second) {
  auto* buffer = static_cast<UniformBuffer*>(stream->engine_state);
  if (buffer->end - buffer->next < 2) [[unlikely]]
    return buffered_uniform_pair(buffer, second);
  buffer->handed_out += 2;
  const double first = buffer->values[buffer->next];
  *second = buffer->values[buffer->next + 1];
  buffer->next += 2;
  return first;
}

// Points the stream's view at buffer (a source that draws from the stream's engine in bulk), and back
// with the engine where the uniforms handed out leave it.
void begin_buffered_uniforms(SamplerStream* stream, UniformBuffer* buffer);
void end_buffered_uniforms(UniformBuffer* buffer);

// Whether an array form of values values should read its uniforms from a buffer: the stream offers it,
// draws through the slot its bulk path reproduces, and its state can be kept and put back.
inline bool buffers_uniforms(const SamplerStream* stream, int64_t values) {
  return stream->buffer_array_uniforms != 0 && values >= kBufferedValuesFrom &&
         stream->fill_uniforms != nullptr && stream->bulk_uniform == stream->uniform &&
         stream->state_size != 0 && stream->state_size <= kSamplerStateBytes &&
         stream->engine_state != nullptr;
}

template <class Body>
[[gnu::noinline]] void run_over_buffer(SamplerStream* stream, Body body) {
  UniformBuffer buffer;
  begin_buffered_uniforms(stream, &buffer);
  body();
  end_buffered_uniforms(&buffer);
}

// Runs body, an array form's loop of values values, over a buffer where that pays, else as it is.
template <class Body>
[[gnu::always_inline]] inline void with_buffered_uniforms(SamplerStream* stream, int64_t values, Body body) {
  if (buffers_uniforms(stream, values)) return run_over_buffer(stream, body);
  body();
}

}  // namespace qv
