// Reads typed values from a fuzzer's byte string; past the end every read gives zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qvfuzz {

// Each read moves one shared offset forward through byte(), so the order of calls in a target
// decides which input bytes feed which value. The bytes are not copied, so data must outlive the
// reader.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return offset_ >= size_; }
  uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  bool flag() { return (byte() & 1) != 0; }
  template <class T>
  T value() {
    T result{};
    unsigned char bytes[sizeof(T)] = {};
    // Taken one by one, so an input that ends midway leaves the remaining bytes zero; memcpy then
    // copies them in the machine's own byte order.
    for (size_t i = 0; i < sizeof(T); ++i)
      bytes[i] = byte();
    std::memcpy(&result, bytes, sizeof(T));
    return result;
  }
  // A double that is often one of the values that matter at the edges of a domain.
  double interesting_double() {
    static constexpr double kEdges[] = {0.0,
                                        -0.0,
                                        1.0,
                                        -1.0,
                                        0.5,
                                        2.0,
                                        1e-300,
                                        5e-324,
                                        1e300,
                                        -1e300,
                                        __builtin_inf(),
                                        -__builtin_inf(),
                                        __builtin_nan(""),
                                        3.0,
                                        100.0,
                                        0.001,
                                        1000.0,
                                        2147483647.0,
                                        4294967296.0,
                                        18446744073709551616.0};
    const uint8_t selector = byte();
    // The table has 20 entries and 160 is a multiple of 20, so each edge gets 8 selector values:
    // 45 picks index 5, which is 2.0. Selectors from 160 up take eight more bytes as a raw double.
    if (selector < 160) return kEdges[selector % (sizeof(kEdges) / sizeof(kEdges[0]))];
    return value<double>();
  }
  std::string bytes(size_t count) {
    std::string out;
    // Stops at the end of input instead of padding with zeros, so the string may be shorter than
    // count.
    while (count-- > 0 && !empty())
      out.push_back(static_cast<char>(byte()));
    return out;
  }
  std::string rest() { return bytes(size_ - offset_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

}  // namespace qvfuzz
