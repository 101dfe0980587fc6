// Colours taken from terminal descriptions found through TERM and TERMINFO (POSIX: terminfo).

#include <gtest/gtest.h>

#include <string>

#include "colour_bytes.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/files.hpp"

namespace {

using console_test::colour_bytes;

// Compiles terminfo sources into a private TERMINFO directory for the life of the fixture.
class ConsoleOutputTerminfo : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto source = dir_.path() / "test.src";
    test_support::write_file(source,
        // All three resets: sgr0 wins.
        "nai-full|all capabilities,\n\tcolors#8, setaf=<F%p1%d>, sgr0=<SGR0>, sgr=<SGR%p1%d>, op=<OP>,\n"
        // Two colours only: red (1) is below, green (2) and yellow (3) are not; sgr expanded with 0s.
        "nai-two|two colours,\n\tcolors#2, setaf=<F%p1%d>, sgr=<SGR%p1%d%p9%d>, op=<OP>,\n"
        // Only op resets.
        "nai-op|original pair only,\n\tcolors#8, setaf=<F%p1%d>, op=<OP>,\n"
        // Colours announced but no way to set them, and nothing to reset.
        "nai-none|nothing,\n\tcolors#8,\n"
        // Delays ("$<5*/>", "$<1.5>") around the sequences, and text that only looks like one.
        "nai-pad|delays in capabilities,\n\tcolors#8, setaf=<F%p1%d>$<5*/>, sgr0=$<1.5><SGR0>$<x>$<3,\n");
    const auto result = platform::Command("tic").arg("-x").arg("-o").arg(dir_.path().string()).arg(source.string()).run();
    ASSERT_TRUE(result.status.success()) << result.err;
    env_.set("TERMINFO", dir_.path().string());
  }

 private:
  platform::TempDir dir_ = platform::TempDir::create(".terminfo");
  test_support::EnvGuard env_;
};

TEST_F(ConsoleOutputTerminfo, CapabilitiesOfTheDescriptionFoundThroughTerm) {
  EXPECT_EQ(colour_bytes("nai-full", std::nullopt), "<F1>|<SGR0>|<F2>|<SGR0>|<F3>|<SGR0>|");
  EXPECT_EQ(colour_bytes("nai-two", "mintty.exe"), "<F1>|<SGR00>||<SGR00>||<SGR00>|");
  EXPECT_EQ(colour_bytes("nai-op", std::nullopt), "<F1>|<OP>|<F2>|<OP>|<F3>|<OP>|");
  EXPECT_EQ(colour_bytes("nai-none", "mintty.exe"), "||||||");
}

// A delay is timing for the terminal's line, not bytes to send; a "$<" that is no delay stays.
TEST_F(ConsoleOutputTerminfo, DelaysInCapabilitiesAreNotWritten) {
  EXPECT_EQ(colour_bytes("nai-pad", std::nullopt),
            "<F1>|<SGR0>$<x>$<3|<F2>|<SGR0>$<x>$<3|<F3>|<SGR0>$<x>$<3|");
}

TEST(ConsoleOutput, SystemDescriptionOfXterm256) {
  EXPECT_EQ(colour_bytes("xterm-256color", std::nullopt),
            "\x1b[31m|\x1b(B\x1b[m|\x1b[32m|\x1b(B\x1b[m|\x1b[33m|\x1b(B\x1b[m|");
}

// vt100 has no colours, and its reset "\E[m^O$<2>" carries a delay.
TEST(ConsoleOutput, SystemDescriptionOfVt100) {
  EXPECT_EQ(colour_bytes("vt100", std::nullopt), "|\x1b[m\x0f||\x1b[m\x0f||\x1b[m\x0f|");
}

}  // namespace
