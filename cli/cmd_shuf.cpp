// qvrand shuf: GNU shuf's interface over a qvalea::Stream. Its options follow getopt_long's
// conventions (clustered letters, attached values, unambiguous prefixes of long names, options after
// operands); lines are kept byte for byte as views into one buffer; every failure exits 1, as shuf's do.
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "cli/line_buffer.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace qvcli {
namespace {

constexpr int kShufFailure = 1;  // shuf's status for every failure, mistakes on the command line included

constexpr CommandOption kShufOwnOptions[] = {
    {"echo", nullptr, "-e: treat each ARG as an input line"},
    {"input-range", "LO-HI", "-i: treat each number LO through HI as an input line"},
    {"head-count", "COUNT", "-n: output at most COUNT lines"},
    {"output", "FILE", "-o: write the result to FILE (opened after the input is read)"},
    {"random-source", "FILE", "take the random words from FILE's bytes (8 a word, little-endian)"},
    {"repeat", nullptr, "-r: output lines can be repeated (without -n: until the reader goes)"},
    {"zero-terminated", nullptr, "-z: the line delimiter is NUL, not newline"},
};
constexpr CommandOption kVersionOption[] = {{"version", nullptr, "show qvrand's version"}};
constexpr auto kShufOptions = join_options(kShufOwnOptions, kStreamOptions, kVersionOption);

constexpr const char* kShufUsage =
    "shuf [OPTION]... [FILE]\n"
    "       qvrand shuf -e [OPTION]... [ARG]...\n"
    "       qvrand shuf -i LO-HI [OPTION]...\n\n"
    "Writes a random permutation of the input lines to standard output, as GNU shuf does: FILE, or\n"
    "standard input without FILE or with '-'. Each line is written as it was read, byte for byte; a last\n"
    "line without a delimiter gets one. Short options cluster (-rn5); long ones may be shortened while\n"
    "they stay unambiguous. The permutation comes from the stream of --method, --seed and --key (no seed:\n"
    "an automatic one), so a seed reproduces it; -n COUNT gives the permutation's first COUNT lines. No\n"
    "input lines is no output and exit 0; every failure exits 1.";

// The letters shuf takes and the long names they stand for.
struct Letter {
  char letter;
  const char* name;
};
constexpr Letter kLetters[] = {{'e', "echo"},   {'i', "input-range"}, {'n', "head-count"},
                               {'o', "output"}, {'r', "repeat"},      {'z', "zero-terminated"},
                               {'h', "help"}};

// "qvrand shuf: <message>", and for a mistake in the options shuf's pointer to the usage.
int shuf_error(const std::string& message, bool point_to_usage = false) {
  std::fprintf(console().err, "qvrand shuf: %s\n", message.c_str());
  if (point_to_usage) std::fprintf(console().err, "Try 'qvrand shuf --help' for more information.\n");
  return kShufFailure;
}

std::string quoted(std::string_view text) {
  std::string shown(1, '\'');
  shown.append(text);
  shown.push_back('\'');
  return shown;
}

const CommandOption* option_named(const Command& command, std::string_view name) {
  for (std::span<const CommandOption> options :
       {command.options, std::span<const CommandOption>(kCommonOptions)})
    for (const CommandOption& option : options)
      if (name == option.name) return &option;
  return nullptr;
}

// The long option a word names, by its whole name or an unambiguous prefix; null after an error.
const CommandOption* long_option(const Command& command, std::string_view name, std::string* error) {
  if (const CommandOption* exact = option_named(command, name)) return exact;
  std::vector<const CommandOption*> matches;
  for (std::span<const CommandOption> options :
       {command.options, std::span<const CommandOption>(kCommonOptions)})
    for (const CommandOption& option : options)
      if (std::string_view(option.name).starts_with(name)) matches.push_back(&option);
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    *error = "unrecognized option '--" + std::string(name) + "'";
    return nullptr;
  }
  *error = "option '--" + std::string(name) + "' is ambiguous; possibilities:";
  for (const CommandOption* option : matches)
    *error += " '--" + std::string(option->name) + "'";
  return nullptr;
}

