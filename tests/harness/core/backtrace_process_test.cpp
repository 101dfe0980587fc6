// Runs the fixture executable, built without exported symbols, with BACKTRACE set and checks that
// the failure report's backtrace names the failing test functions, anonymous namespaces and
// inlined calls included, with the file and line of each call. On Windows as on POSIX: the
// executables carry DWARF debug information on both.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace {

const std::string FIXTURE_FILE = "tests/fixtures/harness_fixture.cpp";
const std::string AT = "             at ";  // the indent of a frame's location lines

std::string run_fixture(const std::string& test, const std::string& backtrace) {
  platform::Command command(FIXTURE_EXE);
  command.arg(test).arg("--test-threads=1").env("BACKTRACE", backtrace);
  const platform::ProcessResult result = command.run();
  EXPECT_EQ(result.status.code, 101) << result.out.str() << result.err.str();
  return result.out.str();
}

// The 1-based number of the fixture source's line that holds `text`, which must be on one line
// only: the lines backtraces should show are found, not copied into the test.
unsigned source_line(std::string_view text) {
  std::ifstream in(FIXTURE_SOURCE);
  unsigned found = 0;
  unsigned number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find(text) == std::string::npos) continue;
    EXPECT_EQ(found, 0u) << "`" << text << "` is on more than one line of " << FIXTURE_SOURCE;
    found = number;
  }
  EXPECT_NE(found, 0u) << "`" << text << "` is not in " << FIXTURE_SOURCE;
  return found;
}

std::string at_line(std::string_view text) { return AT + FIXTURE_FILE + ":" + std::to_string(source_line(text)) + "\n"; }

TEST(BacktraceProcess, ShortFormNamesAFunctionInAnAnonymousNamespaceWithFileAndLine) {
  const std::string out = run_fixture("fails_in_anonymous_namespace", "1");
  const std::string expected = "anonymous failure\nstack backtrace:\n"
                               "   0: (anonymous namespace)::fails_in_anonymous_namespace()\n" +
                               at_line("harness::fail(\"anonymous failure\")") +
                               "note: Some details are omitted";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  // The harness's run loop below the test body stays out of the short form.
  EXPECT_EQ(out.find("harness::invoke_body"), std::string::npos) << out;
}

TEST(BacktraceProcess, FullFormGivesFileAndLineThenModuleAndOffset) {
  const std::string out = run_fixture("fails_in_anonymous_namespace", "full");
  const std::string line = std::to_string(source_line("harness::fail(\"anonymous failure\")"));
  const std::regex frame("\n +[0-9]+: 0x[0-9a-f]+ - \\(anonymous namespace\\)::fails_in_anonymous_namespace\\(\\)\n"
                         " {13}at tests/fixtures/harness_fixture\\.cpp:" + line + "\n"
                         " {13}at [^\n]*harness_fixture(\\.exe)? \\+0x[0-9a-f]+\n");
  EXPECT_TRUE(std::regex_search(out, frame)) << out;
  // The reporting itself and the run loop are there too, with their own files.
  EXPECT_TRUE(std::regex_search(out, std::regex(" - harness::fail\\([^\n]*\n {13}at harness/core/check\\.cpp:[0-9]+\n")))
      << out;
  EXPECT_NE(out.find(" - harness::invoke_body(harness::TestEntry const&)\n" + AT + "harness/core/failure_value.cpp:"),
            std::string::npos) << out;
}

// Every frame of the project's own code has its file and line, templates instantiated in several
// files included: the linker keeps one copy of those, and the debug information of every file
// that had one points at it.
TEST(BacktraceProcess, EveryFrameOfTheProjectsCodeHasFileAndLine) {
  const std::regex frame("\n +[0-9]+: 0x[0-9a-f]+ - ((?:int )?(?:harness|fixture|\\(anonymous namespace\\))::[^\n]*)\n"
                         "(?! {13}at [^\n]+:[0-9]+\n)");
  for (const char* test : {"fails_first", "fails_in_anonymous_namespace", "fails_through_inlined_call"}) {
    const std::string out = run_fixture(test, "full");
    std::smatch match;
    EXPECT_FALSE(std::regex_search(out, match, frame)) << test << ": no source position for " << match[1] << "\n" << out;
  }
}

// An inlined call is a frame of its own, at the same address as the function it was inlined into.
TEST(BacktraceProcess, InlinedCallIsAFrameOfItsOwn) {
  const std::string inlined = "   0: fail_inlined\n" + at_line("harness::fail(\"inlined failure\")") +
                              "   1: (anonymous namespace)::fails_through_inlined_call()\n" +
                              at_line("fails_through_inlined_call, harness::kind::unit) { fail_inlined(); }");
  const std::string short_out = run_fixture("fails_through_inlined_call", "1");
  EXPECT_NE(short_out.find("inlined failure\nstack backtrace:\n" + inlined), std::string::npos) << short_out;

  const std::string full_out = run_fixture("fails_through_inlined_call", "full");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(full_out, match, std::regex(": (0x[0-9a-f]+) - fail_inlined\n(?:.*\n){2}"
                                                            " *[0-9]+: (0x[0-9a-f]+) - \\(anonymous namespace\\)::"
                                                            "fails_through_inlined_call\\(\\)\n")))
      << full_out;
  EXPECT_EQ(match[1], match[2]) << full_out;
}

}  // namespace
