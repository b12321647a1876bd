// The lines of an input in one buffer.
#include "cli/line_buffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qvcli {

LineBuffer::~LineBuffer() {
  std::free(data_);
}

bool LineBuffer::reserve(size_t bytes) {
  if (bytes <= capacity_) return true;
  size_t capacity = capacity_ < (1u << 20) ? (1u << 20) : capacity_;
  while (capacity < bytes)
    capacity *= 2;
  // realloc moves a large block by remapping its pages, not by copying them.
  char* grown = static_cast<char*>(std::realloc(data_, capacity));
  if (grown == nullptr) {
    errno = ENOMEM;
    return false;
  }
  data_ = grown;
  capacity_ = capacity;
  return true;
}

void LineBuffer::split_from(size_t offset, char delimiter) {
  if (starts_.empty()) starts_.push_back(offset);
  for (const char* at = data_ + offset; at < data_ + size_;) {
    const void* found = std::memchr(at, delimiter, static_cast<size_t>(data_ + size_ - at));
    if (found == nullptr) break;
    at = static_cast<const char*>(found) + 1;
    starts_.push_back(static_cast<uint64_t>(at - data_));
  }
}

bool LineBuffer::read_all(std::FILE* in, char delimiter) {
  constexpr size_t kRead = 1 << 20;
  const size_t first = size_;
  errno = 0;
  for (;;) {
    if (!reserve(size_ + kRead)) return false;
    const size_t got = std::fread(data_ + size_, 1, kRead, in);
    size_ += got;
    if (got < kRead) break;
  }
  if (std::ferror(in)) return false;
  if (size_ > first && data_[size_ - 1] != delimiter) {
    if (!reserve(size_ + 1)) return false;
    data_[size_++] = delimiter;
  }
  if (starts_.empty()) starts_.push_back(first);
  split_from(first, delimiter);
  return true;
}

void LineBuffer::add_line(std::string_view text, char delimiter) {
  if (!reserve(size_ + text.size() + 1)) throw std::bad_alloc();
  if (starts_.empty()) starts_.push_back(size_);
  std::memcpy(data_ + size_, text.data(), text.size());
  size_ += text.size();
  data_[size_++] = delimiter;
  starts_.push_back(size_);
}

}  // namespace qvcli
