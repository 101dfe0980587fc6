#pragma once
// UTF-8 validation and decoding: the one table of well-formed sequences, shared by the environment
// queries, the debug forms of text and the harness's lossy decoding of captured output.

#include <cstddef>
#include <string_view>

namespace platform {

// What starts `text`: a well-formed sequence (`valid`, 1 to 4 bytes), or the maximal subpart of an
// ill-formed one: the longest prefix that could still begin a well-formed sequence, and at least
// one byte. A lossy decoder replaces each maximal subpart with one U+FFFD.
struct Utf8Sequence {
  std::size_t length = 0;
  bool valid = false;
};

// The sequence at the start of `text` (a stray continuation byte, an overlong form, a surrogate,
// a value above U+10FFFF or a sequence cut short are ill-formed). {0, false} when `text` is empty.
Utf8Sequence read_utf8_sequence(std::string_view text);

// Length in bytes of the well-formed UTF-8 sequence at the start of `text` (1 to 4), or 0 when
// `text` is empty or does not start with one.
std::size_t utf8_sequence_length(std::string_view text);

// The code point of the well-formed sequence of `length` bytes at the start of `text` (a length
// that utf8_sequence_length gave, or a sequence the caller has checked otherwise).
char32_t decode_utf8_sequence(std::string_view text, std::size_t length);

// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view text);

}  // namespace platform
