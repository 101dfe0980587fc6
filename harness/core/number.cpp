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

}  // namespace harness
