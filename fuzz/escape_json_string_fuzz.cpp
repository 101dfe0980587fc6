// escape_json_string: the result, read back as the content of a JSON string, gives the input
// bytes again, and holds no character that a JSON string must not hold as it is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "fuzz_text.hpp"
#include "harness/report/json_text.hpp"

namespace {

// Decodes JSON string content (what stands between the quotes); nothing when it is not valid.
std::optional<std::string> parse_json_string_content(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || byte < 0x20) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        if (text.size() - i < 5) return std::nullopt;
        const auto value = parse_hex(text.substr(i + 1, 4));
        // Only ASCII control characters are ever escaped this way.
        if (!value || *value >= 0x80) return std::nullopt;
        out += static_cast<char>(*value);
        i += 4;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string escaped = harness::escape_json_string(input);
  const auto parsed = parse_json_string_content(escaped);
  FUZZ_CHECK(parsed.has_value());
  FUZZ_CHECK(*parsed == input);
  // DEL is legal in JSON but is escaped too, so that reports stay free of control characters.
  FUZZ_CHECK(escaped.find('\x7f') == std::string::npos);
  return 0;
}
