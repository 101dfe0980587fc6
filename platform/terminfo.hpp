#pragma once
// Colour capabilities of a terminal, read from its terminfo description.

#include <optional>
#include <string>
#include <vector>

namespace platform {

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

}  // namespace platform
