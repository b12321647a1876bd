// The host's message catalogue: the text behind every status code the module raises or passes on.
// Each text's conversions take the code's arguments in the order the raiser passes them; the comment
// gives that list. A leading "%1z", "%2z" or "%3z" gives the display level of the permutation routines'
// messages (error, warning, note).
#include <cstdint>
#include <iterator>

#include "host/reference_host.h"

namespace qvhost {
namespace {

struct CatalogueEntry {
  uint32_t code;
  const char16_t* text;
};

constexpr CatalogueEntry kCatalogue[] = {
    // Stream set-up and seed mapping.
    // (double seed, UTF-16 method label)
    {QV_RNG_SEED_IGNORED, u"The seed %g is ignored: method %s takes no seed."},
    // (double seed, uint64 max_seed, UTF-16 method label, uint64 seed used, the same seed again)
    {QV_RNG_SEED_REPLACED,
     u"The seed %g is not a whole number from 1 to %llu as method %s needs; the seed %llu (0x%llx) is used "
     u"instead."},
    // (double seed, uint64 limit, double mapped value)
    {QV_RNG_SEED_MAPPING, u"Mapping the seed %g into the range 1 to %llu gave %g, which lies outside it."},
    // (double key, UTF-16 method label)
    {QV_RNG_KEY_IGNORED, u"The key %g is ignored: method %s takes no key."},
    // (double key, uint64 max_key, UTF-16 method label)
    {QV_RNG_KEY_NOT_VALID,
     u"The key %g is not valid: it must be a whole number from 0 to %llu for method %s."},
    // (uint64 key, uint64 limit, UTF-16 method label)
    {QV_RNG_KEY_TOO_LARGE, u"The key %llu exceeds the limit %llu of method %s."},
    // (8-bit method text, uint64 seed)
    {QV_RNG_ANNOUNCE, u"Random numbers come from %hs; seed %llu."},
    // (8-bit method text, uint64 seed, the same seed again)
    {QV_RNG_ANNOUNCE_SEED, u"Random numbers come from %hs with seed %llu (0x%llx)."},
    // (8-bit method text, uint64 seed, the same seed, uint64 key, the same key)
    {QV_RNG_ANNOUNCE_KEY, u"Random numbers come from %hs with seed %llu (0x%llx) and key %llu (0x%llx)."},
    // (8-bit engine description)
    {QV_RNG_REGISTERED, u"Random-number method registered: %hs."},
    // (8-bit engine name, int64 state storage size in bytes)
    {QV_RNG_DESCRIBED, u"Method %hs keeps %lli bytes of state."},

    // Set-up statuses (no arguments).
    {QV_RNG_NAME_NOT_USABLE, u"The random-number method name is not known or is too long; MTHYBRID is used."},
    {QV_RNG_NO_HARDWARE,
     u"The random-number method needs the processor's hardware generator, which it lacks; MTHYBRID is used."},
    {QV_RNG_SEED_NOT_TAKEN, u"A seed was given to a random-number method that takes none."},
    {QV_RNG_KEY_NOT_TAKEN, u"A key was given to a random-number method that takes none."},
    {QV_RNG_KEY_INVALID, u"The random-number key is not valid or is too large."},

    // Configuration access.
    // (int text length, UTF-16 text, int key length, UTF-16 key, int64 -2^53, int64 2^53)
    {QV_RNG_BAD_COUNT, u"The value '%.*S' of %.*S is not a whole number from %lli to %lli."},
    // (int text length, UTF-16 text, int key length, UTF-16 key)
    {QV_RNG_UNKNOWN_KEYWORD, u"The value '%.*S' of %.*S is not one of its keywords; the default applies."},
    // (int key length, UTF-16 key)
    {QV_RNG_LIMIT_USED_UP, u"The limit %.*S is used up; further messages of its kind are not shown."},

    // Permutation routines. Each argument list ends with an extra 0 that the texts do not show.
    // (int limit, 8-bit routine name)
    {QV_PERM_LIMIT_NOTICE,
     u"%3zNo more than %i argument messages are shown for each call of %hs; later ones are suppressed."},
    // (8-bit routine name, int argument position)
    {QV_PERM_ARGUMENT_UNUSABLE, u"%1z%hs: argument %i cannot be used."},
    // (8-bit routine name, int position of the first permuted argument)
    {QV_PERM_FIRST_NOT_PERMUTABLE, u"%1z%hs: argument %i has a type whose values cannot be permuted."},
    // (8-bit routine name, int first position, int argument position)
    {QV_PERM_TYPE_DIFFERS,
     u"%1z%hs: every argument must have the type of argument %i; argument %i has another type."},
    // (8-bit routine name, int first position, uint64 its length, int argument position, uint64 its length)
    {QV_PERM_LENGTH_DIFFERS, u"%1z%hs: argument %i has length %lli, but argument %i has length %lli."},
    // (8-bit routine name, int first position, int its kind code, int argument position, int its kind code)
    {QV_PERM_KIND_DIFFERS, u"%1z%hs: argument %i has kind code %i, but argument %i has kind code %i."},
    // (8-bit routine name, int position of the longest value, uint64 its length, int argument position,
    //  uint64 that argument's greatest length)
    {QV_PERM_CANNOT_HOLD_LONGEST,
     u"%1z%hs: argument %i holds a value of length %lli, which argument %i cannot hold (its greatest "
     u"length is %lli)."},

    // Host statuses (no arguments).
    {QV_HOST_NO_MEMORY, u"Memory is exhausted."},
    {QV_HOST_OTHER_TYPE, u"The name holds a value of another type."},
    {QV_HOST_OTHER_TYPE_TEXT, u"The name holds a text where a number was asked for."},
    {QV_HOST_NO_VALUE, u"The name has no value."},
    {kHostTruncated, u"The text did not fit into the space given and was cut short."},
    {kHostBadRequest, u"The host could not serve the request: an argument is missing or out of range."},
    {kHostMessageFailed, u"The message service could not show a message."},

    // Routine results (no arguments).
    {QV_ROUTINE_REJECTED, u"The routine's arguments were rejected."},
    {QV_ROUTINE_NO_MEMORY, u"There is not enough memory for the routine call."},
    {QV_ROUTINE_NOT_DONE, u"Two values could not be exchanged, or k is out of range."},
};

}  // namespace

const char16_t* ReferenceHost::catalogue_text(uint32_t code) {
  for (const CatalogueEntry& entry : kCatalogue) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

std::vector<uint32_t> ReferenceHost::catalogue_codes() {
  std::vector<uint32_t> codes;
  codes.reserve(std::size(kCatalogue));
  for (const CatalogueEntry& entry : kCatalogue)
    codes.push_back(entry.code);
  return codes;
}

}  // namespace qvhost
