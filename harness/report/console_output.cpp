/*
 * Chooses the console that a report is written through and decides whether the run uses colour.
 * Each decision is a pair of overloads: one works from values passed in, the other reads TERM,
 * MSYSCON or NO_COLOR from the process and forwards them. The colour description found here
 * supplies the sequences that set_color and reset write later.
 */
#include "harness/report/console_output.hpp"

#include "platform/system.hpp"
#include "platform/terminal.hpp"

namespace harness {

void TerminalConsole::set_color(Color color) {
  const auto n = static_cast<std::size_t>(color);
  // The colour's numeric value is the index, so a description with too few entries, or an empty
  // one, writes nothing.
  if (n < colors_.foreground.size() && !colors_.foreground[n].empty()) {
    out_->write(colors_.foreground[n]);
  }
}

void TerminalConsole::reset() {
  if (!colors_.reset.empty()) out_->write(colors_.reset);
}

platform::TerminalColors builtin_8_colors() {
  platform::TerminalColors colors;
  // Pushed in digit order so that index and digit agree: colour 1 gets ESC "[31m".
  for (char digit = '0'; digit < '8'; ++digit) colors.foreground.push_back(std::string("\x1b[3") + digit + "m");
  colors.reset = "\x1b[0m";
  return colors;
}

std::unique_ptr<ConsoleOutput> make_console_output(std::unique_ptr<OutputStream> out,
                                                   const std::optional<std::string>& term,
                                                   const std::optional<std::string>& msyscon) {
  if (term) {
    // An empty TERM skips the lookup but still counts as set, so the mintty case below can apply.
    if (auto colors = term->empty() ? std::nullopt : platform::load_terminal_colors(*term)) {
      return std::make_unique<TerminalConsole>(std::move(out), std::move(*colors));
    }
    if (msyscon == "mintty.exe") return std::make_unique<TerminalConsole>(std::move(out), builtin_8_colors());
  }
  // `out` is still whole here, since each earlier move is part of a return.
  if (auto console = platform::open_native_console()) {
    return std::make_unique<NativeConsoleOutput>(std::move(out), std::move(console));
  }
  return std::make_unique<PlainConsole>(std::move(out));
}

std::unique_ptr<ConsoleOutput> make_console_output() {
  return make_console_output(std::make_unique<StdoutStream>(), platform::get_env("TERM"),
                             platform::get_env("MSYSCON"));
}

bool use_color(ColorChoice choice, bool no_capture, bool stdout_is_terminal,
               const std::optional<std::string>& no_color) {
  switch (choice) {
    case ColorChoice::always: return true;
    case ColorChoice::never: return false;
    case ColorChoice::auto_: break;
  }
  // NO_COLOR's convention: any non-empty value, "0" included, asks for no colour.
  const bool colour_refused = no_color && !no_color->empty();
  return stdout_is_terminal && !no_capture && !colour_refused;
}

bool use_color(const RunOptions& options) {
  return use_color(options.color, options.no_capture, platform::stdout_is_terminal(),
                   platform::get_env("NO_COLOR"));
}

}  // namespace harness
