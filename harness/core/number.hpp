#pragma once
// Unsigned decimal numbers as the command line and the environment give them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace harness {

enum class NumberError { empty, invalid_digit, too_large };

// The reason text of a NumberError: "cannot parse integer from empty string",
// "invalid digit found in string", "number too large to fit in target type".
std::string_view number_error_text(NumberError error);

// An unsigned 64-bit decimal number with an optional leading "+" and nothing else.
struct ParsedU64 {
  std::uint64_t value = 0;
  bool ok = false;
  NumberError error = NumberError::empty;
  explicit operator bool() const { return ok; }
  std::uint64_t operator*() const { return value; }
};
ParsedU64 parse_u64(std::string_view text);

// Whether a number in one of the harness's own variables may have a fractional part.
enum class Fraction { refused, allowed };

// A number as the harness's own variables (HARNESS_TEST_TIMEOUT, HARNESS_RETRIES) are written:
// one or more decimal digits, then, where `fraction` allows it, optionally a '.' and one or more
// digits; any number of ASCII spaces before and after it are ignored. No sign, no hex, no
// exponent, no "inf" or "nan": any of those, an empty value or one of spaces only give nullopt.
std::optional<double> parse_variable_number(std::string_view text, Fraction fraction);

}  // namespace harness
