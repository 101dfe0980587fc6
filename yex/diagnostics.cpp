#include "yex/diagnostics.hpp"

#include <cstdio>

#include "yex/utf8.hpp"

namespace yex {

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
    } else if (length == 0 || c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      quoted += escape;
    } else {
      quoted.append(text.substr(pos, length));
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
