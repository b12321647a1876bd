// A call-site message service for tests of the permutation routines: compose reads each code's
// arguments with the types the routines pass and records them; print records level and text.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "abi/qvalea_abi.h"

namespace qvtest {

struct Composed {
  uint32_t code;
  std::string arguments;  // "RANDPERM 1 2 0": the routine name, the integers, the closing 0
};

struct Printed {
  int32_t level;
  std::u16string text;
};

class RecordingService {
 public:
  RecordingService() {
    bound_.service.format = nullptr;
    bound_.service.print = &print;
    bound_.service.compose = &compose;
    bound_.service.report = &report;
    bound_.owner = this;
  }
  MessageService* service() { return &bound_.service; }

  // The catalogue text compose writes for code (default: "code <hex>").
  void set_text(uint32_t code, std::u16string text) { texts_[code] = std::move(text); }
  void fail_compose(uint32_t status) { compose_status_ = status; }

  std::vector<Composed> composed() const {
    std::lock_guard lock(mutex_);
    return composed_;
  }
  std::vector<uint32_t> codes() const {
    std::vector<uint32_t> out;
    for (const Composed& c : composed())
      out.push_back(c.code);
    return out;
  }
  std::vector<Printed> printed() const {
    std::lock_guard lock(mutex_);
    return printed_;
  }
  std::vector<uint32_t> reported() const {
    std::lock_guard lock(mutex_);
    return reported_;
  }

 private:
  struct Bound {
    MessageService service;  // first, so that the service's address is the Bound's
    RecordingService* owner;
  };
  static RecordingService* self(MessageService* service) { return reinterpret_cast<Bound*>(service)->owner; }

  // How many integers follow the routine name, per code (the closing 0 included).
  static int integer_count(uint32_t code) {
    switch (code) {
      case 0x8c7fec07u:
      case 0x8c7fec08u:
        return 2;
      case 0x8c7fec09u:
        return 3;
      case 0x8c7fec0au:
      case 0x8c7fec0bu:
      case 0x8c7fec0cu:
        return 5;
      default:
        return -1;
    }
  }

  static QvStatus compose(MessageService* service, QvStatus code, QvChar16* buffer, int64_t capacity,
                          int64_t* length, ...) {
    RecordingService* recorder = self(service);
    va_list args;
    va_start(args, length);
    std::string recorded;
    if (code == 0x8c7febe9u) {
      // limit, routine name, 0
      const int64_t limit = va_arg(args, int64_t);
      const char* name = va_arg(args, const char*);
      const int64_t closing = va_arg(args, int64_t);
      recorded = std::to_string(limit) + " " + name + " " + std::to_string(closing);
    } else {
      recorded = va_arg(args, const char*);
      // Appended piece by piece: GCC 12's -Wrestrict misjudges " " + std::to_string(...) at -O3.
      for (int i = 0, n = integer_count(code); i < n; ++i) {
        recorded += ' ';
        recorded += std::to_string(va_arg(args, int64_t));
      }
    }
    va_end(args);
    std::u16string text;
    {
      std::lock_guard lock(recorder->mutex_);
      recorder->composed_.push_back({code, recorded});
      auto found = recorder->texts_.find(code);
      text = found != recorder->texts_.end() ? found->second : u"message " + widen(recorded);
    }
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(text.size()), capacity - 1);
    std::copy(text.begin(), text.begin() + n, buffer);
    buffer[n] = 0;
    *length = n;
    return recorder->compose_status_;
  }

  // Only the routines' own form is understood: "%.*S" with a length and a text.
  static QvStatus print(MessageService* service, int32_t level, const QvChar16* text, int64_t format_length,
                        ...) {
    RecordingService* recorder = self(service);
    std::u16string shown;
    if (format_length == 0 && std::u16string(text) == u"%.*S") {
      va_list args;
      va_start(args, format_length);
      const int length = va_arg(args, int);
      const QvChar16* chars = va_arg(args, const QvChar16*);
      va_end(args);
      shown.assign(chars, chars + length);
    } else {
      shown = text;
    }
    std::lock_guard lock(recorder->mutex_);
    recorder->printed_.push_back({level, shown});
    return 0;
  }

  static QvStatus report(MessageService* service, int32_t, QvStatus code, ...) {
    RecordingService* recorder = self(service);
    std::lock_guard lock(recorder->mutex_);
    recorder->reported_.push_back(code);
    return 0;
  }

  static std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

  Bound bound_{};
  mutable std::mutex mutex_;
  std::map<uint32_t, std::u16string> texts_;
  uint32_t compose_status_ = 0;
  std::vector<Composed> composed_;
  std::vector<Printed> printed_;
  std::vector<uint32_t> reported_;
};

}  // namespace qvtest
