#pragma once
// UTF-8 to and from the UTF-16 of the Windows API (Windows builds only).

#include <string>
#include <string_view>

namespace yex {

// `text` as UTF-16; invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view text);
// `text` as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view text);

}  // namespace yex
