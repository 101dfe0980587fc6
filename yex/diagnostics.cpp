#include "yex/diagnostics.hpp"

#include <cstdio>

#include "yex/utf8.hpp"

namespace yex {
namespace {

// The code point of the well-formed sequence text[pos, pos + length).
char32_t decode(std::string_view text, std::size_t pos, std::size_t length) {
  static constexpr unsigned char LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code_point = static_cast<unsigned char>(text[pos]) & LEAD_BITS[length];
  for (std::size_t i = 1; i < length; ++i) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  return code_point;
}

// Characters a terminal acts on instead of showing, so that echoing them raw would let user text
// rewrite the diagnostic: the C0 and C1 controls and DEL (C1 has CSI, U+009B, which starts an
// escape sequence as ESC [ does), and the bidirectional embeddings, overrides and isolates
// (U+202A-U+202E, U+2066-U+2069), which reorder the text that follows them on screen.
bool acts_on_terminal(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

void append_byte_escape(std::string& out, unsigned char byte) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
  out += escape;
}

}  // namespace

std::string quote_for_diagnostic(std::string_view text, std::size_t max_bytes) {
  std::string quoted = "'";
  std::size_t pos = 0;
  while (pos < text.size() && pos < max_bytes) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    const std::size_t length = utf8_sequence_length(text, pos);
    if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (length == 0) {
      append_byte_escape(quoted, c);
    } else {
      // Each byte of an escaped character gets its own \xNN, so the escape of U+009B (\xC2\x9B)
      // stays distinct from that of a lone byte 0x9B that is not UTF-8 (\x9B).
      const bool escape = acts_on_terminal(decode(text, pos, length));
      for (std::size_t i = 0; i < length; ++i) {
        if (escape) {
          append_byte_escape(quoted, static_cast<unsigned char>(text[pos + i]));
        } else {
          quoted += text[pos + i];
        }
      }
      pos += length;
      continue;
    }
    ++pos;
  }
  quoted += '\'';
  if (pos < text.size()) quoted += "...";
  return quoted;
}

}  // namespace yex
