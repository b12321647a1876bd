// Method selection: resolves a method name (or the configured default) through the alias table to
// one engine and runs its registration routine; any name that cannot be honoured gives MTHYBRID and a
// status that stream set-up keeps.
#include <emmintrin.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "abi/qvalea_abi.h"
#include "config/config.h"
#include "config/settings_cache.h"
#include "core/host_context.h"
#include "engines/engine_table.h"
#include "engines/hardware.h"
#include "stream/rng_stream.h"
#include "stream/seed_slots.h"

namespace qv {
namespace {

constexpr int kLongestName = 15;
constexpr int32_t kConfiguredCapacity = 15;
constexpr char16_t kDefaultMethodKey[] = u"OSENV.NYX_RNG_METHOD";
constexpr int32_t kDefaultMethodKeyLength = sizeof kDefaultMethodKey / sizeof(char16_t) - 1;

// Simple lower-case mapping of Basic Latin and Latin-1 capitals. No other character folds to an
// ASCII letter, so the table decides every comparison with the ASCII aliases.
constexpr char16_t fold_lower(char16_t unit) {
  if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 0x20);
  if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) return static_cast<char16_t>(unit + 0x20);
  return unit;
}
static_assert(fold_lower(u'M') == u'm' && fold_lower(u'm') == u'm' && fold_lower(0xC9) == 0xE9);

// A name is looked up only when its first character starts some method name.
constexpr bool starts_some_name(char16_t unit) {
  for (const EngineEntry& engine : kEngineTable)
    for (const char16_t* name : engine.names)
      if (name != nullptr && fold_lower(name[0]) == fold_lower(unit)) return true;
  return false;
}

// The names start with ASCII letters, and only Basic Latin folds onto them: a table of the first 256
// code units answers for every unit.
constexpr int32_t kDispatchUnits = 256;
constexpr std::array<bool, kDispatchUnits> kStartsSomeName = [] {
  std::array<bool, kDispatchUnits> starts{};
  for (int32_t unit = 0; unit < kDispatchUnits; ++unit)
    starts[unit] = starts_some_name(static_cast<char16_t>(unit));
  return starts;
}();
static_assert([] {
  for (const EngineEntry& engine : kEngineTable)
    for (const char16_t* name : engine.names)
      if (name != nullptr && name[0] >= 0x80) return false;
  return true;
}());

bool is_dispatch_letter(char16_t unit) {
  return unit < kDispatchUnits && kStartsSomeName[unit];
}
static_assert(starts_some_name(u'm') && starts_some_name(u'X') && !starts_some_name(u'a'));

// Every name of the engine table, folded to lower case, as the words of sixteen units (zero after the
// name) and its engine row, in a hash table built at compile time: resolving a name folds it, hashes it
// and compares whole names along one short chain. Names are entered in table order, so the first row
// with a name is the one found.
constexpr int32_t count_names() {
  int32_t count = 0;
  for (const EngineEntry& engine : kEngineTable)
    for (const char16_t* name : engine.names)
      if (name != nullptr) ++count;
  return count;
}
constexpr int32_t kNameCount = count_names();
constexpr int kNameBucketBits = 7;
constexpr size_t kNameBucketCount = size_t{1} << kNameBucketBits;
static_assert(2 * kNameCount <= static_cast<int32_t>(kNameBucketCount));

using NameWords = std::array<uint64_t, kRecordNameWords>;

struct FoldedNames {
  std::array<NameWords, kNameCount> names;
  std::array<int32_t, kNameCount> engines;
  std::array<int32_t, kNameBucketCount> buckets;  // an index into names, or -1
};

