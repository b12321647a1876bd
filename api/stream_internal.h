// What the rooms of qvalea::Stream share: the built-in host's message holding, and what a method's
// flags say it takes. Not installed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engines/rng_method.h"
#include "qvalea/stream.hpp"

namespace qvalea {

// Streams need a host for settings and messages: take the built-in one unless a host is installed.
void ensure_host();

// A record for a new stream, zero in every byte but its method record (which set-up writes whole):
// a record of a stream that ended on this thread when one is kept, else a new one.
qv::RngStream* take_record();
// The same record with its fields as the last stream left them (its state area zero), for a set-up
// that writes every byte but the state area.
qv::RngStream* take_uncleared_record();
// Ends a record taken or allocated for a stream: kept for the next stream on this thread, or freed.
void give_back_record(qv::RngStream* record) noexcept;
struct GiveBackRecord {
  void operator()(qv::RngStream* record) const noexcept { give_back_record(record); }
};
using HeldRecord = std::unique_ptr<qv::RngStream, GiveBackRecord>;

// Holds this thread's messages back for as long as it lives; show_except() passes them on afterwards.
class HeldMessages {
 public:
  HeldMessages();
  ~HeldMessages();
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;
  std::vector<Message>& messages() { return messages_; }
  void show_except(size_t skipped);

 private:
  std::vector<Message>* previous_;
  std::vector<Message> messages_;
};

inline bool takes_seed(const qv::RngMethod& method) {
  return (method.flags & (qv::RNGF_SEED32 | qv::RNGF_SEED64)) != 0;
}
inline bool takes_key(const qv::RngMethod& method) {
  return (method.flags & (qv::RNGF_KEY32 | qv::RNGF_KEY64)) != 0;
}
inline bool seekable(const qv::RngMethod& method) {
  return (method.flags & (qv::RNGF_SEEK32 | qv::RNGF_SEEK64)) != 0;
}
inline bool native64(const qv::RngMethod& method) {
  return (method.flags & qv::RNGF_OUT64) != 0;
}

// The record of the method a name (empty: the configured default) resolves to, as set-up resolves it:
// MTHYBRID for a name it cannot honour. Its registration notes are not shown.
qv::RngMethod resolved_method(std::string_view method);

// The message of an unknown method: the configured one, or the name given with the closest known names.
std::string unknown_method_text(const StreamOptions& options);

}  // namespace qvalea
