#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string_view>

#include "platform/terminal.hpp"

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

// `capability` without its delays. A delay, "$<" then a decimal number (a fraction allowed),
// any of "*" and "/", and ">", is how long a slow terminal needs after the sequence; terminfo's
// tputs turns it into pad characters for the line's speed. The report reaches a terminal
// emulator, a file or a pipe, none of which has a line speed or needs padding, so delays are
// dropped; tputs would send nothing for them either on a terminal with flow control (vt100's
// "xon"). A "$<" that does not begin a delay is text, as it is for tputs.
std::string without_delays(std::string_view capability) {
  auto is_digit = [&](std::size_t at) {
    return at < capability.size() && capability[at] >= '0' && capability[at] <= '9';
  };
  std::string bytes;
  std::size_t done = 0;
  for (std::size_t start = capability.find("$<"); start != std::string_view::npos;
       start = capability.find("$<", start + 2)) {
    std::size_t at = start + 2;
    std::size_t digits = 0;
    for (; is_digit(at); ++at) ++digits;
    if (at < capability.size() && capability[at] == '.') {
      for (++at; is_digit(at); ++at) ++digits;
    }
    while (at < capability.size() && (capability[at] == '*' || capability[at] == '/')) ++at;
    if (digits == 0 || at == capability.size() || capability[at] != '>') continue;
    bytes.append(capability.substr(done, start - done));
    done = at + 1;
  }
  bytes.append(capability.substr(done));
  return bytes;
}

// Expands a parameterised capability, without its delays; an empty string when expansion fails.
std::string expand(const char* capability, long p1, long p2 = 0, long p3 = 0, long p4 = 0,
                   long p5 = 0, long p6 = 0, long p7 = 0, long p8 = 0, long p9 = 0) {
  const char* bytes = tiparm(capability, p1, p2, p3, p4, p5, p6, p7, p8, p9);
  return bytes == nullptr ? std::string() : without_delays(bytes);
}

// Reads the colour capabilities of the description that setupterm has just made current.
TerminalColors read_current() {
  TerminalColors colors;
  const int count = std::min(tigetnum(const_cast<char*>("colors")), 16);
  const char* setaf = string_capability("setaf");
  for (int n = 0; n < count; ++n) colors.foreground.push_back(setaf ? expand(setaf, n) : std::string());
  if (const char* sgr0 = string_capability("sgr0")) {
    colors.reset = without_delays(sgr0);
  } else if (const char* sgr = string_capability("sgr")) {
    colors.reset = expand(sgr, 0);
  } else if (const char* op = string_capability("op")) {
    colors.reset = without_delays(op);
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
