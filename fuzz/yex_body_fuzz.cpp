// yex's body checks: an accepted body is what the input holds, less a leading byte order mark and
// trailing line ends, and is valid, bounded, non-blank UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "yex/body.hpp"
#include "yex/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto body = yex::normalize_body(input);
  if (!body.ok()) {
    FUZZ_CHECK(!body.error().empty());
    FUZZ_CHECK(body.error().find('\n') == std::string::npos);
  } else {
    const std::string& text = body.value();
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(input.size() <= yex::MAX_BODY_BYTES);
    FUZZ_CHECK(yex::is_valid_utf8(text));
    FUZZ_CHECK(text.find_first_not_of(" \t\r\n\v\f") != std::string::npos);
    FUZZ_CHECK(text.back() != '\n');
    std::string_view rest = input;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    FUZZ_CHECK(rest.starts_with(text));
    // Only line ends were cut from the end.
    FUZZ_CHECK(rest.substr(text.size()).find_first_not_of("\r\n") == std::string_view::npos);
  }
  if (yex::looks_msys_mangled(input)) {
    FUZZ_CHECK(input.size() >= 3 && input[1] == ':' && input[2] == '/');
  }
  return 0;
}
