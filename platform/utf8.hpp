#pragma once
// UTF-8 validation shared by the environment queries and the debug forms of text.

#include <cstddef>
#include <string_view>

namespace platform {

// Length in bytes of the well-formed UTF-8 sequence at the start of `text` (1 to 4), or 0 when
// `text` is empty or does not start with one (stray continuation byte, overlong form, surrogate,
// value above U+10FFFF, truncated sequence).
std::size_t utf8_sequence_length(std::string_view text);

// The code point of the well-formed sequence of `length` bytes at the start of `text` (a length
// that utf8_sequence_length gave, or a sequence the caller has checked otherwise).
char32_t decode_utf8_sequence(std::string_view text, std::size_t length);

// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view text);

}  // namespace platform
