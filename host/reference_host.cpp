// The reference host's services. Every operation the module calls is a plain C function over its own
// record ("self"); each record is the first member of a small handle that points back at the host, so
// the operations find their state without globals. No exception leaves an operation.
#include "host/reference_host.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "host/formatter.h"
#include "host/pools.h"
#include "host/system_info.h"
#include "host/unicode.h"

namespace qvhost {
namespace {

// Longest text print() and report() show, in code units.
constexpr size_t kShownLimit = 8192;
// Offset added to both clock doubles: the clock is their difference.
constexpr double kClockOrigin = 86400.0;

// A length below 1 means the text runs to its terminator, so callers holding a terminated name
// pass 0. A null text gives an empty view instead of being read.
std::u16string_view measured(const char16_t* text, int64_t length) {
  if (text == nullptr) return {};
  return length >= 1 ? std::u16string_view(text, static_cast<size_t>(length))
                     : std::u16string_view(text, text_length(text));
}

// Drops a leading display-level prefix ("%1z", "%2z", "%3z").
void drop_level_prefix(std::u16string& text) {
  // The size test comes first so that the three index reads stay in range. Only the front of the
  // text is looked at: "%2zDisk" becomes "Disk", while "%4zDisk" stays whole.
  if (text.size() >= 3 && text[0] == u'%' && text[1] >= u'1' && text[1] <= u'3' && text[2] == u'z')
    text.erase(0, 3);
}

// The catalogue text of code, or the unknown-status text with the code filled in.
std::u16string catalogued(uint32_t code, size_t limit, va_list* args, bool* truncated) {
  const char16_t* text = ReferenceHost::catalogue_text(code);
  if (text != nullptr) return format_text(text, limit, args, truncated);
  std::u16string unknown = format_list(u"Unknown status 0x%08x.", limit, code);
  if (truncated != nullptr) *truncated = unknown.size() == limit;
  return unknown;
}

// Empties a caller's buffer of capacity units (terminator included) and its length; false when there is
// no buffer to write into.
bool clear_target(QvChar16* target, int64_t capacity, int64_t* length) {
  // The length is zeroed before the buffer is judged, so a refused caller still reads 0. Capacity
  // counts the terminator, which makes 1 the smallest usable value: room for the empty text alone.
  if (length != nullptr) *length = 0;
  if (target == nullptr || capacity < 1) return false;
  target[0] = 0;
  return true;
}

// Writes the text make(limit, &truncated) gives, at most limit = capacity - 1 units, into a cleared
// buffer and its length: kHostTruncated when the text was cut, QV_HOST_NO_MEMORY when making it threw.
template <class Make>
QvStatus deliver(QvChar16* target, int64_t capacity, int64_t* length, Make make) {
  // Call clear_target first: a capacity below 1 would turn capacity - 1 into a huge limit. With
  // capacity 10 the limit is 9, so the terminator lands at index 9 at the latest, provided make
  // keeps to its limit. If make throws, the buffer still holds the empty text that clear_target
  // left.
  try {
    bool truncated = false;
    const std::u16string text = make(static_cast<size_t>(capacity - 1), &truncated);
    std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
    target[text.size()] = 0;
    if (length != nullptr) *length = static_cast<int64_t>(text.size());
    return truncated ? kHostTruncated : QV_OK;
  } catch (...) {
    return QV_HOST_NO_MEMORY;
  }
}

}  // namespace

// ---- Records and their handles ------------------------------------------------------------------

struct MessageServiceState {
  // Keep ops as the first member: from() casts the address of the record to Handle*, and a field
  // placed before it would make owner come from the wrong bytes. As owner is a raw pointer, a
  // state must not move once its handle is filled.
  struct Handle {
    MessageService ops;
    MessageServiceState* owner;
  };
  Handle handle;
  ReferenceHost::Impl* host;
  MessageSink* sink;

  static MessageServiceState* from(MessageService* self) { return reinterpret_cast<Handle*>(self)->owner; }
  void show(int32_t level, uint32_t code, std::u16string text) {
    // Without a sink the message is dropped, and print and report still answer QV_OK.
    if (sink != nullptr) sink->emit(Message{level, code, std::move(text)});
  }
};

// A released journal stays in the host's list with its flag set, so that a later call through the
// same record still reaches live memory and can be counted as a violation.
struct JournalState {
  struct Handle {
    Journal ops;
    JournalState* owner;
  };
  Handle handle;
  ReferenceHost::Impl* host;
  bool released = false;

