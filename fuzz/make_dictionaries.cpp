// Writes a libFuzzer dictionary for every fuzz target into the folder given: the seeds, keys and key
// offsets at the edges of every method's limits (as bytes of every width and as text), the method names,
// the state fields and the saved form's markers, the distributions' names and the command line's words,
// all taken from the tables they live in.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "qvalea/distributions.hpp"
#include "qvalea/state.hpp"
#include "qvalea/stream.hpp"

namespace {

using Tokens = std::set<std::string>;

// Lays the value out lowest byte first, in as many bytes as its type has, so the caller's type
// sets the token's width. uint32_t 1024 gives 00 04 00 00. A negative value is sign-extended by
// the cast to 64 bits, but only its own bytes are kept: int32_t -20 gives EC FF FF FF.
template <class T>
std::string bytes_of(T value) {
  std::string out(sizeof value, '\0');
  for (size_t i = 0; i < sizeof value; ++i)
    out[i] = static_cast<char>(static_cast<uint64_t>(value) >> (8 * i));
  return out;
}

// Goes through the bit pattern, because bytes_of on the double itself would convert its value to
// an integer and lose the fraction.
std::string bytes_of_double(double value) {
  return bytes_of(std::bit_cast<uint64_t>(value));
}

// Puts a zero byte after each character, which is little-endian UTF-16 for ASCII text only. No
// terminator is added, so "ALL" becomes six bytes.
std::string utf16(std::string_view text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// The integers where a seed, key or key offset changes meaning: each method's limits and one past them,
// the 32-bit and 64-bit edges, the modulus of RANUNI and its multiples, the double's exact range.
std::vector<uint64_t> edge_integers() {
  std::vector<uint64_t> values = {0,
                                  1,
                                  5,
                                  1023,
                                  1024,
                                  (uint64_t{1} << 20) - 1,
                                  uint64_t{1} << 21,
                                  uint64_t{1} << 43,
                                  0x7ffffffe,
                                  0x7fffffff,
                                  0x80000000,
                                  0xfffffffe,
                                  0xffffffff,
                                  uint64_t{1} << 32,
                                  (uint64_t{1} << 32) + 5,
                                  uint64_t{1} << 40,
                                  uint64_t{1} << 53,
                                  (uint64_t{1} << 53) + 1,
                                  uint64_t{1} << 63,
                                  0xffffffff80000000ULL,
                                  ~uint64_t{0}};
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    for (uint64_t limit : {info.max_seed, info.max_key}) {
      values.push_back(limit);
      // A limit of 2^64 - 1 wraps to 0 here, which is harmless: 0 is in the list already and the
      // token set drops duplicates.
      values.push_back(limit + 1);
    }
  }
  return values;
}

const double kEdgeDoubles[] = {
    0.0,    -0.0,   1.0,   -1.0,   -1.5,   0.5,    2147483647.0,    4294967296.0,     0x1p53,
    0x1p63, 0x1p64, 1e300, -1e300, 5e-324, 1e-300, __builtin_inf(), -__builtin_inf(), __builtin_nan("")};

// Enters each edge integer in three forms: eight bytes, its low four bytes, and the nearest
// double. Forms may coincide with other tokens: 2^32 + 5 cut to 32 bits is the token of 5, and
// 2^53 + 1 as a double rounds to 2^53.
void add_numbers(Tokens& tokens) {
  for (uint64_t value : edge_integers()) {
    tokens.insert(bytes_of(value));
    tokens.insert(bytes_of(static_cast<uint32_t>(value)));
    tokens.insert(bytes_of_double(static_cast<double>(value)));
  }
  // Tokens are compared as bytes, not as numbers, so 0.0 and -0.0 stay two entries and a NaN is
  // stored like any other value.
  for (double value : kEdgeDoubles)
    tokens.insert(bytes_of_double(value));
  tokens.insert(bytes_of(uint64_t{0xFFFFD10000000000ULL}));  // the missing value
  for (int32_t value : {-1, -20, 1000000, 1000000000, INT32_MAX, INT32_MIN})
    tokens.insert(bytes_of(value));
}

// The same edges as decimal text, each also with a minus sign, which includes "-0".
void add_number_texts(Tokens& tokens) {
  for (uint64_t value : edge_integers()) {
    tokens.insert(std::to_string(value));
    tokens.insert("-" + std::to_string(value));
  }
  for (const char* text :
       {"nan", "-nan", "inf", "-inf", "-1.5", "0.5", "1e300", "5e-324", "0x1p64", "1e-300"})
    tokens.insert(text);
}

// Takes every row of the method table, including those whose name differs from their engine's.
void add_method_names(Tokens& tokens, bool wide) {
  for (const qvalea::MethodInfo& info : qvalea::methods())
    tokens.insert(wide ? utf16(info.name) : info.name);
}

// A saved stream's markers, its engines' names as the save writes them (16 bytes), their state sizes
// and field names, the flags and the statuses a stream keeps.
void add_saved_stream(Tokens& tokens) {
  tokens.insert("qvStream");
  for (uint32_t version : {1u, 2u, 3u})
    tokens.insert(bytes_of(version));
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    // Only rows named after their own engine pass, so the padded names and layouts below are those
    // of engines. The other names still reach the state dictionary, unpadded, through
    // add_method_names.
    if (info.name != info.engine) continue;
    std::string padded = info.name;
    // Fills up with zero bytes: an eight-letter name is followed by eight of them.
    padded.resize(16, '\0');
    tokens.insert(padded);
    uint32_t state_bytes = 0;
    for (const qvalea::StateField& field : qvalea::state_layout(info.name)) {
      tokens.insert(field.name);
      // Adds the field's element width in bytes times its element count: four 32-bit elements add
      // 16.
      state_bytes += static_cast<uint32_t>(field.bits / 8 * field.values.size());
    }
    tokens.insert(bytes_of(state_bytes));
    tokens.insert(bytes_of(state_bytes + 4));
  }
  // Flags become eight-byte tokens, while the versions, state sizes and statuses around them take
  // four bytes.
  for (uint64_t flags : {0x1, 0x2, 0x4, 0x6, 0x8, 0xe})
    tokens.insert(bytes_of(uint64_t(flags)));
  for (uint32_t status :
       {qvalea::status::unknown_method, qvalea::status::no_hardware, qvalea::status::seed_not_taken,
        qvalea::status::key_not_taken, qvalea::status::key_invalid})
    tokens.insert(bytes_of(status));
}

