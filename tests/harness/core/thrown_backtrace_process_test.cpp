// Runs the fixtures with BACKTRACE set and checks that the report of an exception names the place
// where it was thrown, not where the harness caught it: for an exception escaping a test body, one
// rethrown with `throw;`, one unwinding past a destructor that throws and catches another, one
// that check_nothrow catches, and one that ends the process through a noexcept function.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace {

const std::string AT = "             at ";  // the indent of a frame's location lines

struct Fixture {
  const char* exe;
  const char* source;
  std::string file;  // as reports name it
};

const Fixture AUTHORING{AUTHORING_FIXTURE_EXE, AUTHORING_FIXTURE_SOURCE, "tests/fixtures/authoring_fixture.cpp"};
const Fixture HARNESS{HARNESS_FIXTURE_EXE, HARNESS_FIXTURE_SOURCE, "tests/fixtures/harness_fixture.cpp"};

platform::ProcessResult run(const Fixture& fixture, const std::string& test, const std::string& backtrace) {
  return platform::Command(fixture.exe).arg("--exact").arg(test).env("BACKTRACE", backtrace).run();
}

// "             at {file}:{line}\n" for the one line of the fixture's source that holds `text`.
std::string at_line(const Fixture& fixture, std::string_view text) {
  std::ifstream in(fixture.source);
  unsigned found = 0;
  unsigned number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find(text) == std::string::npos) continue;
    EXPECT_EQ(found, 0u) << "`" << text << "` is on more than one line of " << fixture.source;
    found = number;
  }
  EXPECT_NE(found, 0u) << "`" << text << "` is not in " << fixture.source;
  return AT + fixture.file + ":" + std::to_string(found) + "\n";
}

const std::string_view THROW = "throw std::invalid_argument(\"not a digit: \"";

TEST(ThrownBacktrace, EscapingExceptionShowsTheStackWhereItWasThrown) {
  struct Case {
    const char* test;
    std::string message;
    std::string caller;  // the frame below parse_digit
  };
  const Case cases[] = {
      {"throws_out_of_the_body", "unexpected exception of type std::invalid_argument: not a digit: ?\n",
       "   1: exceptions::throws_out_of_the_body()\n" + at_line(AUTHORING, "HARNESS_TEST(throws_out_of_the_body)")},
      // Rethrown: still the first throw's stack, through the function that rethrew it.
      {"throws_again_after_a_catch", "unexpected exception of type std::invalid_argument: not a digit: !\n",
       "   1: exceptions::parse_or_say_so(std::basic_string_view<char, std::char_traits<char> >)\n" +
           at_line(AUTHORING, "    parse_digit(text);")},
      // A destructor threw and caught another exception while this one unwound past it.
      {"throws_past_a_destructor_that_throws", "unexpected exception of type std::invalid_argument: not a digit: #\n",
       "   1: exceptions::throws_past_a_destructor_that_throws()\n" + at_line(AUTHORING, "parse_digit(\"#\");")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    const platform::ProcessResult result = run(AUTHORING, c.test, "1");
    EXPECT_EQ(result.status.code, 101) << result.status.debug();
    const std::string out = result.out.str();
    // An optimised build may name the throwing part of parse_digit "... [clone .cold]".
    const std::string head = c.message + "stack backtrace:\n   0: exceptions::parse_digit(";
    const std::size_t first = out.find(head);
    ASSERT_NE(first, std::string::npos) << out;
    const std::size_t at = out.find('\n', first + head.size()) + 1;
    const std::string rest = at_line(AUTHORING, THROW) + c.caller;
    EXPECT_EQ(out.compare(at, rest.size(), rest), 0) << out;
    // Where the harness caught it is below the body, out of the short form.
    EXPECT_EQ(result.out.str().find("invoke_body"), std::string::npos) << result.out.str();
  }
}

TEST(ThrownBacktrace, FullFormStartsAtTheThrowToo) {
  const platform::ProcessResult result = run(AUTHORING, "throws_out_of_the_body", "full");
  const std::string out = result.out.str();
  const std::size_t stack = out.find("stack backtrace:\n");
  ASSERT_NE(stack, std::string::npos) << out;
  const std::size_t first = out.find(" - ", stack);
  EXPECT_EQ(out.compare(first, 29, " - exceptions::parse_digit(st"), 0) << out;
  // The capture itself (the wrap of __cxa_throw) is not a frame of it.
  EXPECT_EQ(out.find("__cxa_throw"), std::string::npos) << out;
}

TEST(ThrownBacktrace, CheckNothrowShowsWhereTheCallThrew) {
  const platform::ProcessResult result = run(AUTHORING, "throws_in_check_nothrow", "1");
  const std::string out = result.out.str();
  const std::string head = "check_nothrow failed: an exception of type std::runtime_error was thrown: \"boom\"\n"
                           "stack backtrace:\n   0: ";
  const std::size_t first = out.find(head);
  ASSERT_NE(first, std::string::npos) << out;
  // The lambda, however the platform's debug information names it, at the line that throws.
  const std::size_t at = out.find('\n', first + head.size()) + 1;
  const std::string throw_line = at_line(AUTHORING, "harness::check_nothrow([] { throw std::runtime_error(\"boom\"); })");
  EXPECT_EQ(out.compare(at, throw_line.size(), throw_line), 0) << out;
}

#ifndef _WIN32
// An exception that reaches a noexcept function ends the process; its report shows the throw.
TEST(ThrownBacktrace, TerminationShowsWhereTheExceptionWasThrown) {
  // In the test's output, in the report: the termination is the crash of its test.
  const platform::ProcessResult result = run(HARNESS, "terminates", "1");
  const std::string err = result.out.str();
  const std::string expected = "was not caught: thrown through noexcept\nstack backtrace:\n"
                               "   0: fixture::throws_through_noexcept()\n" +
                               at_line(HARNESS, "void throws_through_noexcept() noexcept(false)") +
                               "   1: fixture::calls_noexcept()\n";
  EXPECT_NE(err.find(expected), std::string::npos) << err;
}
#endif

// An exception whose throw was not seen (std::make_exception_ptr throws nothing) shows the stack
// where it was caught, and says so.
TEST(ThrownBacktrace, AnExceptionNotSeenThrownSaysTheStackIsWhereItWasCaught) {
  const std::string out = run(AUTHORING, "throws_from_an_exception_ptr", "full").out.str();
  EXPECT_NE(out.find("unexpected exception of type std::runtime_error: made, not thrown\n"
                     "note: the stack where this exception was thrown was not kept; where it was caught:\n"
                     "stack backtrace:\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" - harness::foreign_failure("), std::string::npos) << out;
}

// Without BACKTRACE nothing is captured and the report is as ever: the message and the note.
TEST(ThrownBacktrace, WithoutBacktraceTheReportHasTheNoteOnly) {
  const platform::ProcessResult result = run(AUTHORING, "throws_out_of_the_body", "0");
  EXPECT_NE(result.out.str().find("unexpected exception of type std::invalid_argument: not a digit: ?\n"
                                  "note: run with `BACKTRACE=1` environment variable to display a backtrace\n"),
            std::string::npos)
      << result.out.str();
}

}  // namespace
