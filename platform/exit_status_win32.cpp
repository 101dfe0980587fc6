// How a child ended, in words and against an expected signal: Windows, where a process has only
// its 32-bit exit code, and an exception that ends it leaves the exception's code there.

#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "platform/process.hpp"

namespace platform {
namespace {

// What the C runtime's abort() and its raise() of a signal left to its default action exit with.
constexpr DWORD RAISED_SIGNAL_EXIT_CODE = 3;

bool is_exception_code(DWORD code) { return code >= 0xC0000000; }

bool one_of(DWORD code, std::initializer_list<DWORD> codes) {
  for (const DWORD candidate : codes) {
    if (code == candidate) return true;
  }
  return false;
}

}  // namespace

std::string ending_text(const ExitStatus& status) {
  if (!status.code) return "ended in a way the system did not report";
  const auto code = static_cast<DWORD>(*status.code);
  if (!is_exception_code(code)) return "exited with status " + std::to_string(code);
  char text[48];
  std::snprintf(text, sizeof text, "was ended by exception 0x%08lX", static_cast<unsigned long>(code));
  return text;
}

bool died_of(const ExitStatus& status, int signal) {
  if (!status.code) return false;
  const auto code = static_cast<DWORD>(*status.code);
  switch (signal) {
    case SIGABRT:
    case SIGABRT_COMPAT:
    case SIGTERM:
      return code == RAISED_SIGNAL_EXIT_CODE;
    case SIGINT:
    case SIGBREAK:
      return code == RAISED_SIGNAL_EXIT_CODE || code == STATUS_CONTROL_C_EXIT;
    case SIGSEGV:
      return one_of(code, {EXCEPTION_ACCESS_VIOLATION, EXCEPTION_STACK_OVERFLOW});
    case SIGILL:
      return one_of(code, {EXCEPTION_ILLEGAL_INSTRUCTION, EXCEPTION_PRIV_INSTRUCTION});
    case SIGFPE:
      return one_of(code, {EXCEPTION_INT_DIVIDE_BY_ZERO, EXCEPTION_INT_OVERFLOW, EXCEPTION_FLT_DENORMAL_OPERAND,
                           EXCEPTION_FLT_DIVIDE_BY_ZERO, EXCEPTION_FLT_INEXACT_RESULT,
                           EXCEPTION_FLT_INVALID_OPERATION, EXCEPTION_FLT_OVERFLOW, EXCEPTION_FLT_STACK_CHECK,
                           EXCEPTION_FLT_UNDERFLOW});
    default:
      return false;
  }
}

}  // namespace platform