// The words in the form CommandLine::parse reads: every option as --name or --name=value, then "--"
// and the operands in their order. Nothing (and *error) for a word getopt_long would refuse.
std::optional<std::vector<std::string>> getopt_words(const Command& command,
                                                     std::span<const std::string> args, std::string* error) {
  std::vector<std::string> options, operands;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") {
      operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (word.starts_with("--")) {
      const size_t equals = word.find('=');
      const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const CommandOption* option = long_option(command, name, error);
      if (option == nullptr) return std::nullopt;
      const std::string full = std::string("--") + option->name;
      if (option->value_name == nullptr) {
        if (equals != std::string::npos)
          return *error = "option '" + full + "' doesn't allow an argument", std::nullopt;
        options.push_back(full);
      } else if (equals != std::string::npos) {
        options.push_back(full + "=" + word.substr(equals + 1));
      } else if (i + 1 < args.size()) {
        options.push_back(full + "=" + args[++i]);
      } else {
        return *error = "option '" + full + "' requires an argument", std::nullopt;
      }
      continue;
    }
    if (word.size() < 2 || word[0] != '-') {
      operands.push_back(word);
      continue;
    }
    for (size_t at = 1; at < word.size(); ++at) {
      const auto letter = std::find_if(std::begin(kLetters), std::end(kLetters),
                                       [&](const Letter& known) { return known.letter == word[at]; });
      if (letter == std::end(kLetters))
        return *error = "invalid option -- '" + word.substr(at, 1) + "'", std::nullopt;
      const std::string full = std::string("--") + letter->name;
      if (option_named(command, letter->name)->value_name == nullptr) {
        options.push_back(full);
        continue;
      }
      if (at + 1 < word.size()) {
        options.push_back(full + "=" + word.substr(at + 1));
      } else if (i + 1 < args.size()) {
        options.push_back(full + "=" + args[++i]);
      } else {
        return *error = "option requires an argument -- '" + word.substr(at, 1) + "'", std::nullopt;
      }
      break;
    }
  }
  options.emplace_back("--");
  options.insert(options.end(), operands.begin(), operands.end());
  return options;
}

// A count as shuf reads one: decimal digits; a count beyond 64 bits is as good as no limit.
std::optional<uint64_t> parse_count(std::string_view text) {
  if (text.empty() || text.size() > 4096) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return value;
}

// LO-HI, each a whole number of 64 bits; HI may be LO - 1 (no lines).
struct InputRange {
  uint64_t low = 0;
  uint64_t count = 0;  // HI - LO + 1
};

std::optional<InputRange> parse_range(std::string_view text, std::string* error) {
  *error = "invalid input range: " + quoted(text);
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<uint64_t> low = parse_count(text.substr(0, dash));
  const std::optional<uint64_t> high = parse_count(text.substr(dash + 1));
  if (!low.has_value() || !high.has_value()) return std::nullopt;
  const uint64_t first = low.value(), last = high.value();
  // Beyond 64 bits, HI below LO - 1, or 2^64 lines, which no count holds.
  if (first == UINT64_MAX || last == UINT64_MAX || first > last + 1 || (first == 0 && last == UINT64_MAX - 1))
    return std::nullopt;
  return InputRange{first, last + 1 - first};
}

// What the options ask for, checked as shuf checks them.
struct ShufRequest {
  bool echo = false;
  bool repeat = false;
  char delimiter = '\n';
  std::optional<InputRange> range;
  uint64_t head_count = UINT64_MAX;  // no -n: all lines (with -r: without end)
  bool counted = false;
  std::optional<std::string> output;
  std::optional<std::string> random_source;
  std::vector<std::string> operands;
};

std::optional<ShufRequest> read_request(const CommandLine& line, int* status) {
  *status = kShufFailure;
  ShufRequest request;
  request.echo = line.has("echo");
  request.repeat = line.has("repeat");
  if (line.has("zero-terminated")) request.delimiter = '\0';
  for (const std::string& text : line.values("head-count")) {
    const std::optional<uint64_t> count = parse_count(text);
    if (!count) return shuf_error("invalid line count: " + quoted(text)), std::nullopt;
    request.head_count = std::min(request.head_count, *count);  // shuf keeps the smallest
    request.counted = true;
  }
  const std::vector<std::string> ranges = line.values("input-range");
  if (ranges.size() > 1) return shuf_error("multiple -i options specified"), std::nullopt;
  if (!ranges.empty()) {
    if (request.echo) return shuf_error("cannot combine -e and -i options", true), std::nullopt;
    std::string error;
    request.range = parse_range(ranges.front(), &error);
    if (!request.range) return shuf_error(error), std::nullopt;
  }
  const std::vector<std::string> outputs = line.values("output");
  if (outputs.size() > 1) return shuf_error("multiple output files specified"), std::nullopt;
  if (!outputs.empty()) request.output = outputs.front();
  const std::vector<std::string> sources = line.values("random-source");
  if (sources.size() > 1) return shuf_error("multiple random sources specified"), std::nullopt;
  if (!sources.empty()) {
    request.random_source = sources.front();
    for (const char* stream_option : {"seed", "key", "key-offset", "method"})
      if (line.has(stream_option))
        return shuf_error(std::string("--random-source and --") + stream_option + " exclude each other",
                          true),
               std::nullopt;
  }
  request.operands = line.positional();
  const size_t files_allowed = request.echo ? SIZE_MAX : request.range ? 0 : 1;
  if (request.operands.size() > files_allowed)
    return shuf_error("extra operand " + quoted(request.operands[files_allowed]), true), std::nullopt;
  return request;
}

