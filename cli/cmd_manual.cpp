// qvrand manpage / completion: the manual page qvrand(1) and the bash completion script, made from the
// command table, the option tables, the method list and the distribution table, so that they say what
// --help says and complete what qvrand takes. The build runs both and installs what they print.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "cli/draw_distributions.h"
#include "qvalea/stream.hpp"

namespace qvcli {
namespace {

// Text as roff shows it literally: backslashes escaped, hyphens as minus signs (options stay
// searchable and copyable), a line that starts with a dot or quote protected.
std::string roff(std::string_view text) {
  std::string out;
  // The text counts as starting a line, so a dot in first place is guarded too. The guard \& has
  // no width, so it does not show where the text in fact follows a macro on the same line.
  bool line_start = true;
  for (char c : text) {
    // The guard goes in before the character itself, which the branches below still append. The
    // two lines '-n' and '.5' become '\-n' and '\&.5'; without the guard roff would read the
    // second as a request and drop it from the page.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out.push_back(c);
    }
    line_start = c == '\n';
  }
  return out;
}

// Each example becomes a .TP entry: the command line as the bold tag, the explanation as the
// indented text. The strings roff returns live until the end of the fprintf call, so passing their
// c_str() directly is valid.
void roff_examples(std::FILE* out) {
  for (const CommandExample& example : command_examples())
    std::fprintf(out, ".TP\n.B qvrand %s\n%s\n", roff(example.arguments).c_str(), roff(example.what).c_str());
}

// Serves both a command's own options and the common ones, so the two look the same on the page.
void roff_options(std::span<const CommandOption> options, std::FILE* out) {
  for (const CommandOption& option : options)
    std::fprintf(out, ".TP\n.B %s\n%s\n", roff(option_label(option)).c_str(), roff(option.help).c_str());
}

// A usage text: the synopsis line, then its description as one paragraph per block.
void roff_usage(const Command& command, std::FILE* out) {
  const std::string_view usage = command.usage;
  // For 'manpage', a blank line, then text, the blank line is found at 7, so the synopsis is the
  // first 7 characters and the description starts at 9. With no blank line the whole text is the
  // synopsis and the paragraph below is left out.
  const size_t end = usage.find("\n\n");
  // .nf keeps the line breaks of the synopsis as they are written, and .fi turns filling back on
  // for the description.
  std::fprintf(out, ".SS %s\n.nf\n.B qvrand %s\n.fi\n", command.name, roff(usage.substr(0, end)).c_str());
  if (end != std::string_view::npos) std::fprintf(out, ".PP\n%s\n", roff(usage.substr(end + 2)).c_str());
  // A command without options of its own, as the two in this file, gets no empty heading. The .RS
  // and .RE have to stay paired, or the indentation would carry over into the next command.
  if (!command.options.empty()) {
    std::fprintf(out, ".PP\nOptions:\n.RS\n");
    roff_options(command.options, out);
    std::fprintf(out, ".RE\n");
  }
}

// Fixed text is written here as finished roff, with its escapes in place, while summaries, usage
// and option help pass through roff(). Running the fixed text through it as well would print the
// font changes as literal backslashes.
int run_manpage(const CommandLine& line) {
  if (!line.positional().empty()) return usage_error(line.command(), "manpage takes no arguments");
  std::FILE* out = console().out;
  // This literal is itself the format string and has no arguments, so a percent sign added to it
  // would have to be doubled. The same holds for the closing block below.
  std::fprintf(
      out,
      ".TH QVRAND 1 \"\" \"qvalea\" \"User Commands\"\n"
      ".SH NAME\nqvrand \\- draw from and test the qvalea random-number streams\n"
      ".SH SYNOPSIS\n.B qvrand\n.I command\n[\\fIoptions\\fR] [\\fIarguments\\fR]\n.br\n"
      ".B qvrand \\-\\-version\n.SH DESCRIPTION\n"
      "Each command has its own options; \\fBqvrand\\fR \\fIcommand\\fR \\fB\\-\\-help\\fR shows them.\n"
      ".SH COMMANDS\n");
  for (const Command* command : commands())
    std::fprintf(out, ".TP\n.B %s\n%s\n", command->name, roff(command->summary).c_str());
  std::fprintf(out, ".SH USAGE OF EACH COMMAND\n");
  // A second pass over the same table: the first gives one summary line for each command, this one
  // the full usage and options.
  for (const Command* command : commands())
    roff_usage(*command, out);
  std::fprintf(out, ".SH OPTIONS OF EVERY COMMAND\n");
  // roff_usage prints only a command's own options, so the common ones appear once, here.
  roff_options(kCommonOptions, out);
  std::fprintf(out, ".SH EXAMPLES\n");
  roff_examples(out);
  std::fprintf(
      out,
      ".SH ENVIRONMENT\n"
      "A library setting \\fBOSENV.NYX_\\fR\\fINAME\\fR that no \\fB\\-\\-set\\fR gives is read from the\n"
      "environment variable \\fBNYX_\\fR\\fINAME\\fR, as a host kernel passes its environment on:\n"
      "\\fBNYX_RNG_METHOD=FRY4X64 qvrand draw uniform\\fR. \\fB\\-\\-set\\fR wins.\n"
      ".SH EXIT STATUS\n0 on success, 1 when the work could not be done (a routine's status, a write\n"
      "that failed, a module that does not load), 2 for a mistake on the command line; \\fBshuf\\fR exits 1\n"
      "for every failure, as GNU shuf does.\n"
      ".SH SEE ALSO\nThe README and docs/ of the qvalea sources.\n");
  return kExitOk;
}

// Joins the words with single spaces and gives an empty string for an empty list. The script
// passes the result to compgen -W, which splits at spaces, so a word must not contain one.
std::string words(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& word : list)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

// Gives either the options that take a value or the plain flags, from the command's own table and
// the common one together. For draw, n and digits fall in the first group, and fill, binary and
// int64 in the second. The script needs them apart to know whether the word after an option is its
// value.
std::string option_words(const Command& command, bool with_value) {
  std::vector<std::string> names;
  for (std::span<const CommandOption> options :
       {command.options, std::span<const CommandOption>(kCommonOptions)}) {
    for (const CommandOption& option : options) {
      if ((option.value_name != nullptr) == with_value)
        names.push_back(option_label(CommandOption{option.name, nullptr, ""}));
    }
  }
  return words(names);
}

int run_completion(const CommandLine& line) {
  if (!line.positional().empty()) return usage_error(line.command(), "completion takes no arguments");
  std::vector<std::string> command_names, methods;
  for (const Command* command : commands())
    command_names.emplace_back(command->name);
  for (const qvalea::MethodInfo& info : qvalea::methods())
    methods.push_back(info.name);
  std::vector<std::string> draw_words = engine_operation_names();
  draw_words.emplace_back("integers");
  const std::vector<std::string> distributions = distribution_names();
  for (const std::string& name : distributions) {
    // Some names are both an engine operation and a distribution, such as uniform, and are offered
    // once. The search keeps the order, with engine operations first.
    if (std::find(draw_words.begin(), draw_words.end(), name) == draw_words.end()) draw_words.push_back(name);
  }

  std::FILE* out = console().out;
  // The two %s take the methods and then the command names; everything else, shell syntax
  // included, is printed as it stands.
  std::fprintf(out,
               "# bash completion for qvrand (made by 'qvrand completion')\n"
               "_qvrand() {\n"
               "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
               "  local methods=\"%s\"\n"
               "  if [[ $COMP_CWORD -eq 1 ]]; then\n"
               "    COMPREPLY=($(compgen -W \"%s help --help --version\" -- \"$cur\"))\n"
               "    return\n"
               "  fi\n"
               "  local command=\"${COMP_WORDS[1]}\" flags=\"\" valued=\"\" what=\"\"\n"
               "  case \"$command\" in\n",
               words(methods).c_str(), words(command_names).c_str());
  for (const Command* command : commands()) {
    const std::string_view name = command->name;
    // Only draw and hist have a fixed set of first words. For the other commands this stays empty,
    // and the script's last test then offers nothing.
    const std::string what =
        name == "draw" ? words(draw_words) : name == "hist" ? words(distribution_names(true)) : "";
    // Writes one case branch per command. The false and true calls have to stay in the order of
    // flags and valued, since the script skips the word after a valued option.
    std::fprintf(out, "    %s) flags=\"%s\"; valued=\"%s\"; what=\"%s\" ;;\n", command->name,
                 option_words(*command, false).c_str(), option_words(*command, true).c_str(), what.c_str());
  }
  // Methods and modules are completed before the loop over valued options, which returns with no
  // suggestion after any other option that takes a value. Upper-casing the typed word lets 'fry'
  // find FRY4X64. The last loop looks for an earlier plain word and steps over option values: in
  // 'qvrand draw -n 5 no' it starts at -n, skips the 5 and reaches the cursor with seen still 0,
  // so names starting with 'no' are offered.
  std::fprintf(out,
               "    help) COMPREPLY=($(compgen -W \"%s\" -- \"$cur\")); return ;;\n"
               "  esac\n"
               "  case \"$prev\" in\n"
               "    --method) COMPREPLY=($(compgen -W \"$methods\" -- \"${cur^^}\")); return ;;\n"
               "    --module) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
               "  esac\n"
               "  local word\n"
               "  for word in $valued; do\n"
               "    [[ \"$prev\" == \"$word\" ]] && return\n"
               "  done\n"
               "  if [[ \"$cur\" == -* ]]; then\n"
               "    COMPREPLY=($(compgen -W \"$flags $valued\" -- \"$cur\"))\n"
               "    return\n"
               "  fi\n"
               "  # The first word after the options names what to draw.\n"
               "  local i seen=0\n"
               "  for ((i = 2; i < COMP_CWORD; i++)); do\n"
               "    word=\"${COMP_WORDS[i]}\"\n"
               "    if [[ \"$word\" == -* ]]; then\n"
               "      [[ \" $valued \" == *\" $word \"* ]] && ((i++))\n"
               "    else\n"
               "      seen=1\n"
               "    fi\n"
               "  done\n"
               "  [[ $seen -eq 0 && -n \"$what\" ]] && COMPREPLY=($(compgen -W \"$what\" -- \"$cur\"))\n"
               "}\n"
               "complete -F _qvrand qvrand\n",
               words(command_names).c_str());
  return kExitOk;
}

constexpr const char* kManpageUsage =
    "manpage\n\n"
    "Prints the manual page qvrand(1) as roff, made from the same text as --help ('man -l -' shows it).";
constexpr const char* kCompletionUsage =
    "completion\n\n"
    "Prints the bash completion script for qvrand: commands, options, method names and what draw and\n"
    "hist take. Load it with 'source <(qvrand completion)'; 'cmake --install' installs it.";

}  // namespace

