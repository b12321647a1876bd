// Collects the messages that reach qvalea's message handler while it lives.
#pragma once

#include <cstdint>
#include <vector>

#include "qvalea/stream.hpp"

struct SeenMessages {
  std::vector<qvalea::Message> seen;
  SeenMessages() {
    qvalea::set_message_handler([this](const qvalea::Message& m) { seen.push_back(m); });
  }
  ~SeenMessages() { qvalea::set_message_handler({}); }
  SeenMessages(const SeenMessages&) = delete;
  SeenMessages& operator=(const SeenMessages&) = delete;
  bool has(uint32_t code) const {
    for (const auto& m : seen)
      if (m.code == code) return true;
    return false;
  }
};
