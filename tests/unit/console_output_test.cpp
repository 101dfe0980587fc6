// How the console output is chosen from TERM and MSYSCON, what each kind writes for a colour and
// a reset, and when a run uses colour.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "harness/console_output.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "recording_console.hpp"

namespace {

using harness::Color;

// The bytes a console made for `term` and `msyscon` writes for: red, green, yellow, each followed
// by a reset, with "|" between the pieces.
std::string colour_bytes(const std::optional<std::string>& term, const std::optional<std::string>& msyscon) {
  auto sink = std::make_shared<std::string>();
  auto console = harness::make_console_output(std::make_unique<console_test::SinkStream>(sink), term, msyscon);
  for (Color color : {Color::red, Color::green, Color::yellow}) {
    console->set_color(color);
    console->write("|");
    console->reset();
    console->write("|");
  }
  return *sink;
}

// Compiles terminfo sources into a private TERMINFO directory for the life of the fixture.
class ConsoleOutputTerminfo : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TERMINFO");
    if (old != nullptr) saved_ = old;
    const auto source = dir_.path() / "test.src";
    std::ofstream(source) <<
        // All three resets: sgr0 wins.
        "nai-full|all capabilities,\n\tcolors#8, setaf=<F%p1%d>, sgr0=<SGR0>, sgr=<SGR%p1%d>, op=<OP>,\n"
        // Two colours only: red (1) is below, green (2) and yellow (3) are not; sgr expanded with 0s.
        "nai-two|two colours,\n\tcolors#2, setaf=<F%p1%d>, sgr=<SGR%p1%d%p9%d>, op=<OP>,\n"
        // Only op resets.
        "nai-op|original pair only,\n\tcolors#8, setaf=<F%p1%d>, op=<OP>,\n"
        // Colours announced but no way to set them, and nothing to reset.
        "nai-none|nothing,\n\tcolors#8,\n";
    const auto result = platform::Command("tic").arg("-x").arg("-o").arg(dir_.path().string()).arg(source.string()).run();
    ASSERT_TRUE(result.status.success()) << result.err;
    setenv("TERMINFO", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      setenv("TERMINFO", saved_->c_str(), 1);
    } else {
      unsetenv("TERMINFO");
    }
  }

 private:
  platform::TempDir dir_ = platform::TempDir::create(".terminfo");
  std::optional<std::string> saved_;
};

TEST_F(ConsoleOutputTerminfo, CapabilitiesOfTheDescriptionFoundThroughTerm) {
  EXPECT_EQ(colour_bytes("nai-full", std::nullopt), "<F1>|<SGR0>|<F2>|<SGR0>|<F3>|<SGR0>|");
  EXPECT_EQ(colour_bytes("nai-two", "mintty.exe"), "<F1>|<SGR00>||<SGR00>||<SGR00>|");
  EXPECT_EQ(colour_bytes("nai-op", std::nullopt), "<F1>|<OP>|<F2>|<OP>|<F3>|<OP>|");
  EXPECT_EQ(colour_bytes("nai-none", "mintty.exe"), "||||||");
}

TEST(ConsoleOutput, MissingDescriptionFallsBackToMinttyOrPlain) {
  const std::string builtin = "\x1b[31m|\x1b[0m|\x1b[32m|\x1b[0m|\x1b[33m|\x1b[0m|";
  EXPECT_EQ(colour_bytes("no-such-terminal-here", "mintty.exe"), builtin);
  EXPECT_EQ(colour_bytes("", "mintty.exe"), builtin);
  // Without TERM, or outside mintty, POSIX has no console to colour: the output is plain.
  EXPECT_EQ(colour_bytes(std::nullopt, "mintty.exe"), "||||||");
  EXPECT_EQ(colour_bytes("no-such-terminal-here", "xterm.exe"), "||||||");
  EXPECT_EQ(colour_bytes("no-such-terminal-here", std::nullopt), "||||||");
}

TEST(ConsoleOutput, SystemDescriptionOfXterm256) {
  EXPECT_EQ(colour_bytes("xterm-256color", std::nullopt),
            "\x1b[31m|\x1b(B\x1b[m|\x1b[32m|\x1b(B\x1b[m|\x1b[33m|\x1b(B\x1b[m|");
}

TEST(ConsoleOutput, ColourDecision) {
  using harness::ColorChoice;
  struct Case {
    ColorChoice choice;
    bool no_capture;
    bool terminal;
    bool expected;
  };
  for (const Case& c : {Case{ColorChoice::always, true, false, true},
                        Case{ColorChoice::never, false, true, false},
                        Case{ColorChoice::auto_, false, true, true},
                        Case{ColorChoice::auto_, true, true, false},
                        Case{ColorChoice::auto_, false, false, false}}) {
    EXPECT_EQ(harness::use_color(c.choice, c.no_capture, c.terminal), c.expected)
        << static_cast<int>(c.choice) << c.no_capture << c.terminal;
  }
}

}  // namespace