// The array is static, so the returned span stays valid after the call; a plain local array would
// be gone by then. Each entry leaves out the leading 'qvrand', which roff_examples puts in front.
std::span<const CommandExample> command_examples() {
  // Each runs as it stands (the CLI tests run them all), from a fresh checkout's build folder or PATH.
  static constexpr CommandExample kExamples[] = {
      {"randperm --seed 20240601 --calls 3 1 2 3 4 5 6 7 8 9 10",
       "three calls of RANDPERM at one call site: one stream, continuing"},
      {"randperk --seed 7 2 apple pear fig plum kiwi", "a random 2-permutation of the values goes first"},
      {"randperm --seed 8 --lines 02134 1.50 0x10", "values come back as they were given, one per line"},
      {"shuf --seed 5 -n 3 -e clubs hearts diamonds spades", "three cards, as GNU shuf deals them"},
      {"shuf --seed 7 -i 1-49 -n 6", "six numbers of 1 to 49, without repeats"},
      {"shuf --seed 7 -r -n 5 -e heads tails", "five tosses of a coin (lines may repeat)"},
      {"draw --method FRY4X64 --seed 7 -n 2 normal 100 15", "two normal variates of mean 100 and sd 15"},
      {"draw --seed 3 -n 10 integers 1 7", "ten dice, without bias"},
      {"draw --seed 1 -n 5 --digits 6 gamma 2.5",
       "gamma variates with six significant digits, as gsl-randist prints"},
      {"draw --method MT64 --seed 0 next64", "std::mt19937_64(0)'s first word: seeds are used as given"},
      {"hist --seed 1 -n 20000 poisson 3", "a histogram against the mass function, with a chi-square fit"},
      {"raw --method PCG64I --seed 1 --bytes 16", "raw words for a statistical test suite (binary)"},
      {"methods", "the methods, their aliases, seed and key bits"},
  };
  return kExamples;
}

}  // namespace qvcli

// The empty braces mean no options of its own. The manual page then skips the options list for
// this command, while the completion script still offers the common ones.
QVRAND_COMMAND(manpage, 95, "print the manual page qvrand(1) as roff", qvcli::kManpageUsage, {},
               qvcli::run_manpage);
QVRAND_COMMAND(completion, 96, "print the bash completion script", qvcli::kCompletionUsage, {},
               qvcli::run_completion);
