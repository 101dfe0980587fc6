// How a child ended, in words and against an expected signal: POSIX, where a status holds either
// an exit code or the signal that killed the child.

#include <string>

#include "platform/process.hpp"

namespace platform {

std::string ending_text(const ExitStatus& status) {
  if (status.signal) return "was ended by " + signal_text(*status.signal);
  if (status.code) return "exited with status " + std::to_string(*status.code);
  return "ended in a way the system did not report";
}

bool died_of(const ExitStatus& status, int signal) { return status.signal && *status.signal == signal; }

}  // namespace platform
