// codec: base64 and run-length encodings and a checksum, the library under test of a doctest suite
// built with DOCTEST_CONFIG_SUPER_FAST_ASSERTS and <doctest/doctest.h> from the system.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

std::string base64_encode(std::string_view bytes);
// Throws std::invalid_argument for text that is not base64 (its length not a multiple of 4, a
// character outside the alphabet).
std::string base64_decode(std::string_view text);

// "aaab" as "3a1b"; counts above 9 are split.
std::string rle_encode(std::string_view text);
std::string rle_decode(std::string_view text);

// Adler-32 of the bytes.
std::uint32_t adler32(std::string_view bytes);

template <class Int>
std::vector<Int> deltas(const std::vector<Int>& values) {
  std::vector<Int> out;
  Int previous = 0;
  for (Int value : values) {
    out.push_back(static_cast<Int>(value - previous));
    previous = value;
  }
  return out;
}

template <class Int>
std::vector<Int> undeltas(const std::vector<Int>& values) {
  std::vector<Int> out;
  Int sum = 0;
  for (Int value : values) {
    sum = static_cast<Int>(sum + value);
    out.push_back(sum);
  }
  return out;
}

}  // namespace codec