// The random words of a shuffle: the stream's, drawn in blocks through its bulk path, or a file's bytes.
class WordSource {
 public:
  explicit WordSource(qvalea::Stream* stream) : stream_(stream) {}
  explicit WordSource(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  ~WordSource() {
    if (file_ != nullptr) std::fclose(file_);
  }
  WordSource(const WordSource&) = delete;
  WordSource& operator=(const WordSource&) = delete;

  bool failed() const { return failed_; }

  // A word, or 0 once a random source has run out (failed() tells).
  uint64_t next() {
    if (next_ == filled_ && !refill()) return 0;
    return block_[next_++];
  }

  // A uniform integer below bound (>= 1), without bias: Lemire's multiply with redraws. A word is
  // redrawn with a chance below one half, so a stream whose words are redrawn kMaxRedraws times in a
  // row repeats itself (a constant stream would redraw for ever); a random source ends at its end.
  uint64_t below(uint64_t bound) {
    if (bound == 1) return 0;
    unsigned __int128 product = static_cast<unsigned __int128>(next()) * bound;
    if (static_cast<uint64_t>(product) < bound) {
      const uint64_t threshold = (0 - bound) % bound;
      for (int redraws = 0; static_cast<uint64_t>(product) < threshold && !failed_; ++redraws) {
        if (stream_ != nullptr && redraws == kMaxRedraws) return refuse_repeating_stream(bound);
        product = static_cast<unsigned __int128>(next()) * bound;
      }
    }
    return static_cast<uint64_t>(product >> 64);
  }

 private:
  static constexpr int kMaxRedraws = 1024;

  uint64_t refuse_repeating_stream(uint64_t bound) {
    failed_ = true;
    shuf_error("the stream repeats itself and gives no value below " + std::to_string(bound) +
               " from method " + stream_->method_name());
    return 0;
  }

  bool refill() {
    next_ = 0;
    if (stream_ != nullptr) {
      stream_->generate(std::span<uint64_t>(block_));
      filled_ = block_.size();
      return true;
    }
    unsigned char bytes[sizeof(uint64_t) * kBlockWords];
    const size_t got = std::fread(bytes, sizeof(uint64_t), kBlockWords, file_);
    for (size_t w = 0; w < got; ++w) {
      uint64_t word = 0;
      for (size_t b = 0; b < sizeof(uint64_t); ++b)
        word |= static_cast<uint64_t>(bytes[w * sizeof(uint64_t) + b]) << (8 * b);
      block_[w] = word;
    }
    filled_ = got;
    if (got > 0) return true;
    if (!failed_)
      shuf_error(quoted(name_) + ": " + (std::ferror(file_) ? std::strerror(errno) : "end of file"));
    failed_ = true;
    return false;
  }

  static constexpr size_t kBlockWords = 4096;
  qvalea::Stream* stream_ = nullptr;
  std::FILE* file_ = nullptr;
  std::string name_;
  std::array<uint64_t, kBlockWords> block_{};
  size_t next_ = 0;
  size_t filled_ = 0;
  bool failed_ = false;
};

// Writes the lines through one large buffer. A reader that has gone ends an endless output (-r
// without -n) as shuf's death by SIGPIPE does, but with status 0; any other failed write fails.
class LineWriter {
 public:
  LineWriter(std::FILE* out, bool endless) : out_(out), endless_(endless) {
    buffer_.reserve(kFlushAt + 4096);
  }

  bool failed() const { return failed_; }
  bool reader_gone() const { return reader_gone_; }