  static JournalState* from(Journal* self) { return reinterpret_cast<Handle*>(self)->owner; }
};

// The lock the module sees is the flag held, not the mutex. The mutex only guards held and holder
// for the length of one operation, so a thread can keep the lock across calls without keeping the
// mutex locked.
struct LockState {
  struct Handle {
    HostLock ops;
    LockState* owner;
  };
  Handle handle;
  ReferenceHost::Impl* host;
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  // Meaningful only while held is true; a release leaves the old id in place.
  std::thread::id holder;

  static LockState* from(HostLock* self) { return reinterpret_cast<Handle*>(self)->owner; }
};

// The context's lock slot points into the LockState, which therefore lives on the heap and lasts
// as long as the site. The context starts zeroed, so a pool or lock that was not asked for stays
// null.
struct CallSite {
  CallContext context{};
  std::unique_ptr<LockState> lock;
};

// The module keeps raw pointers into this object (service records, store record, processor
// records), so it must stay at one address for the host's whole life.
struct ReferenceHost::Impl {
  struct ContextHandle {
    HostContext ops;
    Impl* owner;
  };
  struct LocaleHandle {
    HostLocale ops;
    Impl* owner;
  };
  struct ParentHandle {
    HostParent ops;
    Impl* owner;
  };

  explicit Impl(MessageSink* sink);

  Faults faults;
  std::atomic<int64_t> violations{0};
  std::atomic<int64_t> lock_acquisitions{0};
  // Holds references to a fault switch and to the violation counter, so it is declared after both:
  // they are built before the registry and destroyed after it.
  PoolRegistry pools{faults.fail_allocation_at, violations};

  mutable std::mutex store_mutex;
  // The transparent comparison lets lookups search with a string view, without building a string
  // for each key.
  std::map<std::u16string, StoreValue, std::less<>> store;
  std::atomic<bool> environment{false};
  // The change count of the store and the module's cache of settings, on a line of its own.
  alignas(64) StoreRecord store_record{};

  // Counts one change of the store, after the change.
  void store_changed() {
    // The field is a plain integer in a record the module reads directly, hence the atomic_ref. A
    // reader that loads the new count with acquire order also sees what was written before it.
    // Callers hold store_mutex, so the count and the store move together.
    std::atomic_ref<uint64_t>(store_record.changes).fetch_add(1, std::memory_order_release);
  }

  // What the store holds under key, else (when environment is on) the library key's environment
  // variable as text; null and false when neither has it. Called with store_mutex held.
  const StoreValue* lookup(std::u16string_view key, StoreValue* from_environment) const;

  ContextHandle context{};
  LocaleHandle locale{};
  ParentHandle parent{};
  MessageServiceState main_messages{};

  mutable std::mutex records_mutex;  // guards the lists below
  std::vector<std::unique_ptr<MessageServiceState>> extra_messages;
  std::vector<std::unique_ptr<JournalState>> journals;
  std::vector<std::string> journal_calls;
  std::vector<std::unique_ptr<CallSite>> call_sites;
  std::map<std::thread::id, std::unique_ptr<TaskRecord>> tasks;

  // Processor records for each combination of the switches invalid_processor and no_hardware_rng;
  // they stay put for the host's lifetime, so a module may keep the pointer.
  ProcessorRecord processor[2][2];
  // Answered to QV_SYSINFO_HOST and mixed into the word of each task record.
  uint64_t host_word;
  // The clock reading taken at construction, which is repeated while clock_never_ticks is on.
  double frozen_clock;

  static Impl* from(HostContext* self) { return reinterpret_cast<ContextHandle*>(self)->owner; }
  static Impl* from(HostLocale* self) { return reinterpret_cast<LocaleHandle*>(self)->owner; }
  static Impl* from(HostParent* self) { return reinterpret_cast<ParentHandle*>(self)->owner; }

