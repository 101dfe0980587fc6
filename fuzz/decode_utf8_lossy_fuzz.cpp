// decode_utf8_lossy: the result is always valid UTF-8, valid input comes back unchanged, decoding
// twice changes nothing more, and the two UTF-8 validators of the project agree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "harness/core/text.hpp"
#include "platform/utf8.hpp"
#include "yex/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool valid = platform::is_valid_utf8(input);
  FUZZ_CHECK(valid == yex::is_valid_utf8(input));

  const std::string decoded = harness::decode_utf8_lossy(input);
  FUZZ_CHECK(platform::is_valid_utf8(decoded));
  if (valid) FUZZ_CHECK(decoded == input);
  FUZZ_CHECK(harness::decode_utf8_lossy(decoded) == decoded);
  // Each replacement (three bytes) stands for at least one input byte.
  FUZZ_CHECK(decoded.size() <= 3 * input.size());
  return 0;
}
