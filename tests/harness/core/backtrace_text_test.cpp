// The backtrace part of failure reports: which frames each style shows and how.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "harness/core/backtrace_text.hpp"
#include "harness/core/failure_report.hpp"

namespace {

using harness::BacktraceStyle;

// The value is matched exactly. Unset and "0" turn backtraces off and "full" selects the full
// style, while the other values tried here give the short form: the empty string, "FULL" in
// capitals, and "00", which is not read as the number zero.
TEST(BacktraceStyle, ChosenByTheVariable) {
  EXPECT_EQ(harness::backtrace_style_for(std::nullopt), BacktraceStyle::off);
  EXPECT_EQ(harness::backtrace_style_for("0"), BacktraceStyle::off);
  EXPECT_EQ(harness::backtrace_style_for("full"), BacktraceStyle::full);
  for (const char* value : {"1", "", "short", "FULL", "00"}) {
    EXPECT_EQ(harness::backtrace_style_for(std::string(value)), BacktraceStyle::short_form) << value;
  }
}

// Frames with and without a source position, as a capture gives them.
std::vector<platform::StackFrame> frames() {
  return {
      {0x1000, "platform::capture_stack(unsigned long)", "/bin/t", 0x10, "platform/backtrace_posix.cpp", 20},
      {0x1100, "harness::failure_report[abi:cxx11](std::basic_string_view<char>, harness::SourceLocation)", "/bin/t", 0x20, "", 0},
      {0x1200, "harness::fail(std::string, harness::SourceLocation)", "/bin/t", 0x30, "", 0},
      {0x1300, "suite::checks_the_thing()", "/bin/t", 0x40, "tests/suite.cpp", 12},
      {0x1350, "harness::failed_step()", "/bin/t", 0x45, "", 0},
      {0x1400, "", "/usr/lib/libx.so", 0x50, "", 0},
      {0x1500, "harness::invoke_body(harness::TestEntry const&)", "/bin/t", 0x60, "", 0},
      {0x1600, "harness::run_test(harness::TestEntry const&, harness::RunOptions const&)", "/bin/t", 0x70, "", 0},
  };
}

// The three reporting frames and the two run loop frames are dropped and the rest are numbered
// again from 0, so captured frame 3 is shown as 0. A frame without a name is identified by its
// module's file name and offset: /usr/lib/libx.so at 0x50 becomes "libx.so +0x50".
TEST(FormatBacktrace, ShortFormShowsTheTestsOwnFrames) {
  EXPECT_EQ(harness::format_backtrace(frames(), BacktraceStyle::short_form),
            "stack backtrace:\n"
            "   0: suite::checks_the_thing()\n"
            "             at tests/suite.cpp:12\n"
            "   1: harness::failed_step()\n"
            "   2: <unknown> (libx.so +0x50)\n"
            "note: Some details are omitted, run with `BACKTRACE=full` for a verbose backtrace.\n");
}

TEST(FormatBacktrace, FullFormShowsEveryFrameWithAddressAndModule) {
  const std::string text = harness::format_backtrace(frames(), BacktraceStyle::full);
  // rfind with position 0 can match only at the start of the text, so a result of 0 means "starts
  // with". The expected prefix stops at the opening parenthesis, which leaves the rest of that
  // long signature unchecked.
  EXPECT_EQ(text.rfind("stack backtrace:\n"
                       "   0: 0x1000 - platform::capture_stack(unsigned long)\n"
                       "             at platform/backtrace_posix.cpp:20\n"
                       "             at /bin/t +0x10\n"
                       "   1: 0x1100 - harness::failure_report[abi:cxx11](",
                       0),
            0u)
      << text;
  // The full form keeps the captured index, so the unnamed frame is 5 here and 2 in the short
  // form. It has no source file, so its module line follows directly.
  EXPECT_NE(text.find("   5: 0x1400 - <unknown>\n             at /usr/lib/libx.so +0x50\n"),
            std::string::npos)
      << text;
  // The last frame of the run loop is present, so the full form cuts nothing off at the outer end.
  EXPECT_NE(text.find("   7: 0x1600 - harness::run_test("), std::string::npos) << text;
  EXPECT_EQ(text.find("note:"), std::string::npos);
}

// A file without a line (the debug information had none) and a file for an unnamed frame.
TEST(FormatBacktrace, SourcePositionAsFarAsItIsKnown) {
  const std::vector<platform::StackFrame> stack = {
      {0x1, "suite::generated()", "/bin/t", 0x1, "tests/generated.cpp", 0},
      {0x2, "", "/bin/t", 0x2, "tests/suite.cpp", 7},
  };
  // The unnamed frame carries its module and offset in place of a name, and its source position
  // still gets a line of its own below.
  EXPECT_EQ(harness::format_backtrace(stack, BacktraceStyle::short_form),
            "stack backtrace:\n"
            "   0: suite::generated()\n             at tests/generated.cpp\n"
            "   1: <unknown> (t +0x2)\n             at tests/suite.cpp:7\n"
            "note: Some details are omitted, run with `BACKTRACE=full` for a verbose backtrace.\n");
  // Here the module always has its own line after the source position, so the unnamed frame is
  // plain "<unknown>".
  EXPECT_EQ(harness::format_backtrace(stack, BacktraceStyle::full),
            "stack backtrace:\n"
            "   0: 0x1 - suite::generated()\n             at tests/generated.cpp\n             at /bin/t +0x1\n"
            "   1: 0x2 - <unknown>\n             at tests/suite.cpp:7\n             at /bin/t +0x2\n");
}

TEST(FormatBacktrace, ShortFormOutsideATestKeepsEverythingBelowTheReporting) {
  // There is no harness::invoke_body frame to mark where a test begins, so nothing is cut at the
  // outer end and main stays. fatal_error is dropped as part of the reporting, but thread_count,
  // also in the harness namespace, is kept.
  const std::vector<platform::StackFrame> stack = {
      {0x1, "harness::fatal_error(std::basic_string_view<char>, harness::SourceLocation)", "/bin/t", 1, "", 0},
      {0x2, "harness::thread_count()", "/bin/t", 2, "", 0},
      {0x3, "main", "/bin/t", 3, "", 0},
  };
  EXPECT_EQ(harness::format_backtrace(stack, BacktraceStyle::short_form),
            "stack backtrace:\n   0: harness::thread_count()\n   1: main\n"
            "note: Some details are omitted, run with `BACKTRACE=full` for a verbose backtrace.\n");
}

// Debug information names files by their real paths: a frame in the running test's project is
// shown relative to its root, found from the test's own file, and other files stay as they are.
TEST(FormatBacktrace, FramesInTheTestsProjectAreRelativeToItsRoot) {
  const std::vector<platform::StackFrame> absolute = {
      {0x1300, "kv::test_put()", "/bin/t", 0x40, "/home/dev/kv/tests/put_test.cpp", 12},
      {0x1340, "kv::Store::put()", "/bin/t", 0x44, "/home/dev/kv/src/store.cpp", 40},
      {0x1380, "std::vector<int>::at()", "/bin/t", 0x48, "/usr/include/c++/12/bits/stl_vector.h", 1123},
  };
  // root is the expected prefix, with its trailing slash, or empty when no root can be told from
  // source_file.
  struct RootCase {
    const char* source_file;
    const char* root;
  };
  // The root is what remains of a frame's path once the test's file is taken off its end:
  // /home/dev/kv/tests/put_test.cpp less "tests/put_test.cpp" leaves /home/dev/kv/. The match must
  // begin at a directory boundary, so "test.cpp" finds nothing although put_test.cpp ends with it.
  // An empty or an absolute source file gives no root either.
  for (const RootCase& c : {RootCase{"tests/put_test.cpp", "/home/dev/kv/"}, RootCase{"put_test.cpp", "/home/dev/kv/tests/"},
                            RootCase{"test.cpp", ""}, RootCase{"", ""},
                            RootCase{"/home/dev/kv/tests/put_test.cpp", ""}}) {
    EXPECT_EQ(harness::project_root(absolute, c.source_file), c.root) << c.source_file;
  }
  // The root is cut from the first two paths. The header under /usr/include does not start with it
  // and is printed in full.
  EXPECT_EQ(harness::format_backtrace(absolute, BacktraceStyle::short_form, "/home/dev/kv/"),
            "stack backtrace:\n"
            "   0: kv::test_put()\n"
            "             at tests/put_test.cpp:12\n"
            "   1: kv::Store::put()\n"
            "             at src/store.cpp:40\n"
            "   2: std::vector<int>::at()\n"
            "             at /usr/include/c++/12/bits/stl_vector.h:1123\n"
            "note: Some details are omitted, run with `BACKTRACE=full` for a verbose backtrace.\n");
}

}  // namespace
