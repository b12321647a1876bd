// Method selection: resolves a method name (or the configured default) through the alias table to
// one engine and runs its registration routine; any name that cannot be honoured gives MTHYBRID and a
// status that stream set-up keeps.
#include <cstdint>
#include <cstring>

#include "abi/qvalea_abi.h"
#include "config/config.h"
#include "engines/hardware.h"
#include "frame/host_context.h"
#include "stream/method_aliases.h"
#include "stream/rng_stream.h"

namespace qv {
namespace {

constexpr uint32_t kNameNotUsable = 0x8c7fe80bu;
constexpr uint32_t kNoHardware = 0x8c7fe80cu;

constexpr int kLongestName = 15;
constexpr int32_t kConfiguredCapacity = 15;
constexpr char16_t kDefaultMethodKey[] = u"OSENV.NYX_RNG_METHOD";
constexpr int32_t kDefaultMethodKeyLength = sizeof kDefaultMethodKey / sizeof(char16_t) - 1;

using Alias = MethodAlias;

constexpr Alias alias(const char16_t* text, RegisterFn register_engine) {
  int32_t length = 0;
  while (text[length] != 0)
    ++length;
  return Alias{text, length, register_engine};
}

// Tried in this order; the first code unit picks the group.
constexpr Alias kAliases[] = {
    alias(u"XOR64", register_xor64),
    alias(u"XOR128", register_xor128),
    alias(u"XOR1024", register_xor1024),
    alias(u"XOR4096", register_xor4096),
    alias(u"XORGENS", register_xorgens),
    alias(u"TF", register_fry4x64),
    alias(u"TF2", register_fry2x64),
    alias(u"TF4", register_fry4x64),
    alias(u"THREEFRY", register_fry4x64),
    alias(u"THREEFRY2X32", register_fry2x32),
    alias(u"THREEFRY2X64", register_fry2x64),
    alias(u"THREEFRY4X64", register_fry4x64),
    alias(u"TRNG", register_rdrand),
    alias(u"SUBKEY32", register_subkey32),
    alias(u"SUBKEY64", register_subkey64),
    alias(u"RANUNI", register_ranuni),
    alias(u"RDRAND", register_rdrand),
    alias(u"PCG", register_pcg64i),
    alias(u"PCG32I", register_pcg32i),
    alias(u"PCG64I", register_pcg64i),
    alias(u"MH3", register_mh3),
    alias(u"MT", register_mt64),
    alias(u"MT1998", register_mt1998),
    alias(u"MT2002", register_mt32),
    alias(u"MT32", register_mt32),
    alias(u"MT64", register_mt64),
    alias(u"MTHYBRID", register_mthybrid),
    alias(u"HARD", register_rdrand),
    alias(u"HARDWARE", register_rdrand),
    alias(u"FRY2X32", register_fry2x32),
    alias(u"FRY2X64", register_fry2x64),
    alias(u"FRY4X64", register_fry4x64),
};

// Simple lower-case mapping of Basic Latin and Latin-1 capitals. No other character folds to an
// ASCII letter, so the table decides every comparison with the ASCII aliases.
constexpr char16_t fold_lower(char16_t unit) {
  if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 0x20);
  if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) return static_cast<char16_t>(unit + 0x20);
  return unit;
}
static_assert(fold_lower(u'M') == u'm' && fold_lower(u'm') == u'm' && fold_lower(0xC9) == 0xE9);

constexpr bool is_dispatch_letter(char16_t unit) {
  for (char16_t letter : u"fhmprstx")
    if (letter != 0 && fold_lower(unit) == letter) return true;
  return false;
}

bool same_name(const char16_t* name, int32_t length, const Alias& candidate) {
  if (length != candidate.length) return false;
  for (int32_t i = 0; i < length; ++i)
    if (fold_lower(name[i]) != fold_lower(candidate.text[i])) return false;
  return true;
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

// Turns an 8-bit name into UTF-16 through the host's transcoder; without one, byte by byte.
int32_t widen_name(const char* text, int32_t length, char16_t* target) {
  HostLocale* locale = host_context ? host_context->locale : nullptr;
  if (locale == nullptr || locale->convert == nullptr) {
    for (int32_t i = 0; i < length; ++i)
      target[i] = static_cast<unsigned char>(text[i]);
    return length;
  }
  int64_t written = 0;
  const uint32_t status = locale->convert(locale, text, length, target, int64_t{2} * length, &written, 0);
  if (status != 0) {
    MessageService* messages = host_messages();
    if (messages != nullptr) messages->report(messages, QV_LEVEL_ERROR, status);
  }
  if (written < 0) written = 0;
  if (written > length) written = length;
  return static_cast<int32_t>(written);
}

uint32_t fall_back(RngMethod* method, uint64_t flags, uint32_t status) {
  register_mthybrid(method, flags);
  return status;
}

}  // namespace

int32_t method_alias_count() {
  return static_cast<int32_t>(sizeof kAliases / sizeof kAliases[0]);
}
const MethodAlias& method_alias(int32_t index) {
  return kAliases[index];
}

uint32_t select_method(const void* name, int64_t length, RngMethod* method, uint64_t flags) {
  if (method == nullptr) return 0;
  // The name is copied out first: registration rewrites the record the request may point into.
  char16_t wanted[kLongestName + 1] = {};
  int32_t wanted_length = 0;
  if (name != nullptr) {
    if ((flags & kStreamRequestWide) != 0) {
      const char16_t* text = static_cast<const char16_t*>(name);
      const int64_t remaining = trim_blanks(text, text_length(text, length));
      if (remaining > kLongestName) return fall_back(method, flags, kNameNotUsable);
      wanted_length = static_cast<int32_t>(remaining);
      std::memcpy(wanted, text, sizeof(char16_t) * wanted_length);
    } else {
      const char* text = static_cast<const char*>(name);
      const int64_t remaining = trim_blanks(text, text_length(text, length));
      if (remaining > kLongestName) return fall_back(method, flags, kNameNotUsable);
      wanted_length = widen_name(text, static_cast<int32_t>(remaining), wanted);
    }
  }
  if (wanted_length == 0) {
    // The configured text is used as read, without trimming.
    wanted_length = config_get_text(kDefaultMethodKey, kDefaultMethodKeyLength, wanted, kConfiguredCapacity);
    if (wanted_length < 0) wanted_length = 0;
    if (wanted_length > kConfiguredCapacity - 1) wanted_length = kConfiguredCapacity - 1;
    if (wanted_length == 0) return fall_back(method, flags, 0);
  }
  if (!is_dispatch_letter(wanted[0])) return fall_back(method, flags, kNameNotUsable);

  const Alias* match = nullptr;
  for (const Alias& candidate : kAliases) {
    if (fold_lower(candidate.text[0]) != fold_lower(wanted[0])) continue;
    if (same_name(wanted, wanted_length, candidate)) {
      match = &candidate;
      break;
    }
  }
  if (match == nullptr) return fall_back(method, flags, kNameNotUsable);
  match->register_engine(method, flags);

  // Only the stateless hardware engine has no state; it needs the processor's instruction.
  if (method->state_bytes == 0 && hw_available() != 1) return fall_back(method, flags, kNoHardware);
  return 0;
}

}  // namespace qv
