#pragma once
// The system console behind standard output, where colour is a state of the console rather than
// bytes in the stream (the Windows console).

#include <cstdint>
#include <memory>

namespace platform {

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