constexpr FoldedNames fold_names() {
  FoldedNames folded{};
  for (int32_t& bucket : folded.buckets)
    bucket = -1;
  int32_t next = 0;
  for (int32_t engine = 0; engine < kEngineCount; ++engine) {
    for (const char16_t* name : kEngineTable[engine].names) {
      if (name == nullptr) continue;
      char16_t text[kLongestName + 1] = {};
      for (int32_t k = 0; name[k] != 0; ++k)
        text[k] = fold_lower(name[k]);
      folded.names[next] = record_name_words(text);
      folded.engines[next] = engine;
      size_t bucket = name_bucket(folded.names[next][0], folded.names[next][1], kNameBucketBits);
      while (folded.buckets[bucket] >= 0)
        bucket = (bucket + 1) % kNameBucketCount;
      folded.buckets[bucket] = next++;
    }
  }
  return folded;
}
constexpr FoldedNames kFoldedNames = fold_names();
static_assert([] {
  for (const EngineEntry& engine : kEngineTable)
    for (const char16_t* name : engine.names) {
      int32_t length = 0;
      while (name != nullptr && name[length] != 0)
        ++length;
      if (name != nullptr && (length < 1 || length > kLongestName)) return false;
    }
  return true;
}());

// The table row of the engine that a name selects, or -1.
int32_t find_engine(const char16_t* name, int32_t length) {
  if (length < 1 || length > kLongestName) return -1;
  NameWords words{};  // built in registers, as record_name_words builds the table's
  for (int32_t i = 0; i < length; ++i) {
    if (name[i] == 0) return -1;  // no name holds a NUL, which the words could not tell from the end
    words[i / 4] |= uint64_t{fold_lower(name[i])} << (16 * (i % 4));
  }
  for (size_t bucket = name_bucket(words[0], words[1], kNameBucketBits);;
       bucket = (bucket + 1) % kNameBucketCount) {
    const int32_t entry = kFoldedNames.buckets[bucket];
    if (entry < 0) return -1;
    if (kFoldedNames.names[entry] == words) return kFoldedNames.engines[entry];
  }
}

template <class Char>
int64_t text_length(const Char* text, int64_t length) {
  if (length >= 0) return length;
  int64_t measured = 0;
  while (text[measured] != 0)
    ++measured;
  return measured;
}

// Drops trailing blanks and, when characters remain, leading blanks. Returns the remaining length.
template <class Char>
int64_t trim_blanks(const Char*& text, int64_t length) {
  while (length > 0 && text[length - 1] == Char(' '))
    --length;
  while (length > 0 && text[0] == Char(' ')) {
    ++text;
    --length;
  }
  return length;
}

// Turns an 8-bit name into UTF-16 through the host's transcoder; without one, byte by byte. A failure
// of the transcoder is reported and clears *clean.
int32_t widen_name(const char* text, int32_t length, char16_t* target, bool* clean) {
  HostLocale* locale = host_context ? host_context->locale : nullptr;
  if (locale == nullptr || locale->convert == nullptr) {
    for (int32_t i = 0; i < length; ++i)
      target[i] = static_cast<unsigned char>(text[i]);
    return length;
  }
  int64_t written = 0;
  const uint32_t status = locale->convert(locale, text, length, target, int64_t{2} * length, &written, 0);
  if (status != 0) {
    *clean = false;
    MessageService* messages = host_messages();
    if (messages != nullptr) messages->report(messages, QV_LEVEL_ERROR, status);
  }
  if (written < 0) written = 0;
  if (written > length) written = length;
  return static_cast<int32_t>(written);
}

// Every description fits the record whole, so a copied record's note reads as registration's.
static_assert([] {
  for (const EngineEntry& engine : kEngineTable) {
    int32_t length = 0;
    while (engine.values->description[length] != '\0')
      ++length;
    if (length >= static_cast<int32_t>(sizeof(RngMethod::description))) return false;
  }
  return true;
}());

// An engine's record as its registration filled it (seed slots included), kept by the first stream of
// the engine: the routines read nothing but their engine's values (not the stream flags either), so
// every later registration gives the same bytes.
struct BuiltRecord {
  enum Stage : uint8_t { kNone, kKeeping, kKept };
  std::atomic<uint8_t> stage{kNone};
  RngMethod record{};
};

