/*
 * Escapes text for a JSON string in one pass over its bytes.
 */
#include "harness/report/json_text.hpp"

namespace harness {

std::string escape_json_string(std::string_view text) {
  static constexpr char HEX_DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    // Unsigned, because a non-ASCII byte held in a signed char is negative and would pass for a
    // control character below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          // The two hex digits are the byte's halves: 0x1F gives 1 and f.
          out += "\\u00";
          out += HEX_DIGITS[byte >> 4];
          out += HEX_DIGITS[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace harness
