// Arbitrary contents under every configuration key the module reads (texts, doubles, integers, wrong
// types), then a stream set-up and a few messages: set-up always ends with a usable stream and one of
// its documented statuses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/messages.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "stream/rng_stream.h"

namespace {

// Turns each fuzz input into a set of configuration values and host faults, then sets up a stream
// under them, draws one uniform and sends three messages. Keys are erased first, the fault
// switches are set next, and the values are stored before set-up runs. A broken expectation calls
// abort, which the fuzzer records as a crash.
constexpr const char16_t* kKeys[] = {u"OSENV.NYX_RNG_METHOD",
                                     u"OSENV.NYX_RNG_SEVERITY",
                                     u"OSENV.NYX_RNG_MESSAGES",
                                     u"OSENV.NYX_RNG_ERROR_LIMIT",
                                     u"OSENV.NYX_RNG_NOTE_LIMIT",
                                     u"OSENV.NYX_QVNR_DEBUG",
                                     u"qvbug.RNGSEED"};

// Mixes case, padding, number formats and the empty text. The last entry starts with U+017F, a
// non-ASCII letter whose upper case is the ASCII S.
constexpr const char16_t* kWords[] = {
    u"ALL",    u"none", u" NOTE",    u"note   ", u"ERROR", u"warn", u"INFO", u"MT",  u"xor64", u"pcg32i",
    u"RDRAND", u"TF2",  u" 20.000 ", u"12abc",   u"-5",    u"1",    u"0",    u"1.5", u"",      u"\u017fOME"};

std::u16string fuzz_text(qvfuzz::FuzzInput& input) {
  const uint8_t kind = input.byte();
  // Half of the kinds pick a listed word: kind 45 gives 45 % 20 = 5, "warn".
  if (kind < 128) return kWords[kind % (sizeof(kWords) / sizeof(kWords[0]))];
  // Raw units, 0 to 39 of them, may include NULs and unpaired surrogates.
  std::u16string text(input.byte() % 40, u'\0');
  for (char16_t& unit : text)
    unit = input.value<char16_t>();
  return text;
}

bool documented_status(uint32_t status) {
  switch (status) {
    case 0:
    case QV_RNG_NAME_NOT_USABLE:
    case QV_RNG_NO_HARDWARE:
    case QV_RNG_SEED_NOT_TAKEN:
    case QV_RNG_KEY_NOT_TAKEN:
    case QV_RNG_KEY_INVALID:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::FuzzInput input(data, size);
  qvhost::ReferenceHost& host = qvfuzz::fuzz_host().host;
  // A key that draws case 0 below must be absent, not left with an earlier input's value.
  for (const char16_t* key : kKeys)
    host.erase(key);
  host.faults().refuse_integers = input.flag();
  host.faults().no_case_mapping = input.flag();
  host.faults().no_hardware_rng = input.flag();
  host.faults().clock_never_ticks = false;

  for (const char16_t* key : kKeys) {
    switch (input.byte() % 5) {
      case 0:
        break;
      case 1:
        host.set_text(key, fuzz_text(input));
        break;
      case 2:
        host.set_double(key, input.interesting_double());
        break;
      case 3:
        host.set_integer(key, input.value<int64_t>());
        break;
      default:
        // Gives small integers from -10 to 245, on both sides of zero.
        host.set_integer(key, static_cast<int64_t>(input.byte()) - 10);
        break;
    }
  }
  qvfuzz::fuzz_host();  // the fault switches change the context's slots

  static qv::RngStream stream;
  // The stream is static and outlives the call, so what the previous input left in it is cleared
  // before set-up.
  std::memset(&stream, 0, sizeof stream);
  stream.seed_value = input.flag() ? input.interesting_double() : 0.0;
  stream.key_value = input.flag() ? input.interesting_double() : 0.0;
  if (qv::stream_init(&stream) != 0) std::abort();
  if (!documented_status(stream.status)) std::abort();
  const double u = stream.uniform(stream.engine_state);
  // Written as a negated range so that a NaN, which fails both comparisons, aborts too.
  if (!(u >= 0.0 && u <= 1.0)) std::abort();

  qv::rng_message(1, QV_RNG_REGISTERED, "fuzzing");
  qv::rng_message(3, QV_RNG_SEED_IGNORED, 1.5, static_cast<const char16_t*>(stream.method_label));
  qv::rng_message(4, QV_RNG_SEED_MAPPING, 2.0, static_cast<uint64_t>(7), 3.0);
  return 0;
}