void add_distributions(Tokens& tokens) {
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    tokens.insert(std::string(row.name));
    for (const qvalea::RowParameter& parameter : row.parameters)
      tokens.insert(std::string(parameter.name));
  }
}

// Command names go in bare and option names with their leading dashes. The setting keys keep their
// "=" so that a value can follow directly.
void add_command_line(Tokens& tokens) {
  auto add_option = [&](const qvcli::CommandOption& option) {
    tokens.insert("--" + std::string(option.name));
  };
  for (const qvcli::Command* command : qvcli::commands()) {
    tokens.insert(command->name);
    for (const qvcli::CommandOption& option : command->options)
      add_option(option);
  }
  for (const qvcli::CommandOption& option : qvcli::kCommonOptions)
    add_option(option);
  for (const char* key : {"OSENV.NYX_RNG_METHOD=", "qvbug.RNGSEED=", "OSENV.NYX_RNG_NOTE_LIMIT="})
    tokens.insert(key);
}

// The keys the module reads from the store, and their values' words, as the config target writes them.
void add_settings(Tokens& tokens) {
  for (const char* word : {"OSENV.NYX_RNG_METHOD", "OSENV.NYX_RNG_SEVERITY", "OSENV.NYX_RNG_MESSAGES",
                           "OSENV.NYX_RNG_ERROR_LIMIT", "OSENV.NYX_RNG_NOTE_LIMIT", "OSENV.NYX_QVNR_DEBUG",
                           "qvbug.RNGSEED", "ALL", "NOTE", "ERROR", "WARN", "INFO", "none"})
    tokens.insert(utf16(word));
}

// Writes a token in libFuzzer's dictionary syntax: printable ASCII stands as it is, while quotes,
// backslashes and all other bytes become \xHH. The bytes 41 00 give "A\x00" between quotes.
std::string quoted(const std::string& token) {
  std::string out = "\"";
  // Unsigned, because a negative char would reach %02X as a sign-extended int and print more than
  // two digits.
  for (unsigned char c : token) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      // Room for the backslash, the x, two hex digits and the closing NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + "\"";
}

// The folder must exist already. If the file cannot be opened, the stream stays failed, the writes
// do nothing and the result is false.
bool write_dictionary(const std::string& folder, const std::string& target, const Tokens& tokens) {
  std::ofstream out(folder + "/" + target + ".dict");
  out << "# " << target
      << ": written by make_dictionaries from the method, state, distribution and command tables\n";
  for (const std::string& token : tokens)
    if (!token.empty()) out << quoted(token) << "\n";
  return static_cast<bool>(out);
}

}  // namespace

// Builds all token sets first, then writes one file for each target named. Returns 2 without a
// folder, 1 when a write failed, otherwise 0, also when no target is given.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make_dictionaries FOLDER [TARGET...]\n";
    return 2;
  }
  const std::string folder = argv[1];
  Tokens numbers;
  add_numbers(numbers);
  Tokens texts;
  add_number_texts(texts);

  Tokens state = numbers;
  add_saved_stream(state);
  add_method_names(state, false);

  Tokens cli = texts;
  add_method_names(cli, false);
  add_distributions(cli);
  add_command_line(cli);

  // Both widths are needed, since that target reads its input as 8-bit or UTF-16 text depending on
  // a flag in the input.
  Tokens names;
  add_method_names(names, false);
  add_method_names(names, true);

  Tokens config = numbers;
  add_settings(config);
  add_method_names(config, true);
  for (const std::string& text : texts)
    config.insert(utf16(text));

  bool ok = true;
  for (int i = 2; i < argc; ++i) {
    const std::string target = argv[i];
    // A target not named here gets the plain number tokens, so a new or misspelt name still yields
    // a dictionary.
    const Tokens& tokens = target == "fuzz_state_bytes"    ? state
                           : target == "fuzz_cli"          ? cli
                           : target == "fuzz_method_names" ? names
                           : target == "fuzz_config"       ? config
                                                           : numbers;  // seeds and parameters as bytes
    // The call stands before "&& ok" so that one failure does not keep the remaining dictionaries
    // from being written.
    ok = write_dictionary(folder, target, tokens) && ok;
  }
  if (!ok) std::cerr << "make_dictionaries: cannot write into " << folder << "\n";
  return ok ? 0 : 1;
}
