/*
 * Holds the terminal logic that needs no system calls: recognising a pseudo-terminal by its pipe
 * name, and converting colour numbers to console attribute bits and back through one shared table.
 */
#include "platform/terminal.hpp"

namespace platform {

bool is_msys_pty_pipe_name(std::wstring_view pipe_name) {
  const std::size_t slash = pipe_name.rfind(L'\\');
  const std::wstring_view last = slash == std::wstring_view::npos ? pipe_name : pipe_name.substr(slash + 1);
  const bool msys_like = last.starts_with(L"msys-") || last.starts_with(L"cygwin-");
  return msys_like && last.find(L"-pty") != std::wstring_view::npos;
}

namespace {

// Colour numbers 0..7 to the console's blue/green/red bit order (blue 1, green 2, red 4).
constexpr std::uint16_t COLOR_BITS[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint16_t INTENSITY = 8;

}  // namespace

// Colour 9 has low bits 1, which the table maps to 4; adding the intensity bit gives 12.
std::uint16_t console_foreground_bits(int color) {
  const auto low = COLOR_BITS[static_cast<unsigned>(color) & 7u];
  return color > 7 ? static_cast<std::uint16_t>(low | INTENSITY) : low;
}

std::uint16_t console_background_bits(int color) {
  const auto low = static_cast<std::uint16_t>(COLOR_BITS[static_cast<unsigned>(color) & 7u] << 4);
  return color > 7 ? static_cast<std::uint16_t>(low | (INTENSITY << 4)) : low;
}

int console_color_number(std::uint16_t bits) {
  const unsigned low = bits & 7u;
  int number = 0;
  // Each value from 0 to 7 occurs once in the table, so exactly one entry matches. For 12, the low
  // bits 4 give number 1, and intensity makes it 9.
  for (int n = 0; n < 8; ++n) {
    if (COLOR_BITS[n] == low) number = n;
  }
  return (bits & INTENSITY) != 0 ? number + 8 : number;
}

}  // namespace platform
