// How the console output is chosen from TERM and MSYSCON, what each kind writes for a colour and
// a reset, and when a run uses colour. Terminal descriptions: console_output_terminfo_test.cpp.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "colour_bytes.hpp"
#include "harness/report/console_output.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"

namespace {

using console_test::colour_bytes;

TEST(ConsoleOutput, MissingDescriptionFallsBackToMinttyOrPlain) {
  const std::string builtin = "\x1b[31m|\x1b[0m|\x1b[32m|\x1b[0m|\x1b[33m|\x1b[0m|";
  EXPECT_EQ(colour_bytes("no-such-terminal-here", "mintty.exe"), builtin);
  EXPECT_EQ(colour_bytes("", "mintty.exe"), builtin);
  // Without TERM, or outside mintty, no bytes are written for colour: POSIX has no console to
  // colour, and the Windows console takes colour as a state, never as bytes.
  EXPECT_EQ(colour_bytes(std::nullopt, "mintty.exe"), "||||||");
  EXPECT_EQ(colour_bytes("no-such-terminal-here", "xterm.exe"), "||||||");
  EXPECT_EQ(colour_bytes("no-such-terminal-here", std::nullopt), "||||||");
}

// Standard output of a child is a pipe. Without TERM, forced colour finds no terminal to send
// escape sequences to (and on Windows a console that is not there): the report is the plain one.
TEST(ConsoleOutput, ForcedColourOnRedirectedOutputWithoutTermIsPlain) {
  test_support::EnvGuard env;
  env.unset("TERM").unset("MSYSCON");
  for (const auto& name : test_support::harness_variables()) env.unset(name);
  const auto run = [](const char* color) {
    const auto result = test_support::run_program(SUITE_EXE, {"--color", color, "no_test_has_this_name"},
                                                  {{"BIN_EXE_yex", YEX_EXE}});
    EXPECT_EQ(result.status, 0) << color << ": " << result.err;
    return golden::mask(result.out, golden::variable_parts());
  };
  const std::string always = run("always");
  EXPECT_EQ(always.find('\x1b'), std::string::npos) << always;
  EXPECT_NE(always.find("test result: ok."), std::string::npos) << always;
  EXPECT_EQ(always, run("never"));
}

TEST(ConsoleOutput, ColourDecision) {
  using harness::ColorChoice;
  struct Case {
    ColorChoice choice;
    bool no_capture;
    bool terminal;
    std::optional<std::string> no_color;
    bool expected;
  };
  for (const Case& c : {Case{ColorChoice::always, true, false, std::nullopt, true},
                        Case{ColorChoice::never, false, true, std::nullopt, false},
                        Case{ColorChoice::auto_, false, true, std::nullopt, true},
                        Case{ColorChoice::auto_, true, true, std::nullopt, false},
                        Case{ColorChoice::auto_, false, false, std::nullopt, false},
                        // NO_COLOR: any non-empty value turns auto's colour off, "0" too; an
                        // empty one does not; always and never do not read it.
                        Case{ColorChoice::auto_, false, true, "1", false},
                        Case{ColorChoice::auto_, false, true, "0", false},
                        Case{ColorChoice::auto_, false, true, "", true},
                        Case{ColorChoice::always, false, true, "1", true},
                        Case{ColorChoice::always, false, false, "yes", true},
                        Case{ColorChoice::never, false, true, "", false}}) {
    EXPECT_EQ(harness::use_color(c.choice, c.no_capture, c.terminal, c.no_color), c.expected)
        << static_cast<int>(c.choice) << c.no_capture << c.terminal << " NO_COLOR="
        << c.no_color.value_or("<unset>");
  }
}

}  // namespace
