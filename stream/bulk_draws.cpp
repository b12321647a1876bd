// A stream's raw words in bulk: the engine's bulk operations while the record still holds the scalar
// slots they reproduce, one call after another otherwise (a record filled by hand). The uniforms and
// their words are inline in stream/rng_stream.h; the samplers, below this layer, draw theirs through
// the sampler view that install_sampler_view fills.
#include "stream/rng_stream.h"

namespace qv {

void install_sampler_view(RngStream* stream) {
  stream->bulk = bulk_method_for(*stream->method);
  stream->fill_uniforms = stream->bulk.fill_uniform;
  stream->bulk_uniform = stream->bulk.uniform;
  // Every reproducible engine's draws are a function of its state area; the hardware engine has none.
  const bool reproducible = (stream->method->flags & RNGF_REPRODUCIBLE) != 0;
  stream->state_size = reproducible ? sizeof stream->state_area : 0;
}

void draw_words32(RngStream* stream, uint32_t* out, size_t count) {
  const BulkMethod& bulk = stream->bulk;
  const Next32Fn next32 = stream->method->next32;
  if (bulk.fill32 != nullptr && bulk.next32 == next32) {
    bulk.fill32(stream->engine_state, out, count);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    out[i] = next32(stream->engine_state);
}

void draw_words64(RngStream* stream, uint64_t* out, size_t count) {
  const BulkMethod& bulk = stream->bulk;
  const Next64Fn next64 = stream->method->next64;
  if (bulk.fill64 != nullptr && bulk.next64 == next64) {
    bulk.fill64(stream->engine_state, out, count);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    out[i] = next64(stream->engine_state);
}

}  // namespace qv
