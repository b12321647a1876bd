// The C++ library's status names stand alone in its installed header; here each is held to the code
// the module's host contract gives it, so that the two spellings cannot drift apart.
#include <cstdint>

#include "abi/qvalea_abi.h"
#include "qvalea/stream.hpp"

namespace {

namespace status = qvalea::status;

struct Pair {
  uint32_t library;
  uint32_t contract;
};

// The table is constexpr so that the comparison can run while compiling. A status name is held to
// its code only through a row here, so a new name needs its own row. Swapping two codes in the
// header fails as surely as a mistyped one, because each row compares a single pair by value.
constexpr Pair kPairs[] = {
    {status::ok, QV_OK},
    {status::unknown_method, QV_RNG_NAME_NOT_USABLE},
    {status::no_hardware, QV_RNG_NO_HARDWARE},
    {status::seed_not_taken, QV_RNG_SEED_NOT_TAKEN},
    {status::key_not_taken, QV_RNG_KEY_NOT_TAKEN},
    {status::key_invalid, QV_RNG_KEY_INVALID},
    {status::seed_ignored, QV_RNG_SEED_IGNORED},
    {status::seed_mapped, QV_RNG_SEED_REPLACED},
    {status::seed_mapping_out_of_range, QV_RNG_SEED_MAPPING},
    {status::key_ignored, QV_RNG_KEY_IGNORED},
    {status::key_not_valid, QV_RNG_KEY_NOT_VALID},
    {status::key_too_large, QV_RNG_KEY_TOO_LARGE},
    {status::announced, QV_RNG_ANNOUNCE},
    {status::announced_with_seed, QV_RNG_ANNOUNCE_SEED},
    {status::announced_with_seed_and_key, QV_RNG_ANNOUNCE_KEY},
    {status::method_registered, QV_RNG_REGISTERED},
    {status::method_state_size, QV_RNG_DESCRIBED},
    {status::setting_not_whole, QV_RNG_BAD_COUNT},
    {status::setting_not_keyword, QV_RNG_UNKNOWN_KEYWORD},
    {status::limit_used_up, QV_RNG_LIMIT_USED_UP},
    {status::argument_messages_limited, QV_PERM_LIMIT_NOTICE},
    {status::argument_unusable, QV_PERM_ARGUMENT_UNUSABLE},
    {status::argument_type_not_permutable, QV_PERM_FIRST_NOT_PERMUTABLE},
    {status::argument_type_differs, QV_PERM_TYPE_DIFFERS},
    {status::argument_length_differs, QV_PERM_LENGTH_DIFFERS},
    {status::argument_kind_differs, QV_PERM_KIND_DIFFERS},
    {status::argument_value_too_long, QV_PERM_CANNOT_HOLD_LONGEST},
    {status::routine_rejected, QV_ROUTINE_REJECTED},
    {status::routine_no_memory, QV_ROUTINE_NO_MEMORY},
    {status::routine_not_done, QV_ROUTINE_NOT_DONE},
    {status::no_memory, QV_HOST_NO_MEMORY},
    {status::value_of_other_type, QV_HOST_OTHER_TYPE},
    {status::text_where_number_asked, QV_HOST_OTHER_TYPE_TEXT},
    {status::no_value, QV_HOST_NO_VALUE},
};

// Stops at the first row whose two codes differ. The result is a plain yes or no, so it does not
// tell which row it was.
constexpr bool all_pairs_agree() {
  for (const Pair& pair : kPairs)
    if (pair.library != pair.contract) return false;
  return true;
}
// The whole check happens here, at compile time: there is no test to run, and a difference stops
// the build. The message cannot name the row, so after a failure compare the codes most recently
// changed in either header with the table.
static_assert(all_pairs_agree(), "a status name of qvalea/stream.hpp differs from the host contract's code");

}  // namespace
