/*
 * Converts between UTF-8 and UTF-16, carrying unpaired surrogates through instead of replacing
 * them. Towards UTF-16, each step takes a well-formed sequence, a three-byte surrogate or one bad
 * byte off the front of the view, so the loop always advances. Towards UTF-8, pairs are joined
 * first and any other unit is encoded as it stands.
 */
#include "platform/utf16.hpp"

#include "platform/utf8.hpp"

namespace platform {
namespace {

// Surrogates are not refused: 0xD800 takes the three-byte branch and becomes ED A0 80, which the
// lossless conversion relies on.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Length of a surrogate written on its own as three bytes at the start of `text`, else 0.
std::size_t encoded_surrogate_length(std::string_view text) {
  if (text.size() < 3) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const bool surrogate = byte(0) == 0xED && byte(1) >= 0xA0 && byte(1) <= 0xBF &&
                         byte(2) >= 0x80 && byte(2) <= 0xBF;
  return surrogate ? 3 : 0;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t length = utf8_sequence_length(text);
    if (length == 0) length = encoded_surrogate_length(text);
    if (length == 0) {
      // Only one byte is dropped, so a cut-off E2 82 at the end gives two U+FFFD, not one.
      out.push_back(u'\uFFFD');
      text.remove_prefix(1);
      continue;
    }
    const char32_t c = decode_utf8_sequence(text, length);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction: the upper bits, 0x3D, give D83D and the low
      // ten, 0x200, give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string utf16_to_wtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      // Skips the low half, which would otherwise be encoded again as a lone surrogate.
      ++i;
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace platform
