#include "platform/terminfo.hpp"

namespace platform {

// Windows has no terminfo database; colour there goes through the console.
std::optional<TerminalColors> load_terminal_colors(const std::string&) { return std::nullopt; }

}  // namespace platform
