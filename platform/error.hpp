#pragma once
// Diagnostic forms of operating-system errors, shared by every report that shows one.

#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The detailed diagnostic form of an error: for an operating-system error its kind, code and
// message, e.g. `Os { code: 2, kind: NotFound, message: "No such file or directory" }`; for any
// other error `Custom { kind: Other, error: "..." }`. The message is quoted as a debug literal.
std::string error_debug(const std::error_code& error);

// The kind name used by error_debug ("NotFound", "PermissionDenied", "AlreadyExists",
// "BrokenPipe", "StorageFull", ... "Other").
std::string error_kind_name(const std::error_code& error);

// `text` as a quoted debug literal: in double quotes, `"` and `\` escaped, \t \n \r \0 for those
// characters, other control characters (C0, DEL, C1) as \u{1b} (lower-case hex). Each byte that
// is not part of valid UTF-8 is shown as \xFF (two upper-case hex digits).
std::string debug_quote(std::string_view text);

}  // namespace platform
