// The reference host: a small, real, thread-safe implementation of every service a host kernel hands
// the module (name-value store, messages and catalogue, pools, journals, call contexts with locks,
// clock, processor query, transcoding, case mapping), with switches that inject faults for tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "abi/qvalea_abi.h"

namespace qvhost {

// Statuses of the reference host beyond those of the contract; each has a catalogue text.
inline constexpr uint32_t kHostTruncated = 0x803fc0fdu;      // a text was cut at the space given
inline constexpr uint32_t kHostBadRequest = 0x803fc0feu;     // a missing or out-of-range argument
inline constexpr uint32_t kHostMessageFailed = 0x803fc0ffu;  // report() could not show its message

// One message as the host showed it: level (0 plain .. 4 error), status code (0 for print), and the
// final text with every argument filled in.
struct Message {
  int32_t level;
  uint32_t code;
  std::u16string text;
};

// Where shown messages go.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void emit(const Message& message) = 0;
};

// Writes "TRACE: ", "NOTE: ", "WARNING: ", "ERROR: " (levels 1, 2, 3, 4; nothing for other levels) and
// the text, as UTF-8 lines, to stderr (or to another open file).
class StderrSink : public MessageSink {
 public:
  explicit StderrSink(std::FILE* to = stderr) : to_(to) {}
  void emit(const Message& message) override;

 private:
  std::FILE* to_;
};

// Keeps every message for tests to inspect.
class CapturedSink : public MessageSink {
 public:
  void emit(const Message& message) override;
  std::vector<Message> messages() const;
  std::vector<uint32_t> codes() const;     // codes of the report()ed messages, in order
  std::vector<std::string> texts() const;  // every text as UTF-8, in order
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

// A stored value: double, 64-bit integer or UTF-16 text.
using StoreValue = std::variant<double, int64_t, std::u16string>;

// Switches for fault injection. All start off; they may be changed between calls.
struct Faults {
  std::atomic<bool> no_message_service{false};   // HostContext::messages is null
  std::atomic<bool> no_case_mapping{false};      // HostContext::map_case is null
  std::atomic<bool> no_hardware_rng{false};      // the processor record reports no RDRAND
  std::atomic<bool> invalid_processor{false};    // the processor record's first word is non-zero
  std::atomic<bool> no_processor_record{false};  // the processor query leaves a null pointer
  std::atomic<bool> clock_never_ticks{false};    // every clock reading is the same
  std::atomic<bool> refuse_integers{false};      // storing type 3 answers 0x803fc009
  std::atomic<bool> refuse_doubles{false};       // storing type 2 answers 0x803fc009
  std::atomic<bool> fail_report{false};          // report() answers a non-zero status (and shows nothing)
  std::atomic<bool> no_pools{false};             // HostParent::create_pool returns null
  std::atomic<bool> no_journal{false};           // HostParent::open_journal returns null
  // Fail the n-th allocation from now on (1 = the next one) across every pool; 0 = never.
  std::atomic<int64_t> fail_allocation_at{0};
};

// A host pool that counts its blocks. Blocks are released when the pool is destroyed.
class HostPool;

// A call context with its own pool and, optionally, a real lock.
struct CallSite;

class ReferenceHost {
 public:
  explicit ReferenceHost(MessageSink* sink);
  ~ReferenceHost();
  ReferenceHost(const ReferenceHost&) = delete;
  ReferenceHost& operator=(const ReferenceHost&) = delete;

  // The service records to hand to the module. context() applies the switches no_message_service and
  // no_case_mapping to the record each time it is called: call it again after changing them.
  HostContext* context();
  // The host's message service: format and compose cut their text at the capacity given (answering
  // kHostTruncated); print shows its text as a format; compose keeps a leading "%1z".."%3z" prefix,
  // report drops it from what it shows; report of code 0 shows nothing; an unknown code shows
  // "Unknown status 0x........".
  MessageService* messages();
  HostParent* parent();
  Faults& faults();

