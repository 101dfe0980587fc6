#pragma once
// Conversions between the UTF-8 used throughout and the UTF-16 of the Windows API.

#include <string>
#include <string_view>

namespace platform {

// `text` as UTF-16. A surrogate encoded on its own as three bytes (as utf16_to_wtf8 writes it)
// becomes that surrogate again, so such text round-trips exactly; every other byte that is not
// part of valid UTF-8 becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// `text` as UTF-8, losslessly: a surrogate that is not part of a pair is written as its own
// three-byte sequence (ED A0..BF xx), which is_valid_utf8 rejects, so callers can tell text that
// was not valid Unicode from text that was.
std::string utf16_to_wtf8(std::u16string_view text);

}  // namespace platform
