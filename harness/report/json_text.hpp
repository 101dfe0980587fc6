#pragma once
// JSON string text.

#include <string>
#include <string_view>

namespace harness {

// `text` with the characters that a JSON string cannot hold as they are escaped: `\"`, `\\`,
// `\b`, `\t`, `\n`, `\f`, `\r`, and every other control character from 0x00 to 0x1F and 0x7F as
// `\u00xx` with lower-case hex digits. Everything else, '/' and non-ASCII included, is copied.
// The result goes between double quotes.
std::string escape_json_string(std::string_view text);

}  // namespace harness
