// The Windows console behind the console output: chosen when TERM is unset, and with standard
// output redirected (as under ctest) its colour changes write no escape byte.
// A test on a real console cannot run here: ctest always redirects standard output.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "colour_bytes.hpp"
#include "harness/report/console_output.hpp"
#include "platform/terminal.hpp"
#include "tests/support/env_guard.hpp"

namespace {

TEST(WindowsConsoleOutput, WithoutTermTheSystemConsoleIsChosen) {
  test_support::EnvGuard env;
  env.unset("TERM").unset("MSYSCON");
  const auto console = harness::make_console_output();
  EXPECT_NE(dynamic_cast<harness::NativeConsoleOutput*>(console.get()), nullptr);
  // Outside mintty a TERM without a description changes nothing: Windows has no terminfo.
  const auto sink = std::make_shared<std::string>();
  const auto unknown = harness::make_console_output(std::make_unique<console_test::SinkStream>(sink),
                                                    "xterm-256color", std::nullopt);
  EXPECT_NE(dynamic_cast<harness::NativeConsoleOutput*>(unknown.get()), nullptr);
}

TEST(WindowsConsoleOutput, RedirectedStandardOutputTakesNoColour) {
  if (platform::stdout_is_terminal()) GTEST_SKIP() << "needs standard output redirected, as under ctest";
  // Without TERM the system console is chosen (above); its colour changes add nothing to the text.
  EXPECT_EQ(console_test::colour_bytes(std::nullopt, std::nullopt), "||||||");
}

}  // namespace
