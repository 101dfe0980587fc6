#include "harness/core/number.hpp"

namespace harness {

std::string_view number_error_text(NumberError error) {
  switch (error) {
    case NumberError::empty: return "cannot parse integer from empty string";
    case NumberError::invalid_digit: return "invalid digit found in string";
    case NumberError::too_large: return "number too large to fit in target type";
  }
  return "invalid digit found in string";
}

ParsedU64 parse_u64(std::string_view text) {
  ParsedU64 result;
  if (text.empty()) {
    result.error = NumberError::empty;
    return result;
  }
  if (text.front() == '+') {
    text.remove_prefix(1);
    // A lone "+" has no digits; it counts as an invalid digit, not as an empty string.
    if (text.empty()) {
      result.error = NumberError::invalid_digit;
      return result;
    }
  }
  // Digits are taken left to right and the first problem met decides the error, so a value
  // that overflows before a bad character is "too large".
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      result.error = NumberError::invalid_digit;
      return result;
    }
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) {
      result.error = NumberError::too_large;
      return result;
    }
    value = value * 10 + digit;
  }
  result.value = value;
  result.ok = true;
  return result;
}

std::optional<double> parse_variable_number(std::string_view text, Fraction fraction) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // Digits are read here rather than by strtod, which takes hex, exponents, "inf" and a decimal
  // point that follows the C locale.
  double value = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) value = value * 10 + (text[i] - '0');
  if (i == 0) return std::nullopt;
  if (i < text.size() && text[i] == '.' && fraction == Fraction::allowed) {
    double scale = 1;
    const std::size_t first = ++i;
    for (; i < text.size() && is_digit(text[i]); ++i) value += (text[i] - '0') * (scale /= 10);
    if (i == first) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return value;
}

}  // namespace harness
