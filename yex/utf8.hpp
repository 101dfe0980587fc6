#pragma once
// Strict UTF-8 checking.
// yex is the program under test and links nothing of the harness, so it keeps its own table.

#include <cstddef>
#include <string_view>

namespace yex {

// Length (1-4) of the well-formed UTF-8 sequence that starts at text[pos], or 0 when the bytes
// there are not one: a stray continuation byte, a truncated sequence, an overlong form, a
// surrogate (U+D800-U+DFFF) or a code point above U+10FFFF. `pos` must be < text.size().
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// True when the whole text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace yex
