// The lines of an input in one buffer: each line a view of its bytes, delimiter included, so that a
// line is written back byte for byte with one copy and a file of millions of lines costs one
// allocation for the text and one for where the lines start.
#pragma once

#include <cstdint>
#include <cstdio>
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

  size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  // The line's bytes with its delimiter.
  std::string_view line(size_t index) const {
    return std::string_view(data_ + starts_[index], static_cast<size_t>(starts_[index + 1] - starts_[index]));
  }

 private:
  bool reserve(size_t bytes);
  void split_from(size_t offset, char delimiter);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  std::vector<uint64_t> starts_;  // where each line starts, and one past the last line's end
};

}  // namespace qvcli
