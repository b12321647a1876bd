// RngStream: one random-number stream. An embedded engine record and state, the seed and key that
// started it, the samplers' view with their caches, and its distribution operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "distributions/sampler_stream.h"
#include "engines/bulk.h"
#include "engines/rng_method.h"

namespace qv {

class StoreSettings;

// Bits of RngStream::stream_flags.
inline constexpr uint64_t kStreamRequestWide = 0x1;  // method_request is UTF-16 text, else 8-bit
inline constexpr uint64_t kStreamAnnounced = 0x2;
inline constexpr uint64_t kStreamAnnounce = 0x4;
// A seed of 0 is the seed 0, handed to the engine as it is, not a request for an automatic seed. Only
// streams set up for callers outside the module (stream_request.h) carry it.
inline constexpr uint64_t kStreamSeedZero = 0x8;

inline constexpr uint64_t kStreamHeadMagic = 123456789;
inline constexpr uint64_t kStreamTailMagic = 987654321;

inline constexpr size_t kStateAreaBytes = 2512;  // the largest engine state, MT64's 2504 bytes, fits
static_assert(kStateAreaBytes == kSamplerStateBytes);

// The sampler's view (the engine's uniform and state, the array form's target, the caches) comes first,
// so that every distribution operation takes the stream itself.
struct RngStream : SamplerStream {
  uint64_t head_magic;
  char16_t method_label[16];
  uint64_t seed;
  uint64_t key;
  uint64_t key_offset;
  uint64_t stream_flags;
  uint32_t status;
  uint8_t ready;
  RngMethod* method;

  uint64_t tail_magic;
  const void* method_request;  // 8-bit or UTF-16 (kStreamRequestWide); null: the configured default
  double seed_value;           // the seed as the caller gave it; 0 = none
  double key_value;            // the key as the caller gave it; 0 = none
  RngMethod method_record;
  alignas(16) unsigned char state_area[kStateAreaBytes];
  DistributionSlots dist;
  BulkMethod bulk;  // the engine's bulk draws, looked up when the method is resolved
};

// Points the stream at its record and state area, sets it up, installs the distribution operations.
// Returns 0 when the stream is ready, 1 otherwise (also for a null stream).
int32_t stream_init(RngStream* stream);
// Resolves the method, validates seed and key, announces, hands seed and key to the engine and resets
// the sampler caches. Returns the stream's status (0x803fc002 for a null stream).
uint32_t stream_setup(RngStream* stream);
// Method resolution, the first step of set-up: resolves method_request (null: the configured default)
// into the embedded record, takes over its uniform and label and keeps select_method's code as the
// status. Set-up skips this step once the request points at the record's own name.
void stream_resolve_method(RngStream* stream);
// The same; *announcement_shown tells whether the settings it read let the announcement of a named
// method (a note) pass the message threshold.
void stream_resolve_method(RngStream* stream, bool* announcement_shown);
// What one resolution read from the store: whether its info notes and the announcement could pass the
// threshold, and the store record (null when the host keeps none) and change count it read them at.
struct ResolutionSeen {
  bool notes_shown = true;
  bool announcement_shown = true;
  const void* store_record = nullptr;
  uint64_t store_changes = 0;
};
void stream_resolve_method(RngStream* stream, ResolutionSeen* seen);
// Hands the seed, key and key offset in the record's fields to its engine, through the engine's own
// seeding routines, and resets the sampler caches: the last steps of set-up.
void stream_hand_over(RngStream* stream);

// While one lives, the announcement in the set-up of its stream on this thread is known to fall below
// the message threshold (as stream_resolve_method found it) and is passed over without reading the
// settings again.
class QuietAnnouncement {
 public:
  QuietAnnouncement(const RngStream* stream, bool quiet);
  ~QuietAnnouncement();
  QuietAnnouncement(const QuietAnnouncement&) = delete;
  QuietAnnouncement& operator=(const QuietAnnouncement&) = delete;

 private:
  const RngStream* previous_;
};
// The largest key the stream hands to the engine as given: max_key, or for an engine without a
// key-offset slot the 20 bits (64-bit engines) or 10 bits (32-bit ones) that fit above the key offset.
uint64_t usable_key_limit(const RngMethod* method);
// The largest key offset the engine takes as given: its key-offset slot's width, or for an engine that
// packs the offset below the key the bits under the key; 0 for an engine without key or offset.
uint64_t key_offset_limit(const RngMethod* method);
// Takes over, for the method just resolved, the engine's bulk draws into the stream, and the bulk
// uniform and the size of the state that rejection loops watch into the sampler view.
void install_sampler_view(RngStream* stream);

// count next32 or next64 words: exactly what as many calls of the slot give, in order, leaving the
// engine where they leave it. Through the engine's bulk draws while the stream draws through the slots
// they reproduce, else one call after another. (The samplers, which see only the sampler view, draw
// their uniforms through its own draw_uniforms.)
void draw_words32(RngStream* stream, uint32_t* out, size_t count);
void draw_words64(RngStream* stream, uint64_t* out, size_t count);

// count values of the uniform slot, the same way. Inline: a shuffle calls it per batch, and a call of
// a few values costs little more than the test.
inline void draw_uniforms(RngStream* stream, double* out, size_t count) {
  const BulkMethod& bulk = stream->bulk;
  if (bulk.fill_uniform != nullptr && bulk.uniform == stream->uniform) [[likely]] {
    bulk.fill_uniform(stream->engine_state, out, count);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    out[i] = stream->uniform(stream->engine_state);
}

// count values of the uniform slot as their 32-bit words w (each value is w * 2^-32), when the engine
// makes its uniforms that way and the stream draws through that slot; false, having drawn nothing,
// otherwise.
inline bool draw_uniform_words(RngStream* stream, uint32_t* out, size_t count) {
  const BulkMethod& bulk = stream->bulk;
  if (bulk.fill_uniform_words == nullptr || bulk.uniform != stream->uniform) return false;
  bulk.fill_uniform_words(stream->engine_state, out, count);
  return true;
}

// Resolves a method name (8-bit, or UTF-16 when flags has kStreamRequestWide; a negative length means
// NUL-terminated) and fills method; MTHYBRID with 0x8c7fe80b or 0x8c7fe80c when it cannot.
uint32_t select_method(const void* name, int64_t length, RngMethod* method, uint64_t flags);
// The same; with notes_shown false (the caller found the info notes below the threshold) a record kept
// from an earlier registration of the engine is copied without raising its note.
uint32_t select_method(const void* name, int64_t length, RngMethod* method, uint64_t flags, bool notes_shown);
// The same for settings taken from the store: with notes_shown false, a name this thread resolved last,
// with the same host and the store unchanged since, is not transcoded and looked up again.
uint32_t select_method(const void* name, int64_t length, RngMethod* method, uint64_t flags, bool notes_shown,
                       const StoreSettings& store);

}  // namespace qv
