// The distribution table as the C++ face shows it, its draws with the faces' rule for parameters
// outside the domain, the distribution members of qvalea::Stream (each the table's row of its name),
// and the stream's raw words and conversion slots.
#include "qvalea/distributions.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/stream_access.h"
#include "distributions/distribution_table.h"
#include "distributions/sampler_support.h"
#include "engines/conversion_slots.h"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"

namespace qvalea {
namespace {

// Looks a conversion up by name and reads it out of the method through a member pointer. Null
// comes back in two cases that callers can't tell apart: no slot has that name, or this method
// leaves the slot empty.
qv::UniformFn find_slot(const qv::RngMethod& method, std::string_view name) {
  const qv::ConversionSlot slot = qv::find_conversion_slot(name);
  return slot != nullptr ? method.*slot : nullptr;
}

// Counts the parameters passed as plain numbers. Only the last parameter is tested for being a
// list, so a row must put its list at the end. A row with one number and then a list gives 2 - 1 =
// 1; a row without parameters gives 0, and the test of parameter_count keeps index -1 from being
// read.
size_t number_parameter_count(const qv::DistributionRow& row) {
  const bool list =
      row.parameter_count > 0 && row.parameters[row.parameter_count - 1].kind == qv::ParameterKind::list;
  return static_cast<size_t>(row.parameter_count - (list ? 1 : 0));
}

// ---- the table as the C++ face lists it -------------------------------------------------------------
struct PublicTable {
  // Each row holds a view of its entry in parameters, so neither member may be changed once the
  // constructor is done.
  std::vector<DistributionRow> rows;
  std::vector<std::vector<RowParameter>> parameters;

