// The backtrace part of failure reports: which frames each style shows and how.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "harness/core/backtrace_text.hpp"
#include "harness/core/failure_report.hpp"

namespace {

using harness::BacktraceStyle;

TEST(BacktraceStyle, ChosenByTheVariable) {
  EXPECT_EQ(harness::backtrace_style_for(std::nullopt), BacktraceStyle::off);
  EXPECT_EQ(harness::backtrace_style_for("0"), BacktraceStyle::off);
  EXPECT_EQ(harness::backtrace_style_for("full"), BacktraceStyle::full);
  for (const char* value : {"1", "", "short", "FULL", "00"}) {
    EXPECT_EQ(harness::backtrace_style_for(std::string(value)), BacktraceStyle::short_form) << value;
  }
}

std::vector<platform::StackFrame> frames() {
  return {
      {0x1000, "platform::capture_stack(unsigned long)", "/bin/t", 0x10},
      {0x1100, "harness::failure_report[abi:cxx11](std::basic_string_view<char>, harness::SourceLocation)", "/bin/t", 0x20},
      {0x1200, "harness::fail(std::string, harness::SourceLocation)", "/bin/t", 0x30},
      {0x1300, "suite::checks_the_thing()", "/bin/t", 0x40},
      {0x1350, "harness::failed_step()", "/bin/t", 0x45},
      {0x1400, "", "/usr/lib/libx.so", 0x50},
      {0x1500, "harness::invoke_body(harness::TestEntry const&)", "/bin/t", 0x60},
      {0x1600, "harness::run_test(harness::TestEntry const&, harness::RunOptions const&)", "/bin/t", 0x70},
  };
}

TEST(FormatBacktrace, ShortFormShowsTheTestsOwnFrames) {
  EXPECT_EQ(harness::format_backtrace(frames(), BacktraceStyle::short_form),
            "stack backtrace:\n"
            "   0: suite::checks_the_thing()\n"
            "   1: harness::failed_step()\n"
            "   2: <unknown> (libx.so +0x50)\n"
            "note: Some details are omitted, run with `BACKTRACE=full` for a verbose backtrace.\n");
}

TEST(FormatBacktrace, FullFormShowsEveryFrameWithAddressAndModule) {
  const std::string text = harness::format_backtrace(frames(), BacktraceStyle::full);
  EXPECT_EQ(text.rfind("stack backtrace:\n"
                       "   0: 0x1000 - platform::capture_stack(unsigned long)\n"
                       "             at /bin/t +0x10\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("   5: 0x1400 - <unknown>\n             at /usr/lib/libx.so +0x50\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("   7: 0x1600 - harness::run_test("), std::string::npos) << text;
  EXPECT_EQ(text.find("note:"), std::string::npos);
}

TEST(FormatBacktrace, ShortFormOutsideATestKeepsEverythingBelowTheReporting) {
  const std::vector<platform::StackFrame> stack = {
      {0x1, "harness::fatal_error(std::basic_string_view<char>, harness::SourceLocation)", "/bin/t", 1},
      {0x2, "harness::thread_count()", "/bin/t", 2},
      {0x3, "main", "/bin/t", 3},
  };
  EXPECT_EQ(harness::format_backtrace(stack, BacktraceStyle::short_form),
            "stack backtrace:\n   0: harness::thread_count()\n   1: main\n"
            "note: Some details are omitted, run with `BACKTRACE=full` for a verbose backtrace.\n");
}

}  // namespace
