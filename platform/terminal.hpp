#pragma once
// A terminal that a person reads, and colour on it: whether standard output reaches one, the
// colour capabilities a POSIX terminal's terminfo description gives, and the Windows console,
// where colour is a state of the console rather than bytes in the stream.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- Whether standard output is a terminal ----------------------------------------------------

// True when standard output is a terminal: on POSIX a tty; on Windows a console (its console mode
// can be read) or the pipe that an MSYS or Cygwin terminal uses as its pseudo-terminal.
bool stdout_is_terminal();

// True when `pipe_name` names the pipe of an MSYS or Cygwin pseudo-terminal: its last
// backslash-separated component begins with "msys-" or "cygwin-" and contains "-pty".
bool is_msys_pty_pipe_name(std::wstring_view pipe_name);

// ---- Colour by terminfo (POSIX) ---------------------------------------------------------------

// What a terminal description says about colour, expanded to the bytes to write. Delays in the
// capabilities ("$<2>") are left out: they ask for padding on a slow line, they are not text.
struct TerminalColors {
  // foreground[n] sets foreground colour n; it holds an entry for each colour below the
  // description's "colors" number (at most 16), empty when the description has no "setaf".
  std::vector<std::string> foreground;
  // The first of "sgr0", "sgr" (all parameters 0) and "op" that the description has; empty when
  // it has none of them.
  std::string reset;
};

// Loads the description of terminal `term` through the usual terminfo search (TERMINFO,
// TERMINFO_DIRS, ~/.terminfo, the system directories). Returns std::nullopt when no description
// is found, and always on a platform without terminfo. Safe to call from any thread.
std::optional<TerminalColors> load_terminal_colors(const std::string& term);

// ---- Colour by the console (Windows) ----------------------------------------------------------

// Console attribute bits of colour number `color` (0 to 15) as a foreground colour: red 1 → 4,
// green 2 → 2, yellow 3 → 6, 4 → 1, 5 → 5, 6 → 3, 0 and 7 unchanged; 8 to 15 add the intensity
// bit 8.
std::uint16_t console_foreground_bits(int color);
// The same as a background colour: the foreground bits shifted four bits up, 128 for 8 to 15.
std::uint16_t console_background_bits(int color);
// The colour number (0 to 15) of the low four bits of `bits`, mapped back through the same table.
int console_color_number(std::uint16_t bits);

// A console whose foreground colour can be changed. Changes never fail visibly: with standard
// output redirected to a file or a pipe no colour change is attempted and text stays plain.
class NativeConsole {
 public:
  virtual ~NativeConsole() = default;
  // Flushes standard output and sets the foreground colour `color` (0 to 15).
  virtual void set_foreground(int color) = 0;
  // Flushes standard output and restores the colours the console had when it was opened.
  virtual void reset() = 0;
};

// Opens the console of standard output, reading its current colours once (white on black when
// they cannot be read). Returns nullptr on a platform without such a console (POSIX).
std::unique_ptr<NativeConsole> open_native_console();

}  // namespace platform