  PublicTable() {
    // The work takes two passes because the rows refer to the parameter vectors. The outer vector
    // gets its full size first and each inner one is filled completely, so no later push_back can
    // move elements that a row already points at.
    const std::span<const qv::DistributionRow> table = qv::distribution_table();
    parameters.resize(table.size());
    for (size_t k = 0; k < table.size(); ++k) {
      const qv::DistributionRow& row = table[k];
      for (int i = 0; i < row.parameter_count; ++i) {
        const qv::ParameterSpec& p = row.parameters[i];
        // The module marks a required parameter with a NaN fallback; here that becomes an empty
        // optional, which location_scale_row tests with has_value.
        parameters[k].push_back({p.name, static_cast<ParameterKind>(p.kind),
                                 std::isnan(p.fallback) ? std::nullopt : std::optional<double>(p.fallback)});
      }
    }
    for (size_t k = 0; k < table.size(); ++k) {
      const qv::DistributionRow& row = table[k];
      const size_t numbers = number_parameter_count(row);
      // The example list has three entries when the row ends in a list, that is when numbers is
      // one below parameter_count, and otherwise the view is empty.
      const std::span<const double> list(row.example_list,
                                         numbers < static_cast<size_t>(row.parameter_count) ? 3 : 0);
      // The position k goes into the public row as its index, and module_row later uses it to get
      // back to the module's row. Both tables must therefore keep the same order.
      rows.push_back({k, row.name, row.cpp_name, row.numpy_name, row.summary, parameters[k], row.integral,
                      row.vector, std::span<const double>(row.example, numbers), list});
    }
  }
};
// PublicTable casts the module's parameter kinds straight to the public enum, so the numeric
// values of the two enums have to agree.
static_assert(static_cast<int>(ParameterKind::real) == static_cast<int>(qv::ParameterKind::real) &&
              static_cast<int>(ParameterKind::whole) == static_cast<int>(qv::ParameterKind::whole) &&
              static_cast<int>(ParameterKind::list) == static_cast<int>(qv::ParameterKind::list));

static_assert(kHostDistributionCount == qv::kHostDistributionCount);

// Built on the first call, which the language makes thread-safe for a local static. The table is
// never deleted, so rows and the views inside them stay valid while other static objects are
// destroyed at exit.
const PublicTable& public_table() {
  static const PublicTable* table = new PublicTable();
  return *table;
}

// The way back from a public row to the module's row. The index isn't checked, so the row has to
// come from distribution_table or one of the find functions.
const qv::DistributionRow& module_row(const DistributionRow& row) {
  return qv::distribution_table()[row.index];
}

// 17 significant digits are enough to tell any two doubles apart, so a value just outside a limit
// isn't printed as the limit itself. The longest result, with sign, point and a three-digit
// exponent, has 24 characters and fits the buffer.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The sampler's arguments, the defaults filling what values leave out; false for too many values or a
// required one left out (arguments_problem says which).
bool arguments_of(const qv::DistributionRow& row, std::span<const double> values,
                  std::span<const double> list, qv::SamplerArguments* arguments) {
  const size_t numbers = number_parameter_count(row);
  if (values.size() > numbers) [[unlikely]]
    return false;
  // Values are matched by position. With three number parameters and one value given, the first
  // comes from values and the other two from their fallbacks. On a false return the arguments may
  // be partly filled and must not be used.
  for (size_t i = 0; i < numbers; ++i) {
    if (i < values.size()) [[likely]] {
      arguments->value[i] = values[i];
    } else {
      const double fallback = row.parameters[i].fallback;
      if (std::isnan(fallback)) return false;
      arguments->value[i] = fallback;
    }
  }
  // An empty list is passed on as a null pointer with size 0, whatever pointer the span itself
  // held.
  arguments->list = list.empty() ? nullptr : list.data();
  arguments->list_size = static_cast<int64_t>(list.size());
  return true;
}

// Call this only after arguments_of has returned false. If there aren't too many values, the first
// parameter left out is named; that is the required one as long as parameters with defaults stand
// after those without. With all numbers given, the index would run past the number parameters.
std::string arguments_problem(const qv::DistributionRow& row, std::span<const double> values) {
  const size_t numbers = number_parameter_count(row);
  if (values.size() > numbers)
    return std::string(row.name) + " takes " + std::to_string(numbers) + " number parameters, got " +
           std::to_string(values.size());
  return std::string(row.name) + ": " + row.parameters[values.size()].name + " must be given";
}

// Numbers come before the list, so a parameter's position is also its index in arguments.value. A
// list has no single value to show, so its message ends after the requirement, while a number adds
// for example ", not 1.5".
std::string problem_text(const qv::DistributionRow& row, const qv::SamplerArguments& arguments,
                         const qv::DomainProblem& problem) {
  std::string text =
      std::string(row.name) + ": " + row.parameters[problem.parameter].name + " " + problem.requirement;
  if (row.parameters[problem.parameter].kind != qv::ParameterKind::list)
    text += ", not " + number_text(arguments.value[problem.parameter]);
  return text;
}

// Turns the domain check's answer into an optional text; the text is built only when there is a
// problem.
std::optional<std::string> problem_of(const qv::DistributionRow& row, const qv::SamplerArguments& arguments) {
  const qv::DomainProblem problem = row.domain(arguments);
  if (!problem) return std::nullopt;
  return problem_text(row, arguments, problem);
}

// Both refuse functions throw the same status, so a caller catches a wrong number of values and a
// value outside the domain with one code.
[[noreturn]] void refuse_arguments(const qv::DistributionRow& row, std::span<const double> values) {
  throw Error(status::parameter_outside_domain, arguments_problem(row, values));
}

[[noreturn]] void refuse_domain(const qv::DistributionRow& row, const qv::SamplerArguments& arguments,
                                const qv::DomainProblem& problem) {
  throw Error(status::parameter_outside_domain, problem_text(row, arguments, problem));
}

// The arguments of a call that may draw: on a strict stream every problem throws; a lenient one passes
// them to the sampler, which gives the missing value for what it cannot take. Returns whether the
// stream is lenient.
bool checked_arguments(const Stream& stream, const qv::DistributionRow& row, std::span<const double> values,
                       std::span<const double> list, qv::SamplerArguments* arguments) {
  // This check comes before the lenient flag is read: a wrong number of values throws on a lenient
  // stream too, because there is no complete argument set to hand to the sampler. Being lenient
  // only skips the domain check.
  if (!arguments_of(row, values, list, arguments)) [[unlikely]]
    refuse_arguments(row, values);
  const bool lenient = StreamAccess::lenient(stream);
  if (!lenient) {
    const qv::DomainProblem problem = row.domain(*arguments);
    if (problem) [[unlikely]]
      refuse_domain(row, *arguments, problem);
  }
  return lenient;
}

// Reached on strict streams only, after the domain check has passed, so the parameters themselves
// were acceptable. The status is stream_repeats even when the cause was overflow; the text names
// both.
[[noreturn]] void refuse_missing_result(const Stream& stream, const qv::DistributionRow& row) {
  throw Error(status::stream_repeats, std::string(row.name) + ": no value for these parameters from method " +
                                          stream.method_name() +
                                          ": the sampler gave up (its stream repeats itself, or the "
                                          "parameters overflow its arithmetic)");
}

void check_result(const Stream& stream, const qv::DistributionRow& row, double value) {
  if (qv::is_missing(value)) [[unlikely]]
    refuse_missing_result(stream, row);
}

double draw_module_row(Stream& stream, const qv::DistributionRow& row, std::span<const double> values,
                       std::span<const double> list = {}) {
  // Rows that produce vectors have no scalar entry. They are refused before the stream is touched,
  // so nothing has been drawn when this throws.
  if (row.scalar == nullptr) [[unlikely]]
    throw Error(status::parameter_outside_domain,
                std::string(row.name) + " draws vectors: fill() takes them");
  qv::SamplerArguments arguments;
  const bool lenient = checked_arguments(stream, row, values, list, &arguments);
  const double value = row.scalar(StreamAccess::record(stream), arguments);
  if (!lenient) check_result(stream, row, value);
  return value;
}

void fill_module_row(Stream& stream, const qv::DistributionRow& row, std::span<double> out,
                     std::span<const double> values, std::span<const double> list = {}) {
  qv::RngStream* record = StreamAccess::record(stream);  // an empty stream throws, even for no values
  qv::SamplerArguments arguments;
  const bool lenient = checked_arguments(stream, row, values, list, &arguments);
  int64_t count = static_cast<int64_t>(out.size());
  // For a vector row the sampler's count is in vectors, not values: 12 output values with a list
  // of 4 give 3. The test for an empty list must come first, or the remainder would divide by
  // zero.
  if (row.vector) {
    if (list.empty() || out.size() % list.size() != 0)
      throw Error(status::parameter_outside_domain,
                  std::string(row.name) + ": the output holds " + std::to_string(out.size()) +
                      " values, not a whole number of vectors of " + std::to_string(list.size()));
    count = static_cast<int64_t>(out.size() / list.size());
  }
  // This return stands after the checks, so bad parameters are reported even when no values are
  // asked for.
  if (out.empty()) return;
  row.array(record, arguments, out.data(), count);
  if (lenient) return;
  // A strict stream looks for missing values only after the whole array is written. When this
  // throws, the output already holds the new values and the stream has moved on.
  for (double value : out)
    check_result(stream, row, value);
}

// The row of a Stream member: its C++ name with `count` parameters, looked up once per member.
const qv::DistributionRow& member_row(std::string_view cpp_name, size_t count) {
  // The count includes a list parameter, so dirichlet is looked up with 1 and multinomial with 2.
  // If the lookup throws while a member's static reference is being set, the static stays unset
  // and the next call tries again.
  const qv::DistributionRow* row = qv::find_distribution_row(cpp_name, count);
  if (row == nullptr)
    throw Error(status::parameter_outside_domain, "no distribution " + std::string(cpp_name));
  return *row;
}

// The enumerator's value is used directly as the row number, so the host distributions must stand
// in the table in the order of DistributionId.
const qv::DistributionRow& host_row(qv::DistributionId id) {
  return qv::distribution_table()[static_cast<size_t>(id)];
}

// A strict stream's check of a host row's parameters before its slot draws.
inline void check_host_domain(const qv::DistributionRow& row, std::initializer_list<double> values) {
  // No defaults are filled in here and no list is set, so the caller has to give each parameter of
  // the row, in the row's order.
  qv::SamplerArguments arguments;
  std::copy(values.begin(), values.end(), arguments.value);
  const qv::DomainProblem problem = row.domain(arguments);
  if (problem) [[unlikely]]
    refuse_domain(row, arguments, problem);
}

// The initializer list's array lives until the caller's full expression ends, so the span over it
// stays valid for the whole draw.
double host_value(Stream& stream, qv::DistributionId id, std::initializer_list<double> values) {
  return draw_module_row(stream, host_row(id), std::span<const double>(values.begin(), values.size()));
}

// The result is 0 whenever the call returns; failures reach the caller as exceptions from
// fill_module_row.
int32_t host_fill(Stream& stream, qv::DistributionId id, std::span<double> out,
                  std::initializer_list<double> values) {
  fill_module_row(stream, host_row(id), out, std::span<const double>(values.begin(), values.size()));
  return 0;
}

}  // namespace

std::span<const DistributionRow> distribution_table() {
  return public_table().rows;
}

// The count tells rows of the same name apart, since one distribution can have forms with
// different numbers of parameters. Null means that no row has this name with this count.
const DistributionRow* find_table_row(std::string_view name, size_t count) {
  const qv::DistributionRow* row = qv::find_distribution_row(name, count);
  return row == nullptr ? nullptr : &public_table().rows[qv::row_index(*row)];
}

const DistributionRow* find_numpy_row(std::string_view numpy_name) {
  // Without this test an empty name would match the first row that has no NumPy name.
  if (numpy_name.empty()) return nullptr;
  for (const DistributionRow& row : public_table().rows)
    if (row.numpy_name == numpy_name) return &row;
  return nullptr;
}

// Finds a longer form of the same distribution whose extra parameters can all be left out. For a
// row with one parameter and a namesake with three, the last two must have defaults. The leading
// parameters aren't compared, and the first match in table order wins.
const DistributionRow* location_scale_row(const DistributionRow& row) {
  for (const DistributionRow& other : public_table().rows) {
    if (other.name != row.name || other.parameters.size() <= row.parameters.size()) continue;
    const auto further = other.parameters.subspan(row.parameters.size());
    if (std::all_of(further.begin(), further.end(),
                    [](const RowParameter& p) { return p.fallback.has_value(); }))
      return &other;
  }
  return nullptr;
}

// Makes the checks of a strict stream without needing a stream or drawing anything. An empty
// result means that the number of values and the domain are both in order.
std::optional<std::string> parameter_problem(const DistributionRow& row, std::span<const double> values,
                                             std::span<const double> list) {
  qv::SamplerArguments arguments;
  if (!arguments_of(module_row(row), values, list, &arguments))
    return arguments_problem(module_row(row), values);
  return problem_of(module_row(row), arguments);
}

double draw(Stream& stream, const DistributionRow& row, std::span<const double> values,
            std::span<const double> list) {
  return draw_module_row(stream, module_row(row), values, list);
}

// The index is a position in distribution_table() and isn't checked; it must be below the table's
// size.
double draw(Stream& stream, size_t index, std::span<const double> values, std::span<const double> list) {
  return draw(stream, distribution_table()[index], values, list);
}

void fill(Stream& stream, const DistributionRow& row, std::span<double> out, std::span<const double> values,
          std::span<const double> list) {
  fill_module_row(stream, module_row(row), out, values, list);
}

void fill(Stream& stream, size_t index, std::span<double> out, std::span<const double> values,
          std::span<const double> list) {
  fill(stream, distribution_table()[index], out, values, list);
}

// The size passed on counts words, not bytes, here and in the 64-bit form.
void Stream::generate(std::span<uint32_t> out) {
  qv::draw_words32(live(), out.data(), out.size());
}

void Stream::generate(std::span<uint64_t> out) {
  qv::draw_words64(live(), out.data(), out.size());
}

// The conversion runs directly on the engine state, without the table's domain check or the strict
// stream's check for a missing value. If the method has no such slot, the result is empty and
// nothing is drawn.
std::optional<double> Stream::draw(std::string_view slot) {
  const qv::UniformFn conversion = find_slot(*live()->method, slot);
  if (conversion == nullptr) return std::nullopt;
  return conversion(state_);
}

// Uses the same lookup as draw, so true means that draw with this name returns a value rather than
// an empty optional.
bool Stream::has_slot(std::string_view slot) const {
  return find_slot(*live()->method, slot) != nullptr;
}

// The distribution members: each is the table's row of its C++ name and parameter count, one line of
// the lists below; those with whole, list or differently named forms are written out after them.
#define QV_DOUBLE_1(a) double a
#define QV_DOUBLE_2(a, b) double a, double b
#define QV_DOUBLE_3(a, b, c) double a, double b, double c
// Returns its fourth argument, which lets the length of a list choose an entry. QV_DOUBLES(mean,
// scale) expands to QV_PICK(mean, scale, QV_DOUBLE_3, QV_DOUBLE_2, QV_DOUBLE_1, ), whose fourth
// argument is QV_DOUBLE_2. The empty argument at the end gives the dots something to take when the
// list has one entry.
#define QV_PICK(_1, _2, _3, chosen, ...) chosen
#define QV_DOUBLES(...) QV_PICK(__VA_ARGS__, QV_DOUBLE_3, QV_DOUBLE_2, QV_DOUBLE_1, )(__VA_ARGS__)
// Works by the same shift: two names make 2 the fourth argument. An empty list still counts as one
// argument and would give 1, so members without parameters have macros of their own. Lists longer
// than three aren't supported.
#define QV_COUNT(...) QV_PICK(__VA_ARGS__, 3, 2, 1, )
// The member's name is also the text of the lookup, so it must equal the row's cpp_name, and the
// names listed must match the row's parameter count and order. A mismatch in name or count
// compiles and throws at the first call.
#define QV_TABLE_MEMBER(member, ...)                                                    \
  double Stream::member(QV_DOUBLES(__VA_ARGS__)) {                                      \
    static const qv::DistributionRow& row = member_row(#member, QV_COUNT(__VA_ARGS__)); \
    return draw_module_row(*this, row, std::array{__VA_ARGS__});                        \
  }                                                                                     \
  int32_t Stream::fill_##member(std::span<double> out, QV_DOUBLES(__VA_ARGS__)) {       \
    static const qv::DistributionRow& row = member_row(#member, QV_COUNT(__VA_ARGS__)); \
    fill_module_row(*this, row, out, std::array{__VA_ARGS__});                          \
    return 0;                                                                           \
  }
#define QV_TABLE_MEMBER_0(member)                                   \
  double Stream::member() {                                         \
    static const qv::DistributionRow& row = member_row(#member, 0); \
    return draw_module_row(*this, row, {});                         \
  }                                                                 \
  int32_t Stream::fill_##member(std::span<double> out) {            \
    static const qv::DistributionRow& row = member_row(#member, 0); \
    fill_module_row(*this, row, out, {});                           \
    return 0;                                                       \
  }
// The host's own distributions draw through the slot the stream installed, as the module's callers do,
// with the row's domain checked first on a strict stream: a scalar draw then costs what the sampler
// costs, not a trip through the table's entries. Their array forms go through the table.
#define QV_HOST_MEMBER(member, ...)                                               \
  double Stream::member(QV_DOUBLES(__VA_ARGS__)) {                                \
    qv::RngStream* record = stream_ != nullptr ? stream_ : live();                \
    static const qv::DistributionRow& row = host_row(qv::DistributionId::member); \
    if (!lenient_) check_host_domain(row, {__VA_ARGS__});                         \
    const double value = record->dist.rand_##member(record, __VA_ARGS__);         \
    if (qv::is_missing(value) && !lenient_) [[unlikely]]                          \
      refuse_missing_result(*this, row);                                          \
    return value;                                                                 \
  }                                                                               \
  int32_t Stream::fill_##member(std::span<double> out, QV_DOUBLES(__VA_ARGS__)) { \
    return host_fill(*this, qv::DistributionId::member, out, {__VA_ARGS__});      \
  }
// With no parameters there is no domain to check, so the row is looked up only when the error text
// needs its name.
#define QV_HOST_MEMBER_0(member)                                          \
  double Stream::member() {                                               \
    qv::RngStream* record = stream_ != nullptr ? stream_ : live();        \
    const double value = record->dist.rand_##member(record);              \
    if (qv::is_missing(value) && !lenient_) [[unlikely]]                  \
      refuse_missing_result(*this, host_row(qv::DistributionId::member)); \
    return value;                                                         \
  }                                                                       \
  int32_t Stream::fill_##member(std::span<double> out) {                  \
    return host_fill(*this, qv::DistributionId::member, out, {});         \
  }
// Each name here must be spelled alike in three places: the Stream member, the DistributionId
// enumerator and the rand_ slot of the record. The parameters stand in the order that both the row
// and the slot expect.
QV_HOST_MEMBER(bernoulli, p)
QV_HOST_MEMBER(beta, a, b)
QV_HOST_MEMBER_0(cauchy)
QV_HOST_MEMBER(chi_square, df)
QV_HOST_MEMBER_0(exponential)
QV_HOST_MEMBER(f, df1, df2)
QV_HOST_MEMBER(gamma, shape)
QV_HOST_MEMBER(geometric, p)
QV_HOST_MEMBER_0(lognormal)
QV_HOST_MEMBER(neg_binomial, p, r)
QV_HOST_MEMBER_0(normal)
QV_HOST_MEMBER(poisson, mean)
QV_HOST_MEMBER(t, df)
QV_HOST_MEMBER(triangular, mode)
QV_HOST_MEMBER(weibull, shape, scale)
#undef QV_HOST_MEMBER
#undef QV_HOST_MEMBER_0
QV_TABLE_MEMBER(wald, mean, scale)
QV_TABLE_MEMBER(vonmises, mu, kappa)
QV_TABLE_MEMBER(zipf, a)
QV_TABLE_MEMBER(logseries, p)
QV_TABLE_MEMBER(gumbel, loc, scale)
QV_TABLE_MEMBER(laplace, loc, scale)
QV_TABLE_MEMBER(logistic, loc, scale)
QV_TABLE_MEMBER(pareto, a)
QV_TABLE_MEMBER(power, a)
QV_TABLE_MEMBER(rayleigh, scale)
QV_TABLE_MEMBER(noncentral_chisquare, df, nonc)
QV_TABLE_MEMBER(noncentral_f, dfnum, dfden, nonc)
#undef QV_TABLE_MEMBER
#undef QV_TABLE_MEMBER_0
#undef QV_COUNT
#undef QV_DOUBLES
#undef QV_PICK
#undef QV_DOUBLE_3
#undef QV_DOUBLE_2
#undef QV_DOUBLE_1

double Stream::binomial(int32_t n, double p) {
  // The macros declare double parameters only, so members with whole-number parameters are written
  // out and draw through the table row. An int32_t converts to double without loss.
  return host_value(*this, qv::DistributionId::binomial, {static_cast<double>(n), p});
}

double Stream::erlang(int32_t shape) {
  return host_value(*this, qv::DistributionId::erlang, {static_cast<double>(shape)});
}

// The three counts are matched by position, so their order here must be that of the row's
// parameters.
double Stream::hypergeometric(int32_t population, int32_t successes, int32_t draws) {
  return host_value(
      *this, qv::DistributionId::hypergeometric,
      {static_cast<double>(population), static_cast<double>(successes), static_cast<double>(draws)});
}

// The probabilities are the row's list, so no number values are passed.
double Stream::table(std::span<const double> probabilities) {
  return draw_module_row(*this, host_row(qv::DistributionId::table), {}, probabilities);
}

// The member's name differs from the enumerator uniform, so the macro, which uses one name for
// both, can't produce it.
double Stream::uniform_variate() {
  return host_value(*this, qv::DistributionId::uniform, {});
}

int32_t Stream::fill_binomial(std::span<double> out, int32_t n, double p) {
  return host_fill(*this, qv::DistributionId::binomial, out, {static_cast<double>(n), p});
}

int32_t Stream::fill_erlang(std::span<double> out, int32_t shape) {
  return host_fill(*this, qv::DistributionId::erlang, out, {static_cast<double>(shape)});
}

int32_t Stream::fill_hypergeometric(std::span<double> out, int32_t population, int32_t successes,
                                    int32_t draws) {
  return host_fill(
      *this, qv::DistributionId::hypergeometric, out,
      {static_cast<double>(population), static_cast<double>(successes), static_cast<double>(draws)});
}

// Calls fill_module_row directly because host_fill has no way to pass a list.
int32_t Stream::fill_table(std::span<double> out, std::span<const double> probabilities) {
  fill_module_row(*this, host_row(qv::DistributionId::table), out, {}, probabilities);
  return 0;
}

int32_t Stream::fill_uniform(std::span<double> out) {
  return host_fill(*this, qv::DistributionId::uniform, out, {});
}

std::vector<double> Stream::dirichlet(std::span<const double> alpha) {
  // The output has as many values as alpha, which makes exactly one vector. An empty alpha is
  // refused with an exception.
  std::vector<double> out(alpha.size());
  fill_module_row(*this, member_row("dirichlet", 1), out, {}, alpha);
  return out;
}

std::vector<int64_t> Stream::multinomial(int32_t n, std::span<const double> pvals) {
  std::vector<double> counts(pvals.size());
  // The lookup count is 2 because the list counts as a parameter, though only n is passed as a
  // number. The table's array form writes doubles, so the counts are drawn into a double vector
  // first and converted afterwards.
  fill_module_row(*this, member_row("multinomial", 2), counts, std::array{static_cast<double>(n)}, pvals);
  return std::vector<int64_t>(counts.begin(), counts.end());
}

}  // namespace qvalea
