// The lines of an input in one buffer: each line a view of its bytes, delimiter included, so that a
// line is written back byte for byte with one copy and a file of millions of lines costs one
// allocation for the text and one for where the lines start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

namespace qvcli {

class LineBuffer {
 public:
  LineBuffer() = default;
  ~LineBuffer();
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  // Reads the whole file with large reads and splits it at the delimiter; a last line without one gets
  // one. False (errno set) when a read fails or memory runs out.
  bool read_all(std::FILE* in, char delimiter);
  // Adds one line (the text, then the delimiter).
  void add_line(std::string_view text, char delimiter);

  size_t size() const { return packed_ ? starts_.size() : starts_.empty() ? 0 : starts_.size() - 1; }
  // The line's bytes with its delimiter (before pack_lines).
  std::string_view line(size_t index) const {
    return std::string_view(data_ + starts_[index], static_cast<size_t>(starts_[index + 1] - starts_[index]));
  }

  // Turns the list of where lines start into one word per line, its start and its length packed (see
  // packed_line), which a shuffle can move as it is. False (nothing changed) when a line is 16 MiB or
  // longer or the text 1 TiB or larger; line() is not to be called after it succeeds.
  bool pack_lines();
  std::span<uint64_t> packed() { return std::span<uint64_t>(starts_); }
  std::string_view packed_line(uint64_t word) const {
    return std::string_view(data_ + (word >> kLengthBits), static_cast<size_t>(word & kLengthMask));
  }
  const char* packed_data(uint64_t word) const { return data_ + (word >> kLengthBits); }

 private:
  bool reserve(size_t bytes);
  void split_from(size_t offset, char delimiter);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  static constexpr int kLengthBits = 24;
  static constexpr uint64_t kLengthMask = (uint64_t{1} << kLengthBits) - 1;
  std::vector<uint64_t> starts_;  // where each line starts and one past the last line's end, or packed
  bool packed_ = false;
};

}  // namespace qvcli
