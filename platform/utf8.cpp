#include "platform/utf8.hpp"

namespace platform {

// Follows the table of well-formed byte sequences in the Unicode standard (section 3.9): the
// second byte's range depends on the first byte, which rules out overlong forms, surrogates and
// values above U+10FFFF; every later byte is a plain continuation byte.
Utf8Sequence read_utf8_sequence(std::string_view text) {
  if (text.empty()) return {0, false};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char low = 0x80;   // allowed range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char lower = i == 1 ? low : 0x80;
    const unsigned char upper = i == 1 ? high : 0xBF;
    // The bytes before `i` could still begin a well-formed sequence: they are the maximal subpart.
    if (i >= text.size() || byte(i) < lower || byte(i) > upper) return {i, false};
  }
  return {length, true};
}

std::size_t utf8_sequence_length(std::string_view text) {
  const Utf8Sequence sequence = read_utf8_sequence(text);
  return sequence.valid ? sequence.length : 0;
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

char32_t decode_utf8_sequence(std::string_view text, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (length == 1) return byte(0);
  static constexpr unsigned char LEAD_MASK[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t value = byte(0) & LEAD_MASK[length];
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
  return value;
}

}  // namespace platform
