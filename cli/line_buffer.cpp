// The lines of an input in one buffer.
#include "cli/line_buffer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace qvcli {
namespace {

// The bytes a regular file has left to read; nothing for pipes, terminals and streams in memory.
std::optional<uint64_t> bytes_left(std::FILE* in) {
#if defined(_WIN32)
  const int descriptor = _fileno(in);
  struct _stat64 status;
  if (descriptor < 0 || _fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFREG) == 0)
    return std::nullopt;
#else
  const int descriptor = fileno(in);
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
#endif
#if defined(_WIN32)
  const long long at = _ftelli64(in);
#else
  const long long at = ftello(in);
#endif
  if (at < 0 || at > status.st_size) return std::nullopt;
  return static_cast<uint64_t>(status.st_size - at);
}

}  // namespace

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
  // Counting the lines first costs a fast pass and saves the copies of a growing vector.
  starts_.reserve(starts_.size() + 1 +
                  static_cast<size_t>(std::count(data_ + offset, data_ + size_, delimiter)));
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
  // A regular file says how large it is: one allocation holds it.
  if (const std::optional<uint64_t> left = bytes_left(in); left && *left < SIZE_MAX / 2) {
    if (!reserve(size_ + static_cast<size_t>(*left) + kRead)) return false;
  }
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

bool LineBuffer::pack_lines() {
  const size_t lines = size();
  if (static_cast<uint64_t>(size_) >= (uint64_t{1} << (64 - kLengthBits))) return false;
  for (size_t i = 0; i < lines; ++i) {
    if (starts_[i + 1] - starts_[i] >= (uint64_t{1} << kLengthBits)) return false;
  }
  // starts_[i + 1] is read before its own place is rewritten.
  for (size_t i = 0; i < lines; ++i)
    starts_[i] = starts_[i] << kLengthBits | (starts_[i + 1] - starts_[i]);
  if (!starts_.empty()) starts_.pop_back();  // the end of the last line
  packed_ = true;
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
