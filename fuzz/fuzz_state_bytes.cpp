// Saved streams and engine states from outside: arbitrary bytes given to restore(), real saves of every
// engine (keyed and offset at any width) with bytes overwritten and the checksum made good again (as anyone
// can), and engine fields changed by name. Whatever is accepted must draw, seek, convert, sample, save and
// restore again, each call ending (the fuzzer's time-out catches a hang), with uniforms inside (0, 1),
// and restart alike from two restores of one save.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_streams.h"
#include "qvalea/state.hpp"
#include "qvalea/stream.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The checksum that closes saved bytes, recomputed after a change.
void reseal(std::vector<std::byte>& bytes) {
  if (bytes.size() < 8) return;
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i + 8 < bytes.size(); ++i)
    hash = (hash ^ static_cast<uint64_t>(bytes[i])) * 0x100000001b3ULL;
  for (size_t i = 0; i < 8; ++i)
    bytes[bytes.size() - 8 + i] = static_cast<std::byte>(hash >> (8 * i));
}

// A stream of any engine, often with a key and a key offset of any width (64-bit offsets on 32-bit
// engines included): set-up either takes them or refuses them with an error.
qvalea::Stream keyed_stream(const std::string& method, uint64_t seed, qvfuzz::FuzzInput& input) {
  qvalea::StreamOptions options{method, qvalea::Number(seed), std::nullopt, 0, false};
  const uint8_t keying = input.byte();
  if ((keying & 1) != 0) options.key = qvalea::Number(input.value<uint64_t>());
  if ((keying & 2) != 0) options.key_offset = input.value<uint64_t>();
  options.lenient = (keying & 4) != 0;
  try {
    return qvalea::Stream(options);
  } catch (const qvalea::Error&) {
    return qvalea::Stream(method, qvalea::Number(seed));
  }
}

qvalea::Stream engine_stream(qvfuzz::FuzzInput& input) {
  const std::string& method = qvfuzz::seeded_engines()[input.byte() % qvfuzz::seeded_engines().size()];
  qvalea::Stream stream = keyed_stream(method, 1 + input.byte(), input);
  const int draws = input.byte();
  for (int i = 0; i < draws; ++i)
    stream.next64();
  if (input.flag()) {
    // A stream that cannot move (SUBKEY without a key) gives no normal deviate: a strict one says so.
    try {
      stream.normal();
    } catch (const qvalea::Error& error) {
      require(error.code() == qvalea::status::stream_repeats);
    }
  }
  return stream;
}

// A real save with runs of bytes overwritten at chosen places, usually resealed.
std::vector<std::byte> patched_save(qvfuzz::FuzzInput& input) {
  std::vector<std::byte> bytes = engine_stream(input).save();
  const bool keep_checksum = input.byte() == 0;
  const int patches = 1 + input.byte() % 4;
  for (int p = 0; p < patches && !input.empty(); ++p) {
    const size_t at = input.value<uint16_t>() % bytes.size();
    const size_t length = 1 + input.byte() % 16;
    for (size_t i = 0; i < length && at + i < bytes.size(); ++i)
      bytes[at + i] = static_cast<std::byte>(input.byte());
  }
  if (!keep_checksum) reseal(bytes);
  return bytes;
}

// The fields of a real stream with chosen elements replaced.
qvalea::Stream stream_from_changed_fields(qvfuzz::FuzzInput& input) {
  const qvalea::Stream original = engine_stream(input);
  std::vector<qvalea::StateField> fields = qvalea::state_fields(original);
  while (!input.empty()) {
    qvalea::StateField& field = fields[input.byte() % fields.size()];
    const size_t element = input.value<uint16_t>() % field.values.size();
    field.values[element] = field.bits == 32 ? input.value<uint32_t>() : input.value<uint64_t>();
  }
  return qvalea::stream_from_state(original.method_name(), fields);
}

// Everything a user does with a stream, on one that was accepted.
void exercise(qvalea::Stream& stream) {
  for (int i = 0; i < 64; ++i) {
    const double u = stream.uniform();
    require(u > 0.0 && u < 1.0);
  }
  stream.next32();
  stream.next64();
  std::vector<uint64_t> words(300);
  stream.generate(std::span<uint64_t>(words));
  std::vector<double> uniforms(40);
  stream.fill_uniform(uniforms);
  for (const char* slot : {"u32_redraw", "u53_redraw", "u64_redraw", "uniform_full", "u64_co", "u32_cc"}) {
    const std::optional<double> value = stream.draw(slot);
    require(!value || (*value >= 0 && *value <= 1));
  }
  // Samplers whose set-ups a saved stream caches, without rejection loops: on a stream that keeps moving
  // without an acceptable draw (SUBKEY under most keys) a rejection loop spends its whole budget of 2^24
  // rounds, which the distribution target and the degenerate-stream tests cover.
  stream.exponential();
  stream.poisson(30);
  stream.poisson(3.5);
  stream.binomial(10, 0.3);
  stream.table(std::vector<double>{0.25, 0.75});
  stream.discard(5);
  const std::vector<std::byte> saved = stream.save();
  const qvalea::Stream again = qvalea::Stream::restore(saved);
  require(again == stream);
  // Two restores of one save restart alike: no accepted save restarts to an automatic seed.
  qvalea::Stream first = qvalea::Stream::restore(saved);
  qvalea::Stream second = qvalea::Stream::restore(saved);
  first.restart();
  second.restart();
  const std::vector<std::string>& reproducible = qvfuzz::seeded_engines();
  const bool hardware =
      std::find(reproducible.begin(), reproducible.end(), stream.method_name()) == reproducible.end();
  require(first == second && (hardware || first.next64() == second.next64()));
  if (stream.seek(7)) stream.next64();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {  // lenient set-ups report what they replaced; nobody reads it here
    qvalea::set_message_handler([](const qvalea::Message&) {});
    return true;
  }();
  (void)quiet;
  qvfuzz::FuzzInput input(data, size);
  try {
    switch (input.byte() % 3) {
      case 0: {
        const std::string raw = input.rest();
        std::vector<std::byte> bytes(raw.size());
        for (size_t i = 0; i < raw.size(); ++i)
          bytes[i] = static_cast<std::byte>(raw[i]);
        qvalea::Stream stream = qvalea::Stream::restore(bytes);
        exercise(stream);
        break;
      }
      case 1: {
        qvalea::Stream stream = qvalea::Stream::restore(patched_save(input));
        exercise(stream);
        break;
      }
      default: {
        qvalea::Stream stream = stream_from_changed_fields(input);
        exercise(stream);
        break;
      }
    }
  } catch (const qvalea::Error& error) {
    // Refused bytes or fields, or a sampler on a strict stream that gave up (a stuck engine: SUBKEY
    // without a key repeats itself).
    if (error.code() != qvalea::status::state_invalid && error.code() != qvalea::status::stream_repeats) {
      std::fprintf(stderr, "fuzz_state_bytes: status 0x%x: %s\n", static_cast<unsigned>(error.code()),
                   error.what());
      std::abort();
    }
  }
  return 0;
}
