// The UTF-8 table against the definition it encodes, and decode_utf8_lossy built on it: a
// sequence is well-formed when it decodes, by bit arithmetic alone, to a scalar value whose
// shortest encoding it is. The lossy result is always valid, valid input comes back unchanged,
// decoding twice changes nothing more, and yex's own copy of the table agrees.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "harness/core/text.hpp"
#include "platform/utf8.hpp"
#include "yex/utf8.hpp"

namespace {

std::size_t encoded_length(char32_t value) {
  if (value < 0x80) return 1;
  if (value < 0x800) return 2;
  if (value < 0x10000) return 3;
  return 4;
}

// The code point of the well-formed sequence at the start of `text` and its length, or a length
// of 0 when `text` does not start with one. Knows nothing of the table of byte ranges.
struct Decoded {
  char32_t value = 0;
  std::size_t length = 0;
};

Decoded reference_decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The lead byte's high bits give the length; the rest of it starts the value.
  std::size_t length = 0;
  while (length < 5 && (byte(0) & (0x80 >> length)) != 0) ++length;
  if (length == 0) return {byte(0), 1};
  if (length == 1 || length > 4 || text.size() < length) return {};
  char32_t value = byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  const bool scalar = value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
  if (!scalar || encoded_length(value) != length) return {};
  return {value, length};
}

bool reference_valid(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = reference_decode(text).length;
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!input.empty()) {
    const Decoded expected = reference_decode(input);
    const platform::Utf8Sequence sequence = platform::read_utf8_sequence(input);
    FUZZ_CHECK(sequence.valid == (expected.length != 0));
    FUZZ_CHECK(sequence.length >= 1 && sequence.length <= input.size());
    if (sequence.valid) {
      FUZZ_CHECK(sequence.length == expected.length);
      FUZZ_CHECK(platform::decode_utf8_sequence(input, sequence.length) == expected.value);
    } else {
      // A maximal subpart is a prefix of a sequence cut short: never longer than three bytes.
      FUZZ_CHECK(sequence.length <= 3);
    }
  }
  const bool valid = platform::is_valid_utf8(input);
  FUZZ_CHECK(valid == reference_valid(input));
  FUZZ_CHECK(valid == yex::is_valid_utf8(input));

  const std::string decoded = harness::decode_utf8_lossy(input);
  FUZZ_CHECK(reference_valid(decoded));
  if (valid) FUZZ_CHECK(decoded == input);
  FUZZ_CHECK(harness::decode_utf8_lossy(decoded) == decoded);
  FUZZ_CHECK(harness::utf8_lossy_size(input) == decoded.size());
  // Each replacement (three bytes) stands for at least one input byte.
  FUZZ_CHECK(decoded.size() <= 3 * input.size());
  return 0;
}
