#include "harness/core/value_text.hpp"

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

std::string unprintable_text(std::string_view type, std::size_t size) {
  std::string text = "<unprintable value of type ";
  text += type;
  text += ", ";
  text += chars_of(size);
  text += size == 1 ? " byte>" : " bytes>";
  return text;
}

}  // namespace harness::detail
