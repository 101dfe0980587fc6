/*
 * Turns a std::error_code into text for diagnostics. error_debug picks the outer form by the
 * error's category, takes the kind word from error_kind_name and passes the message through
 * debug_quote, so that quotes or control bytes in a message cannot break the form. error_kind_name
 * reduces the error to an errno value where it can and looks that up in one table. Nothing is kept
 * between calls.
 */
#include "platform/error.hpp"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/utf8.hpp"

namespace platform {
namespace {

// True for both categories that carry operating-system errors. On Windows a system_category value
// is a Windows code, so a match here does not make the value fit for kind_of_errno.
bool is_errno_category(const std::error_category& category) {
  return category == std::system_category() || category == std::generic_category();
}

std::string_view kind_of_errno(int code) {
  switch (code) {
    case ENOENT: return "NotFound";
    case EACCES:
    case EPERM: return "PermissionDenied";
    case ECONNREFUSED: return "ConnectionRefused";
    case ECONNRESET: return "ConnectionReset";
    case ECONNABORTED: return "ConnectionAborted";
    case ENOTCONN: return "NotConnected";
    case EADDRINUSE: return "AddrInUse";
    case EADDRNOTAVAIL: return "AddrNotAvailable";
    case ENETDOWN: return "NetworkDown";
    case ENETUNREACH: return "NetworkUnreachable";
    case EHOSTUNREACH: return "HostUnreachable";
    case EPIPE: return "BrokenPipe";
    case EEXIST: return "AlreadyExists";
    case EAGAIN: return "WouldBlock";
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ: where they are equal, a second case label with
    // the same value would be an error.
    case EWOULDBLOCK: return "WouldBlock";
#endif
    case EINPROGRESS: return "InProgress";
    case EINVAL: return "InvalidInput";
    case ETIMEDOUT: return "TimedOut";
    case EINTR: return "Interrupted";
    case ENOSYS: return "Unsupported";
    case ENOMEM: return "OutOfMemory";
    case ENOSPC: return "StorageFull";
#ifdef EDQUOT
    case EDQUOT: return "FilesystemQuotaExceeded";
#endif
    case EFBIG: return "FileTooLarge";
    case ENOTDIR: return "NotADirectory";
    case EISDIR: return "IsADirectory";
    case ENOTEMPTY: return "DirectoryNotEmpty";
    case EROFS: return "ReadOnlyFilesystem";
    case ELOOP: return "FilesystemLoop";
#ifdef ESTALE
    case ESTALE: return "StaleNetworkFileHandle";
#endif
    case ESPIPE: return "NotSeekable";
    case EBUSY: return "ResourceBusy";
    case ETXTBSY: return "ExecutableFileBusy";
    case EDEADLK: return "Deadlock";
    case EXDEV: return "CrossesDevices";
    case EMLINK: return "TooManyLinks";
    case ENAMETOOLONG: return "InvalidFilename";
    case E2BIG: return "ArgumentListTooLong";
    default: return "Uncategorized";
  }
}

void append_hex(std::string& out, const char* format, unsigned value) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, format, value);
  out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::string error_kind_name(const std::error_code& error) {
  if (error.category() == std::generic_category()) return std::string(kind_of_errno(error.value()));
  // A system error's portable condition: the errno value itself on POSIX, the errno value that a
  // Windows error code maps to on Windows.
  const std::error_condition condition = error.default_error_condition();
  // Another category whose code maps to a generic condition gets an errno kind here too, so a
  // "Custom" form can still show "NotFound".
  if (condition.category() == std::generic_category()) {
    return std::string(kind_of_errno(condition.value()));
  }
  return error.category() == std::system_category() ? "Uncategorized" : "Other";
}

std::string error_debug(const std::error_code& error) {
  if (is_errno_category(error.category())) {
    return "Os { code: " + std::to_string(error.value()) + ", kind: " + error_kind_name(error) +
           ", message: " + debug_quote(error.message()) + " }";
  }
  return "Custom { kind: " + error_kind_name(error) + ", error: " + debug_quote(error.message()) +
         " }";
}

std::string debug_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    if (length == 0) {
      // Only one byte is consumed, so decoding resumes at the very next one: the bytes 41 FF 42
      // give A\xFFB. The unsigned char cast keeps a negative char from being sign-extended to
      // eight hex digits.
      append_hex(out, "\\x%02X", static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    const char32_t code_point = decode_utf8_sequence(text, length);
    switch (code_point) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
          append_hex(out, "\\u{%x}", static_cast<unsigned>(code_point));
        } else {
          out.append(text.substr(0, length));
        }
    }
    text.remove_prefix(length);
  }
  out.push_back('"');
  return out;
}

}  // namespace platform
