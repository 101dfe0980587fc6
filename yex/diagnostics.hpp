#pragma once
// Showing user-supplied text inside one-line diagnostics.

#include <cstddef>
#include <string>
#include <string_view>

namespace yex {

// `text` in single quotes, safe to embed in a one-line message and to print on a terminal:
// backslashes and single quotes are escaped (\\, \'), line feeds and tabs are written as \n and
// \t, and every other control character (C0, DEL, C1 U+0080-U+009F), every bidirectional
// embedding, override or isolate (U+202A-U+202E, U+2066-U+2069) and every byte that is not UTF-8
// is written as \xNN for each of its bytes (U+009B as \xC2\x9B). Other text, non-ASCII included,
// is kept as it is. Text longer than `max_bytes` is cut at a character boundary and ends in "...".
std::string quote_for_diagnostic(std::string_view text, std::size_t max_bytes = 80);

}  // namespace yex
