// Method names as users write them: the list of names and aliases with what each selects, the names
// closest to a mistyped one, and the message of an unknown method.
#include <algorithm>
#include <bit>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/stream_internal.h"
#include "engines/conversion_slots.h"
#include "engines/engine_table.h"
#include "engines/hardware.h"
#include "host/reference_host.h"
#include "qvalea/seeds.hpp"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"
#include "stream/stream_request.h"

namespace qvalea {
namespace {

// Edits (insertions, deletions, substitutions) from a to b, letters compared without case.
size_t edit_distance(std::string_view a, std::string_view b) {
  // One row of the distance table is enough: before pass i, row[j] holds the edits from the first
  // i - 1 letters of a to the first j letters of b. It starts as the row for no letters of a,
  // where reaching j letters takes j insertions.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value one column to the left, which the writes to row would
    // otherwise destroy before the substitution case reads it.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // std::tolower is undefined for negative values other than EOF, so a char beyond ASCII has
      // to pass through unsigned char first.
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The cheapest of dropping a letter of a, inserting a letter of b, and keeping or replacing
      // the letter. From "mt" to "MT1" the last row ends as 2, 1, 0, 1, so the distance is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Lets the engine register into a local record and reads the answers from it, so the aliases of
// one engine differ only in info.name.
MethodInfo method_info(const qv::EngineEntry& engine, const char16_t* name) {
  qv::RngMethod method{};
  engine.register_engine(&method, 0);
  MethodInfo info;
  info.name = qvhost::utf8(name);
  info.engine = method.name;
  info.description = method.description;
  info.seed_bits = takes_seed(method) ? method.seed_bits : 0;
  info.max_seed = takes_seed(method) ? method.max_seed : 0;
  info.max_key = takes_key(method) ? qv::usable_key_limit(&method) : 0;
  // Follows from max_key, so it must come after it: a limit of 4294967295 gives 32 bits, and 0 (no
  // key taken) gives 0.
  info.key_bits = std::bit_width(info.max_key);
  info.needs_hardware = method.state_bytes == 0;
  info.available = !info.needs_hardware || qv::hw_available() == 1;
  info.native_bits = native64(method) ? 64 : 32;
  info.seekable = seekable(method);
  return info;
}

}  // namespace

std::string unknown_method_text(const StreamOptions& options) {
  if (options.method.empty())
    return "the configured method (OSENV.NYX_RNG_METHOD) is not known; " +
           status_text(status::unknown_method);
  std::string text = "unknown method '" + options.method + "'";
  const std::vector<std::string> similar = similar_method_names(options.method);
  // The first name is tested before the last, so a single suggestion still gets the opening words.
  // Three names read "; did you mean a, b or c?".
  for (size_t i = 0; i < similar.size(); ++i)
    text += (i == 0 ? "; did you mean " : i + 1 == similar.size() ? " or " : ", ") + similar[i];
  return text + (similar.empty() ? "" : "?");
}

std::vector<MethodInfo> methods() {
  ensure_host();
  HeldMessages quiet;  // the registration notes are not news here
  std::vector<MethodInfo> list;
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    for (const char16_t* name : engine.names) {
      if (name == nullptr) continue;
      list.push_back(method_info(engine, name));
    }
  }
  return list;
}

qv::RngMethod resolved_method(std::string_view method) {
  ensure_host();
  HeldMessages quiet;
  auto probe = std::make_unique<qv::RngStream>();
  // The view need not end in a null character, which c_str() guarantees.
  const std::string name(method);
  qv::stream_open_method(probe.get(), name.c_str());
  // Returned by value, because the probe and its record end with this function.
  return *probe->method;
}

std::string default_method() {
  return default_method(MethodUse::stream);
}

bool is_conversion_slot(std::string_view name) {
  return qv::find_conversion_slot(name) != nullptr;
}

std::vector<std::string> similar_names(std::string_view name, std::span<const std::string> candidates,
                                       size_t limit) {
  std::vector<std::pair<size_t, std::string>> ranked;
  for (const std::string& candidate : candidates) {
    // Repeated candidates are ranked once, so they cannot use up the limit; this comparison does
    // respect case.
    if (std::none_of(ranked.begin(), ranked.end(), [&](const auto& r) { return r.second == candidate; }))
      ranked.emplace_back(edit_distance(name, candidate), candidate);
  }
  // Stable, so names at equal distance keep the order in which the candidates came.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& [distance, text] : ranked) {
    // Sorted by distance, so the first name too far away ends the search. A 4-letter name allows 2
    // edits, a 10-letter one 5.
    if (names.size() >= limit || distance > std::max<size_t>(2, name.size() / 2)) break;
    names.push_back(text);
  }
  return names;
}

std::vector<std::string> similar_method_names(std::string_view name, size_t limit) {
  std::vector<std::string> names;
  for (const MethodInfo& info : methods())
    names.push_back(info.name);
  return similar_names(name, names, limit);
}

}  // namespace qvalea
