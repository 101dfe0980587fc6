#include "platform/terminal.hpp"

namespace platform {

bool is_msys_pty_pipe_name(std::wstring_view pipe_name) {
  const std::size_t slash = pipe_name.rfind(L'\\');
  const std::wstring_view last = slash == std::wstring_view::npos ? pipe_name : pipe_name.substr(slash + 1);
  const bool msys_like = last.starts_with(L"msys-") || last.starts_with(L"cygwin-");
  return msys_like && last.find(L"-pty") != std::wstring_view::npos;
}

}  // namespace platform