  // A line with its delimiter.
  void add(std::string_view line) {
    buffer_.append(line);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void add(std::string_view text, char delimiter) {
    buffer_.append(text);
    buffer_.push_back(delimiter);
    if (buffer_.size() >= kFlushAt) flush();
  }

  bool flush() {
    if (failed_ || buffer_.empty()) return !failed_;
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size() || std::fflush(out_) != 0) {
      failed_ = true;
      const int error = errno;
#if !defined(_WIN32)
      reader_gone_ = endless_ && error == EPIPE;
#endif
      std::clearerr(out_);
      if (!reader_gone_)
        shuf_error(std::string("write error: ") + (error != 0 ? std::strerror(error) : "write error"));
    }
    buffer_.clear();
    return !failed_;
  }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  std::FILE* out_;
  bool endless_;
  bool failed_ = false;
  bool reader_gone_ = false;
  std::string buffer_;
};

// The input lines: a file's or standard input's, in one buffer, or the operands of -e.
bool read_lines(const ShufRequest& request, LineBuffer& lines) {
  if (request.echo) {
    for (const std::string& operand : request.operands)
      lines.add_line(operand, request.delimiter);
    return true;
  }
  const bool from_standard_input = request.operands.empty() || request.operands.front() == "-";
  std::FILE* in = from_standard_input ? console().in : std::fopen(request.operands.front().c_str(), "rb");
  if (in == nullptr) return shuf_error(request.operands.front() + ": " + std::strerror(errno)), false;
#if defined(_WIN32)
  if (in == stdin) _setmode(_fileno(stdin), _O_BINARY);
#endif
  const bool read = lines.read_all(in, request.delimiter);
  const int error = errno;
  if (!from_standard_input) std::fclose(in);
  if (!read) {
    const std::string name = from_standard_input ? "read error" : request.operands.front();
    return shuf_error(name + ": " + (error != 0 ? std::strerror(error) : "read error")), false;
  }
  return true;
}

// The decimal text of a number of -i.
std::string_view decimal(uint64_t value, char (&text)[24]) {
  char* end = text + sizeof text;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string_view(at, static_cast<size_t>(end - at));
}

// The first `count` places of a Fisher-Yates shuffle of 0 .. n-1 (each place i swapped with one drawn
// from i to n-1), calling emit(value) for each: dense in an array, or sparse (only the places touched)
// when a range of numbers is far larger than the count. Both give the same values.
template <class Emit>
void shuffle_positions(uint64_t n, uint64_t count, bool dense, WordSource& words, Emit emit) {
  constexpr uint64_t kDenseUpTo = uint64_t{1} << 22;
  if (dense || n <= kDenseUpTo || (n <= (uint64_t{1} << 27) && count >= n / 16)) {
    std::vector<uint64_t> places(n);
    for (uint64_t i = 0; i < n; ++i)
      places[i] = i;
    for (uint64_t i = 0; i < count && !words.failed(); ++i) {
      std::swap(places[i], places[i + words.below(n - i)]);
      if (!words.failed() && !emit(places[i])) return;
    }
    return;
  }
  std::unordered_map<uint64_t, uint64_t> moved;  // the places whose value is no longer their own
  const auto value_at = [&](uint64_t place) {
    const auto found = moved.find(place);
    return found != moved.end() ? found->second : place;
  };
  const auto set_at = [&](uint64_t place, uint64_t value) { moved[place] = value; };
  for (uint64_t i = 0; i < count && !words.failed(); ++i) {
    const uint64_t j = i + words.below(n - i);
    const uint64_t at_j = value_at(j);
    set_at(j, value_at(i));
    if (words.failed() || !emit(at_j)) return;
  }
}

// The first `count` places of the same Fisher-Yates shuffle over the packed lines themselves, written
// as they are placed. The draws of a batch of places come first, so that the lines they will swap in
// are fetched from memory while the batch before is written: a shuffle of a large file waits on
// memory, not on arithmetic.
void shuffle_packed_lines(LineBuffer& lines, uint64_t count, WordSource& words, LineWriter& writer) {
  const std::span<uint64_t> packed = lines.packed();
  const uint64_t n = packed.size();
  constexpr uint64_t kBatch = 64;
  uint64_t partners[kBatch];
  uint64_t written = 0;
  for (uint64_t first = 0; first < count && !words.failed() && !writer.failed(); first += kBatch) {
    const uint64_t batch = std::min(kBatch, count - first);
    for (uint64_t k = 0; k < batch; ++k) {
      partners[k] = first + k + words.below(n - first - k);
      __builtin_prefetch(&packed[partners[k]]);
    }
    if (words.failed()) break;
    // The batch before: its lines were prefetched as its swaps ended.
    for (; written < first; ++written)
      writer.add(lines.packed_line(packed[written]));
    for (uint64_t k = 0; k < batch; ++k) {
      std::swap(packed[first + k], packed[partners[k]]);
      __builtin_prefetch(lines.packed_data(packed[first + k]));
    }
  }
  for (; written < count && !words.failed() && !writer.failed(); ++written)
    writer.add(lines.packed_line(packed[written]));
}

int run_shuffle(const ShufRequest& request, WordSource& words, LineBuffer& lines, LineWriter& writer) {
  const uint64_t n = request.range ? request.range->count : lines.size();
  char text[24];
  const auto write_place = [&](uint64_t place) {
    if (request.range) {
      writer.add(decimal(request.range->low + place, text), request.delimiter);
    } else {
      writer.add(lines.line(static_cast<size_t>(place)));
    }
    return !writer.failed();
  };
  if (request.repeat) {
    if (n == 0) return request.head_count == 0 ? kExitOk : shuf_error("no lines to repeat");
    for (uint64_t i = 0; i < request.head_count && !words.failed(); ++i) {
      const uint64_t place = words.below(n);
      if (words.failed() || !write_place(place)) break;
    }
  } else if (!request.range && lines.pack_lines()) {
    shuffle_packed_lines(lines, std::min(n, request.head_count), words, writer);
  } else {
    shuffle_positions(n, std::min(n, request.head_count), !request.range, words, write_place);
  }
  writer.flush();
  if (words.failed()) return kShufFailure;
  if (writer.failed()) return writer.reader_gone() ? kExitOk : kShufFailure;
  return kExitOk;
}

int run_shuf(const Command& command, std::span<const std::string> args) {
  std::string error;
  const std::optional<std::vector<std::string>> words_given = getopt_words(command, args, &error);
  if (!words_given) return shuf_error(error, true);
  const std::optional<CommandLine> line = CommandLine::parse(command, *words_given, &error);
  if (!line) return shuf_error(error, true);
  if (line->help()) {
    print_command_usage(command, console().out);
    return kExitOk;
  }
  if (line->has("version")) {
    print_version();
    return kExitOk;
  }
  int status = kShufFailure;
  const std::optional<ShufRequest> request = read_request(*line, &status);
  if (!request) return status;

  // The random words: the bytes of --random-source, or the stream of --method, --seed and --key.
  std::optional<qvalea::Stream> stream;
  std::optional<WordSource> words;
  if (request->random_source) {
    std::FILE* file = std::fopen(request->random_source->c_str(), "rb");
    if (file == nullptr) return shuf_error(*request->random_source + ": " + std::strerror(errno));
    words.emplace(file, *request->random_source);
  } else {
    int stream_status = kExitOk;
    stream = open_stream(*line, &stream_status);
    if (!stream) return kShufFailure;  // open_stream has said why
    words.emplace(&*stream);
  }

  LineBuffer lines;
  if (!request->range && !read_lines(*request, lines)) return kShufFailure;
  // The output is opened after the input is read, so that -o may name the input file.
  std::FILE* out = console().out;
  if (request->output) {
    out = std::fopen(request->output->c_str(), "wb");
    if (out == nullptr) return shuf_error(*request->output + ": " + std::strerror(errno));
  }
#if defined(_WIN32)
  if (out == stdout) _setmode(_fileno(stdout), _O_BINARY);
#else
  const bool endless = request->repeat && !request->counted;
  if (endless) std::signal(SIGPIPE, SIG_IGN);  // a closed pipe ends the output with a write error instead
#endif
  LineWriter writer(out, request->repeat && !request->counted);
  status = run_shuffle(*request, *words, lines, writer);
  if (request->output && std::fclose(out) != 0 && status == kExitOk)
    return shuf_error(*request->output + ": " + std::strerror(errno));
  return status;
}

}  // namespace
}  // namespace qvcli

QVRAND_COMMAND_WORDS(shuf, 20, "write a random permutation of lines, as GNU shuf does", qvcli::kShufUsage,
                     qvcli::kShufOptions, qvcli::run_shuf);
