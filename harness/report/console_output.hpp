#pragma once
// The console outputs that can show colour, the choice among them, and whether a run uses colour.

#include <memory>
#include <optional>
#include <string>

#include "harness/report/output.hpp"
#include "harness/core/run_options.hpp"
#include "platform/terminal.hpp"

namespace harness {

// A terminal that takes colour as escape sequences in the byte stream. set_color writes the
// description's sequence for the colour, or nothing when the description has none for it; reset
// writes its reset sequence (possibly nothing).
class TerminalConsole final : public ConsoleOutput {
 public:
  TerminalConsole(std::unique_ptr<OutputStream> out, platform::TerminalColors colors)
      : out_(std::move(out)), colors_(std::move(colors)) {}
  void write(std::string_view bytes) override { out_->write(bytes); }
  void set_color(Color color) override;
  void reset() override;

 private:
  std::unique_ptr<OutputStream> out_;
  platform::TerminalColors colors_;
};

// A console whose colour is a state of the system console (the Windows console). Colour changes
// never fail; text goes to `out`.
class NativeConsoleOutput final : public ConsoleOutput {
 public:
  NativeConsoleOutput(std::unique_ptr<OutputStream> out,
                      std::unique_ptr<platform::NativeConsole> console)
      : out_(std::move(out)), console_(std::move(console)) {}
  void write(std::string_view bytes) override { out_->write(bytes); }
  // Held text goes out first: it must show in the colour it was written in.
  void set_color(Color color) override {
    flush_held_stdout();
    console_->set_foreground(static_cast<int>(color));
  }
  void reset() override {
    flush_held_stdout();
    console_->reset();
  }

 private:
  std::unique_ptr<OutputStream> out_;
  std::unique_ptr<platform::NativeConsole> console_;
};

// The description used when TERM names no known terminal inside mintty: 8 colours, colour n is
// ESC "[3" n "m", reset is ESC "[0m".
platform::TerminalColors builtin_8_colors();

// Chooses the console for text written to `out` from the values of TERM and MSYSCON: the
// terminal that TERM describes when its description is found; else, with TERM set and MSYSCON
// "mintty.exe", the built-in 8-colour terminal; else the system console, or plain output where
// there is none.
std::unique_ptr<ConsoleOutput> make_console_output(std::unique_ptr<OutputStream> out,
                                                   const std::optional<std::string>& term,
                                                   const std::optional<std::string>& msyscon);

// The console of standard output, chosen from the process's environment. Made once per run.
std::unique_ptr<ConsoleOutput> make_console_output();

// Whether a run colours its report: always → yes, never → no, auto → when standard output is a
// terminal, output capture is on and `no_color` (the value of NO_COLOR) is unset or empty.
bool use_color(ColorChoice choice, bool no_capture, bool stdout_is_terminal,
               const std::optional<std::string>& no_color);
// The same for `options`, the process's standard output and its NO_COLOR.
bool use_color(const RunOptions& options);

}  // namespace harness
