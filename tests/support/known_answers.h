// Each engine's known answers, one text file per engine (tests/engines/known_answers/<ENGINE>.txt),
// compiled into the tests. A line is a kind, a space and the rest: "next64 seed=1 key=0 0x...", "digest
// 0x... normal". '#' starts a comment line. A new engine brings its own file: the tests that read them
// print, for an engine without one, the lines to put in it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvtest {

struct KnownAnswerFile {
  const char* engine;
  const char* text;
};

inline constexpr KnownAnswerFile kKnownAnswerFiles[] = {
#include "known_answers.inc"
    {nullptr, nullptr},
};

// The lines of `kind` in the engine's file, each without the kind and its space; nothing (and
// *found false) when the engine has no file.
inline std::vector<std::string> known_answer_lines(std::string_view engine, std::string_view kind,
                                                   bool* found = nullptr) {
  std::vector<std::string> lines;
  if (found != nullptr) *found = false;
  for (const KnownAnswerFile& file : kKnownAnswerFiles) {
    if (file.engine == nullptr || engine != file.engine) continue;
    if (found != nullptr) *found = true;
    std::string_view text = file.text;
    while (!text.empty()) {
      const size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() > kind.size() && line.substr(0, kind.size()) == kind && line[kind.size()] == ' ')
        lines.emplace_back(line.substr(kind.size() + 1));
    }
  }
  return lines;
}

}  // namespace qvtest