BuiltRecord& built_record(int32_t engine) {
  static BuiltRecord records[kEngineCount];
  return records[engine];
}

// Sixteen bytes at a time after the first eight: GCC inlines a copy of this size as a string move,
// which starts slowly, and pieces that start at the wide name (offset 88) let the reads of the name
// that follow (engine_row) take it straight from these stores.
void copy_record(const RngMethod* from, RngMethod* to) {
  static_assert(std::is_trivially_copyable_v<RngMethod>);
  static_assert(offsetof(RngMethod, wide_name) % sizeof(__m128i) == sizeof(uint64_t));
  static_assert((sizeof(RngMethod) - sizeof(uint64_t)) % sizeof(__m128i) == 0);
  const auto* source = reinterpret_cast<const unsigned char*>(from);
  auto* target = reinterpret_cast<unsigned char*>(to);
  std::memcpy(target, source, sizeof(uint64_t));
#pragma GCC unroll 32
  for (size_t done = sizeof(uint64_t); done < sizeof(RngMethod); done += sizeof(__m128i))
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + done),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done)));
}

// Registers the engine into method: the kept record copied, with its note where notes are shown, or
// registration run and its record kept.
void register_selected(RngMethod* method, int32_t engine, uint64_t flags, bool notes_shown) {
  BuiltRecord& built = built_record(engine);
  if (built.stage.load(std::memory_order_acquire) == BuiltRecord::kKept) {
    copy_record(&built.record, method);
    if (notes_shown) note_registration(*method);
    return;
  }
  register_engine(method, engine, flags);
  uint8_t expected = BuiltRecord::kNone;
  if (built.stage.compare_exchange_strong(expected, BuiltRecord::kKeeping, std::memory_order_acq_rel)) {
    built.record = *method;
    built.stage.store(BuiltRecord::kKept, std::memory_order_release);
  }
}

uint32_t fall_back(RngMethod* method, uint64_t flags, bool notes_shown, uint32_t status) {
  register_selected(method, kDefaultEngine, flags, notes_shown);
  return status;
}

// Resolution itself; *clean is cleared when the host's transcoder failed.
uint32_t resolve_and_register(const void* name, int64_t length, RngMethod* method, uint64_t flags,
                              bool notes_shown, bool* clean) {
  // The name is copied out first: registration rewrites the record the request may point into.
  char16_t wanted[kLongestName + 1] = {};
  int32_t wanted_length = 0;
  if (name != nullptr) {
    if ((flags & kStreamRequestWide) != 0) {
      const char16_t* text = static_cast<const char16_t*>(name);
      const int64_t remaining = trim_blanks(text, text_length(text, length));
      if (remaining > kLongestName) return fall_back(method, flags, notes_shown, QV_RNG_NAME_NOT_USABLE);
      wanted_length = static_cast<int32_t>(remaining);
      std::memcpy(wanted, text, sizeof(char16_t) * wanted_length);
    } else {
      const char* text = static_cast<const char*>(name);
      const int64_t remaining = trim_blanks(text, text_length(text, length));
      if (remaining > kLongestName) return fall_back(method, flags, notes_shown, QV_RNG_NAME_NOT_USABLE);
      wanted_length = widen_name(text, static_cast<int32_t>(remaining), wanted, clean);
    }
  }
  if (wanted_length == 0) {
    // The configured text is used as read, without trimming.
    wanted_length = config_get_text(kDefaultMethodKey, kDefaultMethodKeyLength, wanted, kConfiguredCapacity);
    if (wanted_length < 0) wanted_length = 0;
    if (wanted_length > kConfiguredCapacity - 1) wanted_length = kConfiguredCapacity - 1;
    if (wanted_length == 0) return fall_back(method, flags, notes_shown, 0);
  }
  if (!is_dispatch_letter(wanted[0])) return fall_back(method, flags, notes_shown, QV_RNG_NAME_NOT_USABLE);

  const int32_t engine = find_engine(wanted, wanted_length);
  if (engine < 0) return fall_back(method, flags, notes_shown, QV_RNG_NAME_NOT_USABLE);
  register_selected(method, engine, flags, notes_shown);

  // Only the stateless hardware engine has no state; it needs the processor's instruction.
  if (method->state_bytes == 0 && hw_available() != 1)
    return fall_back(method, flags, notes_shown, QV_RNG_NO_HARDWARE);
  return 0;
}

