// The outputs that stay the same in every release (docs/compatibility.md): every reproducible
// engine's words and its uniform conversion, pinned as digests (in each engine's known answers file,
// tests/engines/known_answers/<ENGINE>.txt). A change to any of them fails here
// first, whatever other test was updated with it; such a change is a new stream and needs a new
// method name, never an edit of these digests.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iomanip>
#include <map>
#include <string>

#include "qvalea/stream.hpp"
#include "support/known_answers.h"

namespace {

constexpr uint64_t kSeed = 20270103;
constexpr uint64_t kKey = 5;
constexpr int kWords = 4096;

// FNV-1a over 64-bit values, byte by byte from the lowest.
struct Digest {
  uint64_t value = 0xcbf29ce484222325u;
  void add(uint64_t word) {
    for (int b = 0; b < 8; ++b) {
      value ^= (word >> (8 * b)) & 0xffu;
      value *= 0x100000001b3u;
    }
  }
};

struct Pinned {
  uint64_t words;     // kWords of next64 from (seed, key when the method takes one)
  uint64_t uniforms;  // then kWords of uniform(), as bits
};

// The digest of each engine's first words and uniforms, from the given seed and key.
Pinned digest_of(const qvalea::MethodInfo& method) {
  qvalea::Stream stream(method.engine, qvalea::Number(kSeed),
                        method.max_key > 0 ? std::optional<qvalea::Number>(kKey) : std::nullopt);
  Digest words;
  Digest uniforms;
  for (int i = 0; i < kWords; ++i)
    words.add(stream.next64());
  for (int i = 0; i < kWords; ++i)
    uniforms.add(std::bit_cast<uint64_t>(stream.uniform()));
  return {words.value, uniforms.value};
}

// The pinned digests, from each engine's known answers file (a line "pinned 0x<words> 0x<uniforms>").
std::map<std::string, Pinned> pinned_digests() {
  std::map<std::string, Pinned> pinned;
  for (const qvtest::KnownAnswerFile& file : qvtest::kKnownAnswerFiles) {
    if (file.engine == nullptr) continue;
    for (const std::string& line : qvtest::known_answer_lines(file.engine, "pinned")) {
      const size_t space = line.find(' ');
      pinned[file.engine] = {std::stoull(line.substr(0, space), nullptr, 16),
                             std::stoull(line.substr(space + 1), nullptr, 16)};
    }
  }
  return pinned;
}

TEST(FixedOutputs, EveryReproducibleEngineGivesItsPinnedWordsAndUniforms) {
  const std::map<std::string, Pinned> kPinned = pinned_digests();
  int checked = 0;
  for (const qvalea::MethodInfo& method : qvalea::methods()) {
    if (method.name != method.engine || method.needs_hardware) continue;
    SCOPED_TRACE(method.engine);
    const auto pinned = kPinned.find(method.engine);
    const Pinned now = digest_of(method);
    if (pinned == kPinned.end()) {
      ADD_FAILURE() << "no pinned digest; the engine's known answers file takes: pinned 0x" << std::hex
                    << std::setw(16) << std::setfill('0') << now.words << " 0x" << std::setw(16)
                    << now.uniforms;
      continue;
    }
    EXPECT_EQ(now.words, pinned->second.words);
    EXPECT_EQ(now.uniforms, pinned->second.uniforms);
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(kPinned.size())) << "a pinned engine has left the table";
}

}  // namespace
