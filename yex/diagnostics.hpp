#pragma once
// Showing user-supplied text inside one-line diagnostics.

#include <cstddef>
#include <string>
#include <string_view>

namespace yex {

// `text` in single quotes, safe to embed in a one-line message: control characters, bytes that
// are not UTF-8, backslashes and single quotes are written as escapes (\n, \t, \xNN, \\, \'),
// and text longer than `max_bytes` is cut at a character boundary and ends in "...".
std::string quote_for_diagnostic(std::string_view text, std::size_t max_bytes = 80);

}  // namespace yex