// The last 8-bit name this thread resolved, as given, with what it resolved to: valid for the same
// host context, transcoder and store record at the same change count. Only a resolution without notes,
// without a transcoder failure (which is reported at every resolution) and onto an engine with state
// (the hardware engine's fallback asks the processor each time) is kept.
constexpr int64_t kLongestKeptRequest = 16;
struct LastResolution {
  const StoreRecord* record = nullptr;  // null: nothing kept
  uint64_t changes = 0;
  HostContext* context = nullptr;
  HostLocale* locale = nullptr;
  decltype(HostLocale::convert) convert = nullptr;
  int64_t length = 0;
  char name[kLongestKeptRequest] = {};
  int32_t engine = -1;
  uint32_t status = 0;
};
thread_local LastResolution last_resolution;

// What a kept resolution must match besides the name.
struct ResolutionContext {
  const StoreRecord* record;
  uint64_t changes;
  HostContext* context;
  HostLocale* locale;
  decltype(HostLocale::convert) convert;
};

ResolutionContext resolution_context(const StoreSettings& store) {
  HostContext* context = host_context;
  HostLocale* locale = context != nullptr ? context->locale : nullptr;
  return {store.record(), store.changes(), context, locale, locale != nullptr ? locale->convert : nullptr};
}

bool matches(const LastResolution& kept, const ResolutionContext& now, const char* name, int64_t length) {
  return kept.record != nullptr && kept.record == now.record && kept.changes == now.changes &&
         kept.context == now.context && kept.locale == now.locale && kept.convert == now.convert &&
         kept.length == length && std::memcmp(kept.name, name, static_cast<size_t>(length)) == 0;
}

void keep_resolution(const ResolutionContext& now, const char* name, int64_t length, int32_t engine,
                     uint32_t status) {
  LastResolution& kept = last_resolution;
  kept.record = now.record;
  kept.changes = now.changes;
  kept.context = now.context;
  kept.locale = now.locale;
  kept.convert = now.convert;
  kept.length = length;
  std::memcpy(kept.name, name, static_cast<size_t>(length));
  kept.engine = engine;
  kept.status = status;
}

}  // namespace

uint32_t select_method(const void* name, int64_t length, RngMethod* method, uint64_t flags) {
  return select_method(name, length, method, flags, true);
}

uint32_t select_method(const void* name, int64_t length, RngMethod* method, uint64_t flags,
                       bool notes_shown) {
  if (method == nullptr) return 0;
  bool clean = true;
  return resolve_and_register(name, length, method, flags, notes_shown, &clean);
}

uint32_t select_method(const void* name, int64_t length, RngMethod* method, uint64_t flags, bool notes_shown,
                       const StoreSettings& store) {
  if (method == nullptr) return 0;
  const char* text = static_cast<const char*>(name);
  const bool keepable = !notes_shown && store.record() != nullptr && text != nullptr &&
                        (flags & kStreamRequestWide) == 0 && length > 0 && length <= kLongestKeptRequest;
  if (!keepable) return select_method(name, length, method, flags, notes_shown);
  const ResolutionContext now = resolution_context(store);
  const LastResolution& kept = last_resolution;
  if (matches(kept, now, text, length)) {
    register_selected(method, kept.engine, flags, false);
    return kept.status;
  }
  bool clean = true;
  const uint32_t status = resolve_and_register(name, length, method, flags, false, &clean);
  const int32_t engine = engine_row(*method);
  if (clean && engine >= 0 && method->state_bytes != 0) keep_resolution(now, text, length, engine, status);
  return status;
}

}  // namespace qv