  // The name-value store (names compared exactly, code unit by code unit).
  void set(std::u16string_view name, StoreValue value);
  void set_text(std::u16string_view name, std::u16string_view text);
  void set_double(std::u16string_view name, double value);
  void set_integer(std::u16string_view name, int64_t value);
  void erase(std::u16string_view name);
  std::optional<StoreValue> get(std::u16string_view name) const;
  // When on, a library key OSENV.NYX_... that the store lacks is read, as text, from the environment
  // variable NYX_... (as a host kernel passes its environment on); what the store holds wins.
  void read_environment(bool on);

  // Pools: creates one (also what HostParent::create_pool does); live_blocks counts blocks allocated
  // and not yet freed across all pools of this host; allocations counts every successful allocation.
  Pool* create_pool(std::u16string_view name);
  int64_t live_blocks() const;
  int64_t allocations() const;
  int64_t live_blocks(const Pool* pool) const;  // of one pool; 0 for a destroyed or unknown one
  int64_t live_pools() const;                   // pools created and not yet destroyed

  // Misuses of the services seen so far: freeing a block a pool does not hold, using a destroyed pool,
  // releasing a journal twice, releasing a lock the caller does not hold. Each is ignored otherwise.
  int64_t contract_violations() const;

  // Journals opened through the parent record what was called on them, in order
  // ("open NAME", "pre_close X Y Z", "release").
  std::vector<std::string> journal_calls() const;

  // A call context with its own pool (none when !with_pool) and, when with_lock, a lock; owned by the
  // host. acquire(self, 1, 1) blocks until held; with wait 0 it answers 1 when the lock is taken. A
  // thread that already holds the lock is refused (answer 2) instead of deadlocking.
  CallContext* new_call_context(bool with_lock, bool with_pool = true);
  int64_t lock_acquisitions() const;  // successful acquire() calls on every lock of this host

  // A further message service that shows its messages on another sink (e.g. a call site's own).
  MessageService* new_message_service(MessageSink* sink);

  // Message texts of the host's catalogue; null for an unknown code.
  static const char16_t* catalogue_text(uint32_t code);
  static std::vector<uint32_t> catalogue_codes();

  struct Impl;  // the host's state, defined with the services

 private:
  std::unique_ptr<Impl> impl_;
};

// UTF-8 <-> UTF-16 helpers for tools and tests.
std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view utf16);

// Loads the module the way a host kernel does: opens the shared library, resolves the four entry
// points, checks interface version 7.1 through qvextver, creates an instance through qvalea, reads
// its catalogue; the destructor destroys the instance and unloads the library.
class ModuleLoader {
 public:
  ModuleLoader() = default;
  ~ModuleLoader();
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  // Returns false and sets error() when any step fails.
  bool load(const std::string& library_path, ReferenceHost& host);
  const std::string& error() const { return error_; }
  // True once the library is open and its entry points resolved, even when a later step failed.
  bool library_loaded() const { return library_ != nullptr; }

  uint64_t major() const { return major_; }
  uint64_t minor() const { return minor_; }
  ExtensionInstance* instance() const { return instance_; }
  const RoutineCatalogue* catalogue() const;
  VersionControlRecord version_record() const;  // through qvvercn1
  std::vector<std::u16string> routine_names() const;
  RoutineEntry find_routine(std::u16string_view name) const;  // null when not registered
  void unload();

 private:
  void* library_ = nullptr;
  QvExtentFn extent_ = nullptr;
  QvExtverFn extver_ = nullptr;
  QvVercn1Fn vercn1_ = nullptr;
  QvAleaFn alea_ = nullptr;
  ExtensionInstance* instance_ = nullptr;
  uint64_t major_ = 0;
  uint64_t minor_ = 0;
  std::string error_;
};

// The default place of the module next to the running program ("libqvalea.so" or "qvalea.dll").
std::string default_module_path();

}  // namespace qvhost
