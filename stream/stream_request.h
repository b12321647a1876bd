// A stream asked for by name, with a typed seed and key, a key offset, strict or lenient: the one request
// through which the module's routines (lenient, no seed: the host's rules) and the callers outside the
// module (the C++ library, and through it qvrand and Python) set streams up. This is where the method and
// seed policy lives.
//
// - No seed asks for an automatic seed, or for kDefaultSeed where the caller asks for a default seed (the
//   C++ library's streams: the same stream every time, as <random>'s engines). A given seed is used as it is
//   when it is a whole number from 0 to the method's max_seed, 0 included (the seed 0, not an automatic one);
//   a key when it is a whole number from 0 to the largest key the stream applies as given; a key offset up to
//   the engine's field (any offset on an engine without one, where it changes nothing).
// - Strict (the default): anything else is refused and the stream is not set up. So is the seed 0 on an
//   engine that it leaves in a state the engine never leaves, and a seed whose first draw takes the engine
//   onto such a state.
// - Lenient: the host's behaviour, with its warnings: a seed it cannot take is mapped or replaced by an
//   automatic one, a key or key offset beyond its limit is reported and ignored.
#pragma once

#include <cstdint>
#include <string_view>

#include "stream/rng_stream.h"

namespace qv {

// A seed or key as the caller gave it: none, an integer (its two's-complement bits) or a double.
struct RequestValue {
  enum Kind : uint8_t { kAbsent, kInteger, kReal };
  Kind kind = kAbsent;
  bool negative = false;  // kInteger: the bits are those of a negative number
  uint64_t bits = 0;      // kInteger
  double real = 0;        // kReal
};

// The seed of a request without one that asks for a default seed, on every method that takes a seed
// (std::mt19937's default, within every method's range and not 0).
inline constexpr uint64_t kDefaultSeed = 5489;

struct StreamRequest {
  const char* method = nullptr;  // 8-bit name as users write it; null or empty: the configured default
  RequestValue seed;
  RequestValue key;
  uint64_t key_offset = 0;
  bool lenient = false;
  bool default_seed = false;  // no seed: kDefaultSeed on a method that takes one, not an automatic seed
};

// What a strict request refused. Nothing refused: the stream is set up (its status may still carry a
// problem that set-up reported, such as an unknown method, which a strict caller refuses in turn).
// kSeedStuck: a seed whose first draw takes the engine onto a state it never leaves (RANUNI seeded with a
// multiple of 2^31 - 1 gives 0 for ever).
enum class Refusal : uint8_t { kNone, kSeed, kSeedZero, kSeedStuck, kSeedNotTaken, kKey, kKeyOffset };

struct StreamOutcome {
  const RngMethod* method = nullptr;  // the resolved method (the stream's record)
  uint64_t seed = 0;                  // the seed taken (0 for a refusal)
  uint32_t status = 0;                // the stream's status, or the refusal's code
  Refusal refusal = Refusal::kNone;
  uint64_t limit = 0;          // the bound a refused value broke: max_seed, key or key-offset limit
  uint32_t method_status = 0;  // select_method's code, which a restart keeps as the first problem
};

// The first step of every stream set up from outside the module, and of a probe of what a name selects:
// points the zero-filled record at its own method record and state area and resolves `method` (8-bit,
// as users write it; null or empty: the configured default). Returns select_method's code, which is
// also the stream's status.
uint32_t stream_open_method(RngStream* stream, const char* method);

// Sets up the zero-filled stream (method resolved, seed, key and key offset placed, stream_init run)
// or, for a strict refusal, leaves it resolved but not set up.
StreamOutcome stream_open(RngStream* stream, const StreamRequest& request);

// stream_open's result for a strict request of a whole seed (not 0) and key within the method's
// limits, from the image this thread kept of the last such stream set up for the same name: true, with
// the stream set up in *stream (a record zero in its state area) and *outcome, when the image holds for
// the host and its store as they stand (set-up of the request shows nothing then). False, with the
// stream to be set up by stream_open, otherwise. method need not be NUL-terminated.
bool stream_open_prepared(RngStream* stream, std::string_view method, const StreamRequest& request,
                          StreamOutcome* outcome);
// Forgets this thread's image (for tests: the next stream takes the whole path).
void drop_prepared_image();

}  // namespace qv

namespace qv {

// Whether a stream record read back from outside (a saved stream) is one that stream_open leaves for a
// request in the saved mode, so that set-up run again (restart) starts it as it was made. Null when it
// is, with *replayed holding the record set up again as restart() sets it up (its engine state the
// stream's first state); otherwise why not, naming the field. The checks are those of stream_open: a
// strict stream keeps no given values, its seed, key and key offset lie within the method's limits and
// its status is 0; in both modes the seed is never one that set-up replaces by an automatic seed, the
// seed 0 is never one that leaves the engine stuck, and set-up run again gives the record's seed, key,
// flags and status. The stream's own record stays as it is.
const char* replay_saved_setup(const RngStream& record, bool lenient, uint32_t method_status,
                               RngStream* replayed);
// Copies the record into *copy and sets the copy up again as restart() does (method_status is kept as
// its first problem when set-up reports none): the copy's engine state is the stream's first state.
void set_up_copy(const RngStream& record, uint32_t method_status, RngStream* copy);

}  // namespace qv
