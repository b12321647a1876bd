// A stream's engine state by field, for readers that present it by name (Python's
// `bit_generator.state`), and a stream built back from such fields. A state given from outside is
// checked as restore() checks a saved stream: it must be one the engine's own steps can reach.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qvalea/stream.hpp"

namespace qvalea {

// One field of an engine's state: its name (e.g. "w" and "p" of XOR1024, "mt" and "index" of the
// Mersenne Twisters), the width of its elements and their values in order. A field of one element
// (an index, a counter word) has a single value.
struct StateField {
  std::string name;
  int bits = 64;                 // 32 or 64
  std::vector<uint64_t> values;  // one per element; those of a 32-bit field are below 2^32
};

// The fields of the engine state of a method's engine (its own name or any alias), in the engine's
// order, every value 0: their names, widths and element counts. Empty for the hardware engine.
// Throws qvalea::Error (status::unknown_method) for a name that selects no engine.
std::vector<StateField> state_layout(std::string_view method);

// The stream's engine state, field by field, as state_layout(stream.method_name()) lists them.
std::vector<StateField> state_fields(const Stream& stream);

// A stream of `method` whose engine state is `fields`: every field of the layout given once, by name,
// with its width and number of values, in any order. The engine state must be one the engine itself
// can reach (an index in range, a state that is not a fixed point the engine never leaves, an odd PCG
// increment); anything else throws qvalea::Error (status::state_invalid) with a message naming the
// field. The rest of the stream is that of Stream(method, 1): seed 1, no key, empty sampler caches,
// so restart() goes back to seed 1; seek() counts as on a stream seeded with the key the fields hold.
Stream stream_from_state(std::string_view method, std::span<const StateField> fields);

}  // namespace qvalea
