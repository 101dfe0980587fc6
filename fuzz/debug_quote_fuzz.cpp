// platform::debug_quote: the literal is valid UTF-8 between double quotes, shows no control
// character as it is, and reading its escapes back gives the input bytes again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "fuzz_text.hpp"
#include "platform/error.hpp"
#include "platform/utf8.hpp"

namespace {

void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_control(unsigned cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// The bytes a debug literal stands for; nothing when it is malformed.
std::optional<std::string> unquote(std::string_view literal) {
  // The size test rejects a lone quote, which is both front and back and would make size() - 2
  // wrap.
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  const std::string_view body = literal.substr(1, literal.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '"') return std::nullopt;
    if (body[i] != '\\') {
      out += body[i];
      continue;
    }
    if (++i == body.size()) return std::nullopt;
    switch (body[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '0': out += '\0'; break;
      case 'x': {
        const auto value = parse_hex(body.substr(i + 1, 2));
        // i is at the x, so x and two digits need three bytes; substr may return fewer near the
        // end.
        if (!value || body.size() - i < 3) return std::nullopt;
        out += static_cast<char>(*value);
        i += 2;
        break;
      }
      case 'u': {
        const std::size_t close = body.find('}', i);
        if (i + 1 >= body.size() || body[i + 1] != '{' || close == std::string_view::npos) return std::nullopt;
        // For u{1b} with i at 0, close is 4 and the length is 2.
        const auto value = parse_hex(body.substr(i + 2, close - i - 2));
        if (!value || !is_control(*value)) return std::nullopt;
        append_utf8(out, *value);
        i = close;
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
  const std::string quoted = platform::debug_quote(input);
  FUZZ_CHECK(platform::is_valid_utf8(quoted));
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const auto byte = static_cast<unsigned char>(quoted[i]);
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
    // C1 controls (U+0080 to U+009F) are escaped too.
    if (byte == 0xC2 && i + 1 < quoted.size()) FUZZ_CHECK(static_cast<unsigned char>(quoted[i + 1]) >= 0xA0);
  }
  const auto back = unquote(quoted);
  FUZZ_CHECK(back.has_value());
  // Compares raw bytes, so input that is not valid UTF-8 must survive the round trip too.
  FUZZ_CHECK(*back == input);
  return 0;
}
