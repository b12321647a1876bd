// How qvrand writes numbers.
#include "cli/value_output.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qvcli {
namespace {

// Handed out by reference so that TextDigits can set it and put it back. Every caller in the
// process sees the same count.
int& current_digits() {
  static int digits = kAllDigits;
  return digits;
}

// Needs one writable byte at end for the newline, which is why the callers' buffers keep a byte
// beyond the longest number.
bool write_line(std::FILE* out, char* text, char* end) {
  *end++ = '\n';
  const size_t length = static_cast<size_t>(end - text);
  return write_bytes(out, text, length);
}

}  // namespace

bool write_bytes(std::FILE* out, const void* bytes, size_t size) {
  // A run writes its output from one thread: the stream's lock, taken by every fwrite, would cost as
  // much as formatting the value.
#if defined(_MSC_VER)
  return _fwrite_nolock(bytes, 1, size, out) == size;
#elif defined(__GLIBC__)
  return fwrite_unlocked(bytes, 1, size, out) == size;
#else
  return std::fwrite(bytes, 1, size, out) == size;
#endif
}

int text_digits() {
  return current_digits();
}

// The initializer saves the old count before the body overwrites it, so nested scopes restore in
// reverse order.
TextDigits::TextDigits(int digits) : previous_(current_digits()) {
  current_digits() = digits;
}

TextDigits::~TextDigits() {
  current_digits() = previous_;
}

// Writes no terminator; text must have room for kDoubleTextSize characters. NaN is handled first
// because to_chars may give it a sign. For example, 0.1 gives "0.10000000000000001" with 17 digits
// and "0.1" with 3.
size_t format_double(double value, int digits, char* text) {
  if (std::isnan(value)) {
    std::memcpy(text, "nan", 3);
    return 3;
  }
  // std::to_chars in the general format with a precision writes what printf's %.Ng writes.
  const auto result = std::to_chars(text, text + kDoubleTextSize, value, std::chars_format::general, digits);
  return static_cast<size_t>(result.ptr - text);
}

std::string double_text(double value, int digits) {
  char text[kDoubleTextSize];
  return std::string(text, format_double(value, digits, text));
}

bool write_double_line(std::FILE* out, double value) {
  char text[kDoubleTextSize + 1];
  return write_line(out, text, text + format_double(value, current_digits(), text));
}

bool write_signed_line(std::FILE* out, int64_t value) {
  // The longest 64-bit values, signed or unsigned, take 20 characters, so 24 leaves room for the
  // newline.
  char text[24];
  return write_line(out, text, std::to_chars(text, text + sizeof text - 1, value).ptr);
}

bool write_unsigned_line(std::FILE* out, uint64_t value) {
  char text[24];
  return write_line(out, text, std::to_chars(text, text + sizeof text - 1, value).ptr);
}

// The digit count is fixed here, so a later TextDigits scope does not change this block's lines.
// The 33 bytes beyond kBlockBytes hold the longest line that can start at a used_ of exactly
// kBlockBytes.
BlockOutput::BlockOutput(std::FILE* out)
    : out_(out), digits_(text_digits()), block_(kBlockBytes + kDoubleTextSize + 1, '\0') {}

void BlockOutput::text_line(double value) {
  used_ += format_double(value, digits_, block_.data() + used_);
  block_[used_++] = '\n';
  make_room();
}

void BlockOutput::text_line(uint64_t value) {
  // The end pointer's distance from the block's start is already the new total, so it is assigned,
  // not added.
  used_ = static_cast<size_t>(std::to_chars(block_.data() + used_, block_.data() + block_.size(), value).ptr -
                              block_.data());
  block_[used_++] = '\n';
  make_room();
}

void BlockOutput::text_line(int64_t value) {
  used_ = static_cast<size_t>(std::to_chars(block_.data() + used_, block_.data() + block_.size(), value).ptr -
                              block_.data());
  block_[used_++] = '\n';
  make_room();
}

void BlockOutput::little_endian(double value) {
  // Stops the build on a big-endian machine; the int64_t overload relies on it too.
  static_assert(std::endian::native == std::endian::little, "values are written as they lie in memory");
  std::memcpy(block_.data() + used_, &value, sizeof value);
  used_ += sizeof value;
  make_room();
}

void BlockOutput::little_endian(int64_t value) {
  std::memcpy(block_.data() + used_, &value, sizeof value);
  used_ += sizeof value;
  make_room();
}

bool BlockOutput::flush() {
  if (!failed_ && used_ > 0 && !write_bytes(out_, block_.data(), used_)) failed_ = true;
  // Reset even after a failure: the bytes are dropped, but later appends still stay inside the
  // block.
  used_ = 0;
  return !failed_;
}

}  // namespace qvcli
