#include "harness/value_text.hpp"

#include <charconv>
#include <cstdint>
#include <sstream>

#include "platform/error.hpp"

namespace harness::detail {

namespace {

// Large enough for the shortest round-trip form of any long double and for any 64-bit integer.
constexpr std::size_t NUMBER_TEXT_SIZE = 64;

template <class Number, class... Format>
std::string chars_of(Number value, Format... format) {
  char buffer[NUMBER_TEXT_SIZE];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string quoted_char(char c) {
  // debug_quote escapes for a double-quoted literal; in single quotes it is the other quote
  // that needs the backslash.
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  const std::string quoted = platform::debug_quote(std::string_view(&c, 1));
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

std::string quoted_string(std::string_view text) { return platform::debug_quote(text); }

std::string signed_text(long long value) { return chars_of(value); }
std::string unsigned_text(unsigned long long value) { return chars_of(value); }

std::string floating_text(float value) { return chars_of(value); }
std::string floating_text(double value) { return chars_of(value); }
std::string floating_text(long double value) { return chars_of(value); }

std::string address_text(const void* address) {
  // Formatted here rather than by operator<<, whose form for pointers differs between C
  // libraries (MinGW's has no "0x").
  return "0x" + chars_of(reinterpret_cast<std::uintptr_t>(address), 16);
}

std::string streamed_text(void (*write)(std::ostream& out, const void* value), const void* value) {
  std::ostringstream out;
  write(out, value);
  return std::move(out).str();
}

std::string unprintable_text(std::string_view type, const void* bytes, std::size_t size) {
  // The bytes tell two values apart where nothing else can; a long object shows its first ones.
  constexpr std::size_t SHOWN = 128;
  constexpr char HEX[] = "0123456789abcdef";
  std::string text = "<unprintable value of type ";
  text += type;
  text += ", ";
  text += chars_of(size);
  text += size == 1 ? " byte" : " bytes";
  const auto* byte = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size && i < SHOWN; ++i) {
    text += i == 0 ? ": " : " ";
    text += HEX[byte[i] >> 4];
    text += HEX[byte[i] & 0xF];
  }
  if (size > SHOWN) text += " ...";
  text += '>';
  return text;
}

namespace {

template <class Number>
std::string enum_text_of(std::string_view type, std::string_view name, Number value) {
  std::string text(type);
  if (name.empty()) return text + "(" + chars_of(value) + ")";
  text.append("::").append(name);
  return text + " (" + chars_of(value) + ")";
}

}  // namespace

std::string enum_text(std::string_view type, std::string_view name, long long value) {
  return enum_text_of(type, name, value);
}

std::string enum_text(std::string_view type, std::string_view name, unsigned long long value) {
  return enum_text_of(type, name, value);
}

}  // namespace harness::detail