  // Locks records_mutex itself, so a caller must not hold that mutex already: it is not recursive.
  void record_journal_call(std::string call) {
    std::lock_guard<std::mutex> guard(records_mutex);
    journal_calls.push_back(std::move(call));
  }
  void init_message_service(MessageServiceState& state, MessageSink* sink);
};

// ---- HostContext ----------------------------------------------------------------------------------

namespace {

// Each thread gets one record, made on its first call and returned again on later ones. The map
// owns it through a pointer, so its address does not change when other threads add theirs.
const TaskRecord* context_current_task(HostContext* self) {
  ReferenceHost::Impl* host = ReferenceHost::Impl::from(self);
  try {
    std::lock_guard<std::mutex> guard(host->records_mutex);
    auto& record = host->tasks[std::this_thread::get_id()];
    // An empty entry means a new thread, or an earlier call whose allocation threw after the map
    // had made the entry; the latter is simply tried again.
    if (!record) {
      record = std::make_unique<TaskRecord>();
      std::memset(record.get(), 0, sizeof(TaskRecord));
      // The map already counts the new entry here: the first thread adds 1 times the constant to
      // host_word, the second 2 times, so their words are mixed from different inputs. Unsigned
      // overflow just wraps.
      record->task_word = fmix64(host->host_word + 0x9e3779b97f4a7c15ULL * host->tasks.size());
    }
    return record.get();
  } catch (...) {
    return nullptr;
  }
}

// The environment variable behind a library key "OSENV.NYX_...", as text; nothing for other keys or
// an unset variable.
std::optional<std::u16string> environment_text(std::u16string_view key) {
  constexpr std::u16string_view kNamespace = u"OSENV.";
  if (!key.starts_with(u"OSENV.NYX_")) return std::nullopt;
  // Only "OSENV." is cut off, so "OSENV.NYX_MODE" asks for the variable NYX_MODE.
  const std::u16string_view variable = key.substr(kNamespace.size());
  // Units from 1 to 0x7f fit a char unchanged, so the narrowing below loses nothing. A zero unit
  // would end the name early at getenv and read a different variable.
  if (std::any_of(variable.begin(), variable.end(), [](char16_t unit) { return unit == 0 || unit > 0x7f; }))
    return std::nullopt;
  const std::string name(variable.begin(), variable.end());
  const char* value = std::getenv(name.c_str());
  // Only an unset variable counts as missing; one set to nothing gives an empty text and is
  // therefore found.
  if (value == nullptr) return std::nullopt;
  return utf16(value);
}

}  // namespace

// The result points either into the store or at the caller's own from_environment. It is good only
// while store_mutex is held and that local is alive, so callers copy what they need before
// returning.
const StoreValue* ReferenceHost::Impl::lookup(std::u16string_view key, StoreValue* from_environment) const {
  const auto found = store.find(key);
  if (found != store.end()) return &found->second;
  if (!environment) return nullptr;
  std::optional<std::u16string> text = environment_text(key);
  if (!text) return nullptr;
  *from_environment = std::move(*text);
  return from_environment;
}

namespace {

// Uses the same lookup as context_name_value_get, so a name that only the environment supplies is
// present as well.
uint8_t context_name_present(HostContext* self, const QvChar16* name, int32_t length) {
  if (name == nullptr) return 0;
  ReferenceHost::Impl* host = ReferenceHost::Impl::from(self);
  const std::u16string_view key = measured(name, length);
  std::lock_guard<std::mutex> guard(host->store_mutex);
  StoreValue environment;
  return host->lookup(key, &environment) != nullptr ? 1 : 0;
}

// On entry *size is the room in bytes, on return the bytes copied. With room for 4, the first 4
// bytes of the number are copied and the answer is still QV_OK, so only the size shows that the
// value is partial.
QvStatus copy_number(const void* value, void* buffer, int64_t* size) {
  const int64_t bytes = *size < 8 ? *size : 8;
  if (bytes > 0) std::memcpy(buffer, value, static_cast<size_t>(bytes));
  *size = bytes;
  return QV_OK;
}

// *size carries the room in bytes in and the bytes written out. It is zeroed early, so every
// refusal after that leaves 0 there. Numbers are not converted: asking for a double where an
// integer is stored answers QV_HOST_OTHER_TYPE.
QvStatus context_name_value_get(HostContext* self, const QvChar16* name, int32_t length, int32_t type,
                                void* buffer, int64_t* size) {
  if (size == nullptr) return kHostBadRequest;
  const int64_t capacity = *size < 0 ? 0 : *size;
  *size = 0;
  // A null name with this type asks for the address of the store record, not its contents. With
  // that pointer the module can watch the change count without calling the host again.
  if (name == nullptr && type == QV_TYPE_STORE_RECORD) {
    if (buffer == nullptr || capacity < 8) return kHostBadRequest;
    StoreRecord* record = &ReferenceHost::Impl::from(self)->store_record;
    std::memcpy(buffer, &record, sizeof record);
    *size = sizeof record;
    return QV_OK;
  }
  if (name == nullptr) return QV_HOST_NO_VALUE;
  if (buffer == nullptr && capacity > 0) return kHostBadRequest;
  ReferenceHost::Impl* host = ReferenceHost::Impl::from(self);
  std::lock_guard<std::mutex> guard(host->store_mutex);
  StoreValue environment;
  const StoreValue* found = host->lookup(measured(name, length), &environment);
  if (found == nullptr) return QV_HOST_NO_VALUE;
  const StoreValue& value = *found;
  if (const auto* text = std::get_if<std::u16string>(&value)) {
    // Text has a status of its own when a number was asked for, so the caller can tell it apart
    // from other mismatches and ask again as text.
    if (type == QV_TYPE_DOUBLE || type == QV_TYPE_INTEGER) return QV_HOST_OTHER_TYPE_TEXT;
    if (type != QV_TYPE_TEXT) return QV_HOST_OTHER_TYPE;
    // Only whole units are copied: room for 7 bytes takes 3 units and reports 6 bytes. No
    // terminator is added, and a shortened text still answers QV_OK.
    const size_t units = std::min(text->size(), static_cast<size_t>(capacity / 2));
    if (units > 0) std::memcpy(buffer, text->data(), units * 2);
    *size = static_cast<int64_t>(units * 2);
    return QV_OK;
  }
  *size = capacity;
  // copy_number reads its room from *size, which is why the capacity was put back there first; it
  // is zeroed again below if neither number type matches.
  if (const auto* number = std::get_if<double>(&value); number != nullptr && type == QV_TYPE_DOUBLE)
    return copy_number(number, buffer, size);
  if (const auto* integer = std::get_if<int64_t>(&value); integer != nullptr && type == QV_TYPE_INTEGER)
    return copy_number(integer, buffer, size);
  *size = 0;
  return QV_HOST_OTHER_TYPE;
}

// An 8-byte double or integer given to the store, unless the fault switch refuses its type.
template <class Number>
QvStatus read_number(const void* value, int64_t size, bool refused, StoreValue* stored) {
  // The switch is tested before the size, so a refused type gives the same answer whatever value
  // came with it.
  if (refused) return QV_HOST_OTHER_TYPE;
  if (size < 8) return kHostBadRequest;
  Number number;
  // Copied bytewise because the caller's pointer need not be aligned. Bytes beyond the eighth are
  // ignored.
  std::memcpy(&number, value, 8);
  *stored = number;
  return QV_OK;
}

// The value is read into a local before the lock is taken, so a refused type or size leaves both
// the store and its change count as they were.
QvStatus context_name_value_set(HostContext* self, const QvChar16* name, int32_t length, int32_t /*one*/,
                                int32_t type, const void* value, int64_t size, int64_t /*zero1*/,
                                int64_t /*zero2*/) {
  if (name == nullptr || size < 0 || (value == nullptr && size > 0)) return kHostBadRequest;
  ReferenceHost::Impl* host = ReferenceHost::Impl::from(self);
  StoreValue stored;
  switch (type) {
    case QV_TYPE_DOUBLE: {
      const QvStatus status = read_number<double>(value, size, host->faults.refuse_doubles, &stored);
      if (status != QV_OK) return status;
      break;
    }
    case QV_TYPE_INTEGER: {
      const QvStatus status = read_number<int64_t>(value, size, host->faults.refuse_integers, &stored);
      if (status != QV_OK) return status;
      break;
    }
    case QV_TYPE_TEXT: {
      // The size is in bytes and an odd last byte is dropped: 5 bytes give 2 units. Size 0, even
      // with a null value, stores an empty text.
      std::u16string text(static_cast<size_t>(size / 2), u'\0');
      if (!text.empty()) std::memcpy(text.data(), value, text.size() * 2);
      stored = std::move(text);
      break;
    }
    default:
      return QV_HOST_OTHER_TYPE;
  }
  try {
    std::lock_guard<std::mutex> guard(host->store_mutex);
    // Replaces the type along with the value, so a name that held text may hold a double
    // afterwards.
    host->store.insert_or_assign(std::u16string(measured(name, length)), std::move(stored));
    host->store_changed();
  } catch (...) {
    return QV_HOST_NO_MEMORY;
  }
  return QV_OK;
}

QvChar16 context_map_case(HostContext* /*self*/, QvChar16 unit, int32_t to_upper) {
  return to_upper != 0 ? upper_case(unit) : lower_case(unit);
}

// The buffer's size is not passed in, so the caller must provide room for the whole answer: two
// doubles for the clock, a HostInformation, or a ProcessorQuery.
QvStatus context_system_info(HostContext* self, int32_t /*n*/, void* buffer, uint32_t request) {
  if (buffer == nullptr) return kHostBadRequest;
  ReferenceHost::Impl* host = ReferenceHost::Impl::from(self);
  switch (request) {
    case QV_SYSINFO_CLOCK: {
      const double now = host->faults.clock_never_ticks ? host->frozen_clock : monotonic_seconds();
      // A reading of 12.5 is given as 86412.5 and 86400, and the caller subtracts the second from
      // the first to get 12.5 back.
      const double reading[2] = {kClockOrigin + now, kClockOrigin};
      std::memcpy(buffer, reading, sizeof reading);
      return QV_OK;
    }
    case QV_SYSINFO_HOST: {
      HostInformation information;
      // The structure is copied out whole, so its unused fields and padding are cleared first.
      std::memset(&information, 0, sizeof information);
      information.host_word = host->host_word;
      std::memcpy(buffer, &information, sizeof information);
      return QV_OK;
    }
    case QV_SYSINFO_PROCESSOR: {
      // With no_processor_record on, this null is still written to the caller's slot, replacing
      // whatever was there.
      const ProcessorRecord* record = nullptr;
      if (!host->faults.no_processor_record) {
        // The switches pick a ready-made record: no_hardware_rng alone selects processor[0][1].
        // Flipping a switch changes which record is answered, never the contents of one already
        // handed out.
        record =
            &host->processor[host->faults.invalid_processor ? 1 : 0][host->faults.no_hardware_rng ? 1 : 0];
      }
      // Only the pointer slot is written; the rest of the caller's query keeps its contents.
      std::memcpy(static_cast<uint8_t*>(buffer) + offsetof(ProcessorQuery, processor), &record,
                  sizeof record);
      return QV_OK;
    }
    default:
      return kHostBadRequest;
  }
}

// Here a length of 0 is an empty source and only a negative one means terminated, unlike in
// measured(). Room is given in bytes, but *written counts code units.
QvStatus locale_convert(HostLocale* /*self*/, const char* source, int64_t source_bytes, QvChar16* target,
                        int64_t target_bytes, int64_t* written, int32_t /*zero*/) {
  if (written != nullptr) *written = 0;
  std::string_view text;
  if (source != nullptr) {
    text = source_bytes >= 0 ? std::string_view(source, static_cast<size_t>(source_bytes))
                             : std::string_view(source);
  }
  // Room for 9 bytes is 4 units. A null target has none, so a source that does not fit in zero
  // units answers kHostTruncated.
  const size_t units = target != nullptr && target_bytes > 0 ? static_cast<size_t>(target_bytes / 2) : 0;
  const Transcoded result = transcode_utf8(text, target, units);
  if (written != nullptr) *written = static_cast<int64_t>(result.units_written);
  return result.complete ? QV_OK : kHostTruncated;
}

// ---- MessageService -------------------------------------------------------------------------------

QvStatus messages_format(MessageService* /*self*/, const QvChar16* format, int32_t /*zero*/, QvChar16* target,
                         int64_t capacity, int64_t* length, ...) {
  // clear_target stands first in the test so that a null format still leaves the caller an empty
  // text and a length of 0.
  if (!clear_target(target, capacity, length) || format == nullptr) return kHostBadRequest;
  va_list args;
  va_start(args, length);
  // The argument list goes down by address, so that everything below draws from this one list.
  // deliver turns exceptions into a status, which guarantees that va_end is reached.
  const QvStatus status = deliver(target, capacity, length, [&](size_t limit, bool* truncated) {
    return format_text(measured(format, 0), limit, &args, truncated);
  });
  va_end(args);
  return status;
}

QvStatus messages_print(MessageService* self, int32_t level, const QvChar16* text, int64_t length, ...) {
  if (text == nullptr) return kHostBadRequest;
  va_list args;
  va_start(args, length);
  QvStatus status = QV_OK;
  try {
    std::u16string shown = format_text(measured(text, length), kShownLimit, &args, nullptr);
    MessageServiceState::from(self)->show(level, 0, std::move(shown));
  } catch (...) {
    // The failure is kept in status rather than returned here, because va_end has to run on this
    // path too.
    status = QV_HOST_NO_MEMORY;
  }
  va_end(args);
  return status;
}

// Code 0 gets no special treatment here, unlike in messages_report: it is looked up like any other
// code.
QvStatus messages_compose(MessageService* /*self*/, QvStatus code, QvChar16* buffer, int64_t capacity,
                          int64_t* length, ...) {
  if (!clear_target(buffer, capacity, length)) return kHostBadRequest;
  va_list args;
  va_start(args, length);
  const QvStatus status = deliver(buffer, capacity, length, [&](size_t limit, bool* truncated) {
    return catalogued(code, limit, &args, truncated);
  });
  va_end(args);
  return status;
}

QvStatus messages_report(MessageService* self, int32_t severity, QvStatus code, ...) {
  MessageServiceState* state = MessageServiceState::from(self);
  // Tested before the code, so with the switch on even a report of QV_OK fails.
  if (state->host->faults.fail_report) return kHostMessageFailed;
  if (code == QV_OK) return QV_OK;
  va_list args;
  va_start(args, code);
  QvStatus status = QV_OK;
  try {
    std::u16string text = catalogued(code, kShownLimit, &args, nullptr);
    // Done after formatting and cutting, so a text cut at kShownLimit can end up three units
    // shorter than that.
    drop_level_prefix(text);
    state->show(severity, code, std::move(text));
  } catch (...) {
    status = QV_HOST_NO_MEMORY;
  }
  va_end(args);
  return status;
}

// ---- HostParent and journals ----------------------------------------------------------------------

void journal_release(Journal* self) {
  JournalState* journal = JournalState::from(self);
  try {
    // Recorded before the released flag is looked at, so a repeated release also shows in the
    // list. A failure to record is swallowed, as the operation has no status to return.
    journal->host->record_journal_call("release");
  } catch (...) {
  }
  if (journal->released) journal->host->violations.fetch_add(1);
  journal->released = true;
}

void journal_pre_close(Journal* self, uint64_t x, uint64_t y, uint64_t z) {
  JournalState* journal = JournalState::from(self);
  try {
    journal->host->record_journal_call("pre_close " + std::to_string(x) + " " + std::to_string(y) + " " +
                                       std::to_string(z));
  } catch (...) {
  }
  // Calling this after the release is a violation too; the call is recorded all the same.
  if (journal->released) journal->host->violations.fetch_add(1);
}

Journal* parent_open_journal(HostParent* self, const JournalRequest* /*request*/, int64_t /*zero*/,
                             const QvChar16* name) {
  ReferenceHost::Impl* host = ReferenceHost::Impl::from(self);
  if (host->faults.no_journal) return nullptr;
  try {
    auto journal = std::make_unique<JournalState>();
    journal->handle = {{journal_release, journal_pre_close}, journal.get()};
    journal->host = host;
    Journal* record = &journal->handle.ops;
    // Must come before the guard below: record_journal_call takes records_mutex itself, and
    // holding it here would deadlock.
    host->record_journal_call("open " + utf8(measured(name, 0)));
    std::lock_guard<std::mutex> guard(host->records_mutex);
    // Moving the pointer into the list does not move the journal, so the record taken above and
    // the owner in its handle stay valid.
    host->journals.push_back(std::move(journal));
    return record;
  } catch (...) {
    return nullptr;
  }
}

// The options and the message service are ignored; only the name reaches the pool. Running out of
// memory looks the same to the caller as the no_pools switch: a null pool.
Pool* parent_create_pool(HostParent* self, const PoolOptions* /*options*/, MessageService* /*messages*/,
                         const QvChar16* name) {
  ReferenceHost::Impl* host = ReferenceHost::Impl::from(self);
  if (host->faults.no_pools) return nullptr;
  try {
    return host->pools.create(utf8(measured(name, 0)));
  } catch (...) {
    return nullptr;
  }
}

// ---- Locks ----------------------------------------------------------------------------------------

int32_t lock_acquire(HostLock* self, int32_t /*exclusive*/, int32_t wait) {
  LockState* lock = LockState::from(self);
  std::unique_lock<std::mutex> guard(lock->mutex);
  // Tested before wait, so the holder gets 2 even when it would not wait. If thread A holds the
  // lock, A gets 2 either way, while thread B gets 1 with wait 0 and blocks with wait 1.
  if (lock->held && lock->holder == std::this_thread::get_id()) {
    lock->host->violations.fetch_add(1);
    return 2;
  }
  if (wait == 0 && lock->held) return 1;
  // The condition is checked again on every wakeup, since wakeups can be spurious and another
  // thread may have taken the lock first. If the lock is free, this returns at once.
  lock->released.wait(guard, [lock] { return !lock->held; });
  lock->held = true;
  lock->holder = std::this_thread::get_id();
  lock->host->lock_acquisitions.fetch_add(1);
  return 0;
}

void lock_release(HostLock* self) {
  LockState* lock = LockState::from(self);
  {
    std::lock_guard<std::mutex> guard(lock->mutex);
    // A release by a thread other than the holder is counted and changes nothing, so the real
    // holder keeps the lock.
    if (!lock->held || lock->holder != std::this_thread::get_id()) {
      lock->host->violations.fetch_add(1);
      return;
    }
    lock->held = false;
  }
  // Sent after the mutex is let go, so the woken thread does not run straight into it. One wakeup
  // is enough, as only one waiter can take the lock.
  lock->released.notify_one();
}

}  // namespace

// ---- ReferenceHost --------------------------------------------------------------------------------

void ReferenceHost::Impl::init_message_service(MessageServiceState& state, MessageSink* sink) {
  // Stores the address of state in its own handle, so state must already be at its final place: a
  // member of Impl or an object on the heap.
  state.handle = {{messages_format, messages_print, messages_compose, messages_report}, &state};
  state.host = this;
  state.sink = sink;
}

ReferenceHost::Impl::Impl(MessageSink* sink) : host_word(process_word()), frozen_clock(monotonic_seconds()) {
  init_message_service(main_messages, sink);
  // Takes the addresses of the message and locale records, which are members of this object. They
  // are valid whether or not those records have been filled yet.
  context = {{context_current_task, context_name_present, context_name_value_get, context_name_value_set,
              &main_messages.handle.ops, context_map_case, context_system_info, &locale.ops},
             this};
  locale = {{locale_convert}, this};
  parent = {{parent_open_journal, parent_create_pool}, this};
  // The processor is queried once and the four variants are copies, differing only in the fields
  // the two switches stand for.
  const ProcessorRecord valid = read_processor_record();
  for (int invalid = 0; invalid < 2; ++invalid) {
    for (int no_rng = 0; no_rng < 2; ++no_rng) {
      ProcessorRecord& record = processor[invalid][no_rng];
      record = valid;
      if (invalid != 0) record.invalid = 1;
      if (no_rng != 0)
        reinterpret_cast<uint8_t*>(&record)[QV_PROCESSOR_RDRAND_BYTE] &= ~QV_PROCESSOR_RDRAND_BIT;
    }
  }
}

ReferenceHost::ReferenceHost(MessageSink* sink) : impl_(std::make_unique<Impl>(sink)) {}
// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// Impl.
ReferenceHost::~ReferenceHost() = default;

// The same record is returned each time, so a module that kept an earlier pointer also sees the
// slots changed here.
HostContext* ReferenceHost::context() {
  // Slots are written only when a switch changed them, so that handing out the record again does not
  // disturb a module that reads it meanwhile.
  HostContext& record = impl_->context.ops;
  MessageService* const messages =
      impl_->faults.no_message_service ? nullptr : &impl_->main_messages.handle.ops;
  const auto map_case = impl_->faults.no_case_mapping ? nullptr : context_map_case;
  if (record.messages != messages) record.messages = messages;
  if (record.map_case != map_case) record.map_case = map_case;
  return &record;
}

// Not affected by no_message_service, which only empties the slot in the context record.
MessageService* ReferenceHost::messages() {
  return &impl_->main_messages.handle.ops;
}
HostParent* ReferenceHost::parent() {
  return &impl_->parent.ops;
}
Faults& ReferenceHost::faults() {
  return impl_->faults;
}

// Skips the refuse_doubles and refuse_integers switches, which act only on what the module stores,
// so a test can still put numbers in place while they are on.
void ReferenceHost::set(std::u16string_view name, StoreValue value) {
  std::lock_guard<std::mutex> guard(impl_->store_mutex);
  impl_->store.insert_or_assign(std::u16string(name), std::move(value));
  impl_->store_changed();
}
void ReferenceHost::set_text(std::u16string_view name, std::u16string_view text) {
  set(name, std::u16string(text));
}
void ReferenceHost::set_double(std::u16string_view name, double value) {
  set(name, value);
}
void ReferenceHost::set_integer(std::u16string_view name, int64_t value) {
  set(name, value);
}

void ReferenceHost::erase(std::u16string_view name) {
  std::lock_guard<std::mutex> guard(impl_->store_mutex);
  const auto found = impl_->store.find(name);
  if (found != impl_->store.end()) impl_->store.erase(found);
  // Counted even when the name was not there, so a new count does not prove that a value changed.
  // With the environment on, an erased library key may still be found there.
  impl_->store_changed();
}

std::optional<StoreValue> ReferenceHost::get(std::u16string_view name) const {
  std::lock_guard<std::mutex> guard(impl_->store_mutex);
  StoreValue environment;
  const StoreValue* found = impl_->lookup(name, &environment);
  if (found == nullptr) return std::nullopt;
  // Returned as a copy, since found points into the store or at the local above, and neither may
  // be used once this function returns.
  return *found;
}

void ReferenceHost::read_environment(bool on) {
  std::lock_guard<std::mutex> guard(impl_->store_mutex);
  impl_->environment = on;
  // Switching the environment on or off can change what a lookup answers without touching the
  // store, so it counts as a change. A variable altered later in the environment itself does not
  // move the count.
  impl_->store_changed();
}

// Ignores the no_pools switch and lets exceptions through, unlike the operation the module calls.
Pool* ReferenceHost::create_pool(std::u16string_view name) {
  return impl_->pools.create(utf8(name));
}
int64_t ReferenceHost::live_blocks() const {
  return impl_->pools.live_blocks_total.load();
}
int64_t ReferenceHost::allocations() const {
  return impl_->pools.allocations.load();
}
int64_t ReferenceHost::live_blocks(const Pool* pool) const {
  return impl_->pools.live_blocks(pool);
}
int64_t ReferenceHost::live_pools() const {
  return impl_->pools.live_pools.load();
}
int64_t ReferenceHost::contract_violations() const {
  return impl_->violations.load();
}
int64_t ReferenceHost::lock_acquisitions() const {
  return impl_->lock_acquisitions.load();
}

// Returns a copy made under the lock, so the caller can go through it while journals go on
// recording.
std::vector<std::string> ReferenceHost::journal_calls() const {
  std::lock_guard<std::mutex> guard(impl_->records_mutex);
  return impl_->journal_calls;
}

CallContext* ReferenceHost::new_call_context(bool with_lock, bool with_pool) {
  auto site = std::make_unique<CallSite>();
  // Made directly through the registry, so no_pools does not keep a call context from getting its
  // pool.
  if (with_pool) site->context.pool = impl_->pools.create("call context pool");
  if (with_lock) {
    site->lock = std::make_unique<LockState>();
    site->lock->handle = {{lock_acquire, lock_release}, site->lock.get()};
    site->lock->host = impl_.get();
    site->context.lock = &site->lock->handle.ops;
  }
  // Taken before the move below, after which site is empty; the object itself stays where it is.
  CallContext* context = &site->context;
  std::lock_guard<std::mutex> guard(impl_->records_mutex);
  impl_->call_sites.push_back(std::move(site));
  return context;
}

// Shares the host, so the fail_report switch covers this service too; only the sink is its own.
MessageService* ReferenceHost::new_message_service(MessageSink* sink) {
  auto state = std::make_unique<MessageServiceState>();
  impl_->init_message_service(*state, sink);
  MessageService* record = &state->handle.ops;
  std::lock_guard<std::mutex> guard(impl_->records_mutex);
  impl_->extra_messages.push_back(std::move(state));
  return record;
}

}  // namespace qvhost
