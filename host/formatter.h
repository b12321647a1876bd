// The host's message formatter: printf-like conversions over a UTF-16 format, as described at the top
// of abi/qvalea_abi.h. The output is bounded; the input format is read only up to its given length.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvhost {

// What one conversion (or a '*' width or precision) takes from the argument list.
enum class ArgumentKind { int32, int64, floating, text16, text8 };

// The argument kinds a format consumes, in order. Unknown or incomplete conversions consume nothing
// (they are copied to the output as they stand), and neither do "%%" and the "%1z".."%3z" prefixes.
std::vector<ArgumentKind> argument_kinds(std::u16string_view format);

// Formats into at most limit code units. *truncated tells whether output was cut at the limit (a cut
// never leaves half a surrogate pair). args is read with va_arg in the order the format asks for.
std::u16string format_text(std::u16string_view format, size_t limit, va_list* args, bool* truncated);

// The same with the arguments given directly (for tools and tests).
std::u16string format_list(std::u16string_view format, size_t limit, ...);

// Length of a NUL-terminated UTF-16 text (0 for null).
size_t text_length(const char16_t* text);

}  // namespace qvhost
