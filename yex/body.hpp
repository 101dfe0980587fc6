#pragma once
// The text of an alarm.

#include <cstddef>
#include <string>
#include <string_view>

#include "yex/result.hpp"

namespace yex {

// Largest accepted body, in bytes, as read (before trimming).
inline constexpr std::size_t MAX_BODY_BYTES = 64 * 1024;

// True when `body` has the shape the MSYS shell (Git Bash) gives an argument that began with '/'
// after rewriting it into a Windows path: an ASCII drive letter, ':' and '/' at the start, as in
// "C:/Program Files/Git/note". A backslash path ("C:\x") or a colon elsewhere does not match.
bool looks_msys_mangled(std::string_view body);

// Checks a body as read from its source and returns the text to store: a leading UTF-8 byte
// order mark and trailing line ends (LF or CRLF, as editors and `echo` add them) are removed.
// Refused: more than MAX_BODY_BYTES, bytes that are not well-formed UTF-8, and a body that is
// empty or only white space.
Result<std::string> normalize_body(std::string_view raw);

}  // namespace yex
