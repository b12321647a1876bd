// The built-in reference host of qvalea::Stream: its message sink, which holds a set-up's messages back
// while a strict stream decides whether to throw, its settings, and the status texts.
#include "api/builtin_host.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "api/stream_internal.h"
#include "core/host_context.h"
#include "host/reference_host.h"

namespace qvalea {
namespace {

void print_to_stderr(const Message& message) {
  static constexpr const char* kPrefixes[] = {"", "", "NOTE: ", "WARNING: ", "ERROR: "};
  const char* prefix = message.level >= 0 && message.level <= 4 ? kPrefixes[message.level] : "";
  std::fprintf(stderr, "%s%s\n", prefix, message.text.c_str());
}

// While a stream is being set up, its messages are held back on this thread: a strict stream that throws
// turns its error message into the exception instead of showing it as well. Null: shown at once.
thread_local std::vector<Message>* held_messages = nullptr;

// Forwards the built-in host's messages to the current handler.
class HandlerSink : public qvhost::MessageSink {
 public:
  void emit(const qvhost::Message& message) override {
    Message converted{message.level, message.code, qvhost::utf8(message.text)};
    if (held_messages != nullptr) {
      held_messages->push_back(std::move(converted));
      return;
    }
    show(converted);
  }
  void show(const Message& message) {
    MessageHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handler = handler_;
    }
    if (handler) {
      handler(message);
    } else {
      print_to_stderr(message);
    }
  }
  void set(MessageHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
  }

 private:
  std::mutex mutex_;
  MessageHandler handler_;
};

// The built-in host shows warnings as well as errors unless OSENV.NYX_RNG_MESSAGES says otherwise: a
// seed that was mapped or replaced reaches the message handler.
struct BuiltinHost {
  HandlerSink sink;
  qvhost::ReferenceHost host{&sink};
  BuiltinHost() { host.set_text(u"OSENV.NYX_RNG_MESSAGES", u"WARNING"); }
};

BuiltinHost& builtin_host() {
  static BuiltinHost instance;
  return instance;
}

std::string hex(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", code);
  return text;
}

}  // namespace

// Streams need a host for settings and messages: take the built-in one unless a host is installed. The
// first streams may be made on several threads at once: one of them installs the host, and the others
// see it installed once call_once returns. A program that removes its host again, between streams, gets
// the built-in one back.
void ensure_host() {
  static std::once_flag first_use;
  std::call_once(first_use, [] {
    if (qv::host_context == nullptr) qv::host_context = builtin_host().host.context();
  });
  if (qv::host_context == nullptr) qv::host_context = builtin_host().host.context();
}

HeldMessages::HeldMessages() : previous_(held_messages) {
  held_messages = &messages_;
}

HeldMessages::~HeldMessages() {
  held_messages = previous_;
}

void HeldMessages::show_except(size_t skipped) {
  held_messages = previous_;
  for (size_t i = 0; i < messages_.size(); ++i) {
    if (i != skipped) builtin_host().sink.show(messages_[i]);
  }
  messages_.clear();
}

qvhost::ReferenceHost& builtin_reference_host() {
  return builtin_host().host;
}

std::string status_text(uint32_t code) {
  if (code == status::state_invalid) return "The bytes are not a saved stream of this library.";
  if (code == status::stream_repeats) return "The stream repeats itself and cannot give another value.";
  if (code == status::parameter_outside_domain)
    return "A parameter of the distribution is outside its domain.";
  if (code == status::stream_moved_from) return "The stream was moved from and has no engine.";
  const char16_t* text = qvhost::ReferenceHost::catalogue_text(code);
  if (text == nullptr) return "unknown status " + hex(code);
  return qvhost::utf8(text);
}

void set_message_handler(MessageHandler handler) {
  builtin_host().sink.set(std::move(handler));
}

void configure(std::string_view key, std::string_view text) {
  builtin_host().host.set_text(qvhost::utf16(key), qvhost::utf16(text));
}

void configure(std::string_view key, double value) {
  builtin_host().host.set_double(qvhost::utf16(key), value);
}

void unconfigure(std::string_view key) {
  builtin_host().host.erase(qvhost::utf16(key));
}

}  // namespace qvalea
