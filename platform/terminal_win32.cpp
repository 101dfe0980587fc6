#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.hpp"

namespace platform {
namespace {

// The name of the pipe behind `handle`, or an empty string when it cannot be read.
std::wstring pipe_name(HANDLE handle) {
  // FILE_NAME_INFO holds a length and the name's UTF-16 units, not NUL-terminated.
  std::vector<std::byte> buffer(sizeof(FILE_NAME_INFO) + 1024 * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(buffer.size()))) {
    return {};
  }
  return std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR));
}

}  // namespace

bool stdout_is_terminal() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return true;
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  return is_msys_pty_pipe_name(pipe_name(handle));
}

namespace {

class WindowsConsole final : public NativeConsole {
 public:
  WindowsConsole() : handle_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    // A redirected standard output has no console mode: colour changes are then skipped.
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console_ && GetConsoleScreenBufferInfo(handle_, &info)) {
      default_foreground_ = console_color_number(static_cast<std::uint16_t>(info.wAttributes & 0x0F));
      default_background_ =
          console_color_number(static_cast<std::uint16_t>((info.wAttributes >> 4) & 0x0F));
    }
    foreground_ = default_foreground_;
    background_ = default_background_;
  }

  void set_foreground(int color) override {
    foreground_ = color;
    apply();
  }

  void reset() override {
    foreground_ = default_foreground_;
    background_ = default_background_;
    apply();
  }

 private:
  void apply() {
    if (!console_) return;
    // Text already handed to the C and C++ streams must come out in the colour it was written in.
    std::cout.flush();
    std::fflush(stdout);
    const auto attribute = static_cast<WORD>(console_foreground_bits(foreground_) |
                                             console_background_bits(background_));
    // A console that refuses the change (closed meanwhile) keeps showing plain text.
    (void)SetConsoleTextAttribute(handle_, attribute);
  }

  HANDLE handle_;
  bool console_ = false;
  int default_foreground_ = 7;
  int default_background_ = 0;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace

std::unique_ptr<NativeConsole> open_native_console() { return std::make_unique<WindowsConsole>(); }


// Windows has no terminfo database; colour there goes through the console.
std::optional<TerminalColors> load_terminal_colors(const std::string&) { return std::nullopt; }

}  // namespace platform
