// How qvrand writes numbers: doubles as text through std::to_chars (the characters of printf's "%.17g",
// or of "%.Ng" for fewer significant digits), integers through std::to_chars, and the binary formats
// as little-endian bytes, each appended to the output stream's buffer without a format string.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qvcli {

// The significant digits of doubles written as text during a run: 17 (every double reads back as
// itself) unless a command sets fewer for its run with a TextDigits scope.
inline constexpr int kAllDigits = 17;
int text_digits();

class TextDigits {
 public:
  explicit TextDigits(int digits);
  ~TextDigits();
  TextDigits(const TextDigits&) = delete;
  TextDigits& operator=(const TextDigits&) = delete;

 private:
  int previous_;
};

// The longest text format_double writes: a sign, 17 digits, a point, "e-308".
inline constexpr size_t kDoubleTextSize = 32;

// printf("%.<digits>g", value) for digits 1 to 17, any NaN as "nan"; returns the length written.
size_t format_double(double value, int digits, char* text);
std::string double_text(double value, int digits = kAllDigits);

// Appends the bytes to out's buffer (without taking its lock: a run writes from one thread); false
// when the write failed.
bool write_bytes(std::FILE* out, const void* bytes, size_t size);

// One value and a line end; false once a write to out has failed.
bool write_double_line(std::FILE* out, double value);
bool write_signed_line(std::FILE* out, int64_t value);
bool write_unsigned_line(std::FILE* out, uint64_t value);

// Values gathered into one block and written with one call when the block is full (and at the end):
// for output that only this writer writes while it lives.
class BlockOutput {
 public:
  explicit BlockOutput(std::FILE* out);
  ~BlockOutput() { flush(); }
  BlockOutput(const BlockOutput&) = delete;
  BlockOutput& operator=(const BlockOutput&) = delete;

  // Each as a line of text (doubles with text_digits() digits) or as 8 little-endian bytes.
  void text_line(double value);
  void text_line(uint64_t value);
  void text_line(int64_t value);
  void little_endian(double value);
  void little_endian(int64_t value);

  // Writes what is gathered; false once a write has failed.
  bool flush();
  bool failed() const { return failed_; }

 private:
  void make_room() {
    if (used_ > kBlockBytes) flush();
  }

  static constexpr size_t kBlockBytes = 1 << 20;
  std::FILE* out_;
  int digits_;
  std::string block_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace qvcli
