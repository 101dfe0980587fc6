#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/terminfo.hpp"

// term.h defines many short macros; it comes last so that they touch nothing above.
#include <curses.h>
#include <term.h>

namespace platform {
namespace {

// The capability `name`, or nullptr when the description lacks it. tigetstr reports a name that
// is not a string capability as (char*)-1.
const char* string_capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

// Expands a parameterised capability; an empty string when expansion fails.
std::string expand(const char* capability, long p1, long p2 = 0, long p3 = 0, long p4 = 0,
                   long p5 = 0, long p6 = 0, long p7 = 0, long p8 = 0, long p9 = 0) {
  const char* bytes = tiparm(capability, p1, p2, p3, p4, p5, p6, p7, p8, p9);
  return bytes == nullptr ? std::string() : std::string(bytes);
}

// Reads the colour capabilities of the description that setupterm has just made current.
TerminalColors read_current() {
  TerminalColors colors;
  const int count = std::min(tigetnum(const_cast<char*>("colors")), 16);
  const char* setaf = string_capability("setaf");
  for (int n = 0; n < count; ++n) colors.foreground.push_back(setaf ? expand(setaf, n) : std::string());
  if (const char* sgr0 = string_capability("sgr0")) {
    colors.reset = sgr0;
  } else if (const char* sgr = string_capability("sgr")) {
    colors.reset = expand(sgr, 0);
  } else if (const char* op = string_capability("op")) {
    colors.reset = op;
  }
  return colors;
}

}  // namespace

std::optional<TerminalColors> load_terminal_colors(const std::string& term) {
  // The terminfo library keeps the loaded description in a global.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  TERMINAL* const previous = cur_term;
  int status = 0;
  const int result = setupterm(term.c_str(), STDOUT_FILENO, &status);
  TERMINAL* const loaded = cur_term;
  std::optional<TerminalColors> colors;
  if (result == OK) colors = read_current();
  if (loaded != previous) {
    set_curterm(previous);
    del_curterm(loaded);
  }
  return colors;
}

}  // namespace platform
