// Jumps of the Mersenne Twister engines by the jump polynomial: the state moves on by J words as
// T^J, and T^J = r(T) for r(x) = x^J mod phi(x), phi the characteristic polynomial of the recurrence
// (degree 19937), so the jumped state is the sum of the states T^i(S) for the coefficients r_i set.
// phi comes from the Berlekamp-Massey algorithm over one bit of the word sequence.
//
// The state is handled as a window of the recurrence, words x_n .. x_{n+W-1} with x_n the next one to
// temper. One step drops x_n; only its top bit enters x_{n+W}, so the low bits of the first word lie
// outside the 19937 dimensions the polynomial speaks of. The jump therefore takes one step first and
// applies x^(J-1) mod phi to the window after it, where every state lies in those dimensions.
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "qvalea/bitgen.hpp"
#include "qvalea/engines.hpp"
#include "qvalea/engines/mersenne.hpp"
#include "qvalea/state.hpp"
#include "stream/rng_stream.h"
#include "stream_access.h"

namespace qvalea {
namespace {

constexpr int kDegree = 19937;

// A polynomial over GF(2): bit i of the words is the coefficient of x^i.
using Poly = std::vector<uint64_t>;

bool bit(const Poly& p, size_t i) {
  return i / 64 < p.size() && ((p[i / 64] >> (i % 64)) & 1) != 0;
}
void flip(Poly& p, size_t i) {
  if (i / 64 >= p.size()) p.resize(i / 64 + 1, 0);
  p[i / 64] ^= uint64_t{1} << (i % 64);
}

// 64 bits of p from bit `from` on.
uint64_t bits_at(const Poly& p, size_t from) {
  const size_t word = from / 64, shift = from % 64;
  const uint64_t low = word < p.size() ? p[word] >> shift : 0;
  const uint64_t high = shift != 0 && word + 1 < p.size() ? p[word + 1] << (64 - shift) : 0;
  return low | high;
}

// p ^= q * x^shift.
void add_shifted(Poly& p, const Poly& q, size_t shift) {
  const size_t words = shift / 64, bits = shift % 64;
  if (p.size() < q.size() + words + 1) p.resize(q.size() + words + 1, 0);
  for (size_t i = 0; i < q.size(); ++i) {
    p[i + words] ^= q[i] << bits;
    if (bits != 0) p[i + words + 1] ^= q[i] >> (64 - bits);
  }
}

// The recurrence of the 32-bit (624 words) and 64-bit (312 words) Mersenne Twisters: their engine
// types' (qvalea/engines/mersenne.hpp), with the state record and the step.
template <class Word>
using Engine = std::conditional_t<sizeof(Word) == 4, qvalea::engines::mt32, qvalea::engines::mt64>;
template <class Word>
struct Recurrence {
  static constexpr int kWords = Engine<Word>::words;
  static constexpr int kMiddle = Engine<Word>::recurrence::shift;
  static Word twist(Word current, Word next, Word middle) {
    return Engine<Word>::twist(current, next, middle);
  }
};
template <class Word>
using MtState = typename Engine<Word>::state_type;

// A window of the recurrence in a ring: word j of the window is ring[(start + j) % W].
template <class Word>
struct Window {
  using R = Recurrence<Word>;
  Word ring[R::kWords];
  int start = 0;

