// A stream's raw words in bulk: the engine's bulk operations while the record still holds the scalar
// slots they reproduce, one call after another otherwise (a record filled by hand). The uniforms and
// their words are inline in stream/rng_stream.h; the samplers, below this layer, draw theirs through
// the sampler view that install_sampler_view fills.
#include "stream/rng_stream.h"

namespace qv {

namespace {

// The bulk table of the scalar slots this thread installed last: the table is a function of the three
// slots alone, and a thread that makes many streams makes them of few engines.
struct LastBulk {
  UniformFn uniform = nullptr;
  Next32Fn next32 = nullptr;
  Next64Fn next64 = nullptr;
  BulkMethod bulk{};
};
thread_local LastBulk last_bulk;

const BulkMethod& bulk_of(const RngMethod& method) {
  LastBulk& last = last_bulk;
  if (last.next64 != method.next64 || last.next32 != method.next32 || last.uniform != method.uniform ||
      method.next64 == nullptr) {
    last.bulk = bulk_method_for(method);
    last.uniform = method.uniform;
    last.next32 = method.next32;
    last.next64 = method.next64;
  }
  return last.bulk;
}

}  // namespace

void install_sampler_view(RngStream* stream) {
  stream->bulk = bulk_of(*stream->method);
  stream->fill_uniforms = stream->bulk.fill_uniform;
  stream->bulk_uniform = stream->bulk.uniform;
  stream->uniform_pair = stream->bulk.uniform_pair;
  // Every reproducible engine's draws are a function of its state area; the hardware engine has none.
  const bool reproducible = (stream->method->flags & RNGF_REPRODUCIBLE) != 0;
  stream->state_size = reproducible ? sizeof stream->state_area : 0;
  // The counter engines (the ones that seek): their state never repeats and their bulk draws run
  // several blocks at once, so the rejection samplers' array forms read buffered uniforms.
  stream->buffer_array_uniforms = (stream->method->flags & (RNGF_SEEK32 | RNGF_SEEK64)) != 0 ? 1 : 0;
}

namespace {

// count words through the engine's bulk fill when its table belongs to the stream's current next
// slot, one next call at a time otherwise.
template <auto Fill, auto BulkNext, auto Next, class Word>
void draw_words(RngStream* stream, Word* out, size_t count) {
  const BulkMethod& bulk = stream->bulk;
  const auto next = stream->method->*Next;
  if (bulk.*Fill != nullptr && bulk.*BulkNext == next) {
    (bulk.*Fill)(stream->engine_state, out, count);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    out[i] = next(stream->engine_state);
}

}  // namespace

void draw_words32(RngStream* stream, uint32_t* out, size_t count) {
  draw_words<&BulkMethod::fill32, &BulkMethod::next32, &RngMethod::next32>(stream, out, count);
}

void draw_words64(RngStream* stream, uint64_t* out, size_t count) {
  draw_words<&BulkMethod::fill64, &BulkMethod::next64, &RngMethod::next64>(stream, out, count);
}

}  // namespace qv
