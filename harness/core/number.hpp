#pragma once
// Unsigned decimal numbers as the command line and the environment give them.

#include <cstdint>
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

}  // namespace harness