  Word at(int j) const { return ring[(start + j) % R::kWords]; }
  // One step: x_{n+W} from x_n, x_{n+1}, x_{n+M} takes the place of x_n.
  void step() {
    ring[start] = R::twist(at(0), at(1), at(R::kMiddle));
    start = (start + 1) % R::kWords;
  }
  void add(const Window& other) {
    for (int j = 0; j < R::kWords; ++j)
      ring[(start + j) % R::kWords] ^= other.at(j);
  }
};

// The window whose first word the engine tempers next: the words from the index on, then those the
// next regeneration makes from the block (the engine's own rule, in order).
template <class Word>
Window<Word> window_of(const MtState<Word>& state) {
  using R = Recurrence<Word>;
  Word words[2 * R::kWords];
  std::memcpy(words, state.mt, sizeof state.mt);
  for (int j = 0; j < R::kWords; ++j)
    words[R::kWords + j] = R::twist(words[j], words[j + 1], words[j + R::kMiddle]);
  Window<Word> window;
  const int index = state.index < R::kWords ? state.index : R::kWords;
  std::memcpy(window.ring, words + index, sizeof window.ring);
  return window;
}

// phi by Berlekamp-Massey over the top bits of the words from a state within the 19937 dimensions.
template <class Word>
Poly characteristic_polynomial() {
  using R = Recurrence<Word>;
  Window<Word> window;
  for (int j = 0; j < R::kWords; ++j)
    window.ring[j] = static_cast<Word>(0x9e3779b97f4a7c15u * (j + 1));
  window.step();
  const size_t count = 2 * kDegree + 64;
  Poly reversed((count + 63) / 64, 0);  // bit count - 1 - n is the top bit of word n
  for (size_t n = 0; n < count; ++n) {
    if ((window.at(0) >> (8 * sizeof(Word) - 1)) != 0) flip(reversed, count - 1 - n);
    window.step();
  }
  Poly c{1}, b{1};
  size_t length = 0, gap = 1;
  for (size_t n = 0; n < count; ++n) {
    // The discrepancy: bits 0 .. length of c against the sequence n, n - 1, ..., n - length.
    uint64_t sum = 0;
    const size_t from = count - 1 - n;
    for (size_t w = 0; w * 64 <= length; ++w)
      sum ^= (w < c.size() ? c[w] : 0) & bits_at(reversed, from + 64 * w);
    if (__builtin_parityll(sum) == 0) {
      ++gap;
    } else if (2 * length <= n) {
      const Poly held = c;
      add_shifted(c, b, gap);
      length = n + 1 - length;
      b = held;
      gap = 1;
    } else {
      add_shifted(c, b, gap);
      ++gap;
    }
  }
  if (length != kDegree)
    throw Error(status::state_invalid, "the Mersenne Twister recurrence gave no polynomial of degree 19937");
  // c is the connection polynomial (reversed phi); phi(x) = x^length c(1/x).
  Poly phi;
  for (size_t i = 0; i <= length; ++i)
    if (bit(c, i)) flip(phi, length - i);
  return phi;
}

// p mod phi, for phi of degree kDegree.
void reduce(Poly& p, const Poly& phi) {
  for (size_t i = p.size() * 64; i-- > kDegree;)
    if (bit(p, i)) add_shifted(p, phi, i - kDegree);
  p.resize((kDegree + 63) / 64);
}

Poly square(const Poly& p, const Poly& phi) {
  Poly result(2 * p.size() + 1, 0);
  for (size_t i = 0; i < p.size() * 64; ++i)
    if (bit(p, i)) result[(2 * i) / 64] |= uint64_t{1} << ((2 * i) % 64);
  reduce(result, phi);
  return result;
}

Poly times_x(const Poly& p, const Poly& phi) {
  Poly shifted(p.size() + 1, 0);
  add_shifted(shifted, p, 1);
  reduce(shifted, phi);
  return shifted;
}

// x^(2^k - 1) mod phi: k times squaring, then one more x.
Poly jump_polynomial(int log2_distance, const Poly& phi) {
  Poly r{1};
  for (int i = 0; i < log2_distance; ++i)
    r = times_x(square(r, phi), phi);
  return r;
}

template <class Word>
const Poly& cached_jump_polynomial(int log2_distance) {
  static std::mutex mutex;
  static std::map<int, Poly> cache;
  static const Poly phi = characteristic_polynomial<Word>();
  std::lock_guard<std::mutex> lock(mutex);
  auto found = cache.find(log2_distance);
  if (found == cache.end()) found = cache.emplace(log2_distance, jump_polynomial(log2_distance, phi)).first;
  return found->second;
}

// The window moved on by J words, for r = x^(J-1) mod phi: one step, then r(T) of the window after it.
template <class Word>
void jump_window(Window<Word>& window, const Poly& r) {
  window.step();
  const Window<Word> first = window;
  Window<Word> sum{};
  for (size_t i = r.size() * 64; i-- > 0;) {
    sum.step();
    if (bit(r, i)) sum.add(first);
  }
  window = sum;
}

template <class Word>
void jump_state(void* engine_state, uint64_t jumps, int log2_distance) {
  using R = Recurrence<Word>;
  auto* state = static_cast<MtState<Word>*>(engine_state);
  const Poly& r = cached_jump_polynomial<Word>(log2_distance);
  Window<Word> window = window_of<Word>(*state);
  for (uint64_t n = 0; n < jumps; ++n)
    jump_window(window, r);
  for (int j = 0; j < R::kWords; ++j)
    state->mt[j] = window.at(j);
  state->index = 0;
}

// x^e mod phi, by squaring and multiplying from the top bit of e.
Poly power_of_x(uint64_t e, const Poly& phi) {
  Poly r{1};
  for (int b = 63 - __builtin_clzll(e | 1); b >= 0; --b) {
    r = square(r, phi);
    if (((e >> b) & 1) != 0) r = times_x(r, phi);
  }
  return r;
}

// Below this many words a block is reached sooner by stepping than through a polynomial.
constexpr uint64_t kStepBelow = 4 * kDegree;

// The state that `words` draws leave, as the engine lays it out: the block of the recurrence that the
// last of them came from, and the index after it. The block is the block of the state moved on by whole
// regenerations, reached by the jump polynomial of that many words.
template <class Word>
void advance_state(void* engine_state, uint64_t words) {
  using R = Recurrence<Word>;
  constexpr uint64_t kWords = R::kWords;
  auto* state = static_cast<MtState<Word>*>(engine_state);
  if (words == 0) return;
  const uint64_t index = state->index < R::kWords ? static_cast<uint64_t>(state->index) : kWords;
  const uint64_t target = index + words;  // words < 2^63: no overflow
  const uint64_t blocks = (target - 1) / kWords;
  const uint64_t landing = target - blocks * kWords;  // 1 .. kWords
  if (blocks > 0) {
    Window<Word> window;
    std::memcpy(window.ring, state->mt, sizeof window.ring);
    const uint64_t distance = blocks * kWords;
    if (distance < kStepBelow) {
      for (uint64_t n = 0; n < distance; ++n)
        window.step();
    } else {
      static const Poly phi = characteristic_polynomial<Word>();
      jump_window(window, power_of_x(distance - 1, phi));
    }
    for (int j = 0; j < R::kWords; ++j)
      state->mt[j] = window.at(j);
  }
  state->index = static_cast<int32_t>(landing);
}

// 32 or 64 for an engine whose state is a Mersenne Twister's (624 or 312 words and an index), else 0.
int mersenne_width(const std::string& method) {
  const std::vector<StateField> fields = state_layout(method);
  if (fields.size() != 2 || fields[0].name != "mt" || fields[1].name != "index") return 0;
  if (fields[0].bits == 32 && fields[0].values.size() == 624) return 32;
  if (fields[0].bits == 64 && fields[0].values.size() == 312) return 64;
  return 0;
}

}  // namespace

bool mersenne_jump(Stream& stream, uint64_t jumps, int log2_distance) {
  const int width = mersenne_width(stream.method_name());
  if (width == 0 || log2_distance < 0) return false;
  void* state = StreamAccess::record(stream)->engine_state;
  if (width == 32) {
    jump_state<uint32_t>(state, jumps, log2_distance);
  } else {
    jump_state<uint64_t>(state, jumps, log2_distance);
  }
  return true;
}

}  // namespace qvalea

namespace qvalea {

bool mersenne_advance(Stream& stream, uint64_t words) {
  const int width = mersenne_width(stream.method_name());
  if (width == 0 || words > static_cast<uint64_t>(INT64_MAX)) return false;
  void* state = StreamAccess::record(stream)->engine_state;
  if (width == 32) {
    advance_state<uint32_t>(state, words);
  } else {
    advance_state<uint64_t>(state, words);
  }
  return true;
}

}  // namespace qvalea

namespace qvalea::detail {

void mersenne_advance_state(void* state, int native_bits, uint64_t words) {
  if (native_bits == 32) {
    advance_state<uint32_t>(state, words);
  } else {
    advance_state<uint64_t>(state, words);
  }
}

}  // namespace qvalea::detail
