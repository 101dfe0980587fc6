// Splitting a command line held in a variable (HARNESS_WRAPPER) as sh splits words; on POSIX each
// case is also given to /bin/sh, which must split it the same way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/cli/shell_words.hpp"
#include "tests/support/program_run.hpp"

namespace {

struct Case {
  const char* line;
  std::vector<std::string> words;
  const char* error = "";
  // sh reads the line otherwise by design: it expands, or it takes a newline or a character as an
  // operator or a comment, where a variable's words have none.
  bool sh_differs = false;
};

const Case CASES[] = {
    {"valgrind -q --error-exitcode=1", {"valgrind", "-q", "--error-exitcode=1"}},
    {.line = "  a \t b\n c  ", .words = {"a", "b", "c"}, .sh_differs = true},
    {"", {}},
    {" \t", {}},
    {"'a\nb' \"c\nd\"", {"a\nb", "c\nd"}},
    {"'a b' c", {"a b", "c"}},
    {"a'b c'd\"e f\"g", {"ab cde fg"}},
    {"'' x \"\"", {"", "x", ""}},
    {"a\\ b \\'x \\\"y", {"a b", "'x", "\"y"}},
    {"a\\\nb", {"ab"}},
    {"\\\n a", {"a"}},
    {"\"a\\\nb\"", {"ab"}},
    {"'a\\\nb'", {"a\\\nb"}},
    {"'a\\'", {"a\\"}},
    {"\"a\\b\" \"a\\\"b\" \"a\\\\b\"", {"a\\b", "a\"b", "a\\b"}},
    {"'\"' \"'\"", {"\"", "'"}},
    {"a\\", {"a\\"}},
    {"env A=1 \"B=two words\"", {"env", "A=1", "B=two words"}},
    {"\xC3\xA9 '\xC3\xBC x'", {"\xC3\xA9", "\xC3\xBC x"}},
    // What a shell would expand, or read as operators or a comment, is kept as it is.
    {.line = "\"\\$HOME \\`x\\`\" $HOME *.txt ~ a;b #c x|y",
     .words = {"$HOME `x`", "$HOME", "*.txt", "~", "a;b", "#c", "x|y"},
     .sh_differs = true},
    {"'unclosed", {}, "a single quote is not closed"},
    {"a 'b\" c", {}, "a single quote is not closed"},
    {"\"unclosed", {}, "a double quote is not closed"},
    {"\"a\\\"", {}, "a double quote is not closed"},
    {"x \"a\\", {}, "a double quote is not closed"},
};

TEST(ShellWords, SplitsAsShDoesWithoutExpanding) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.line);
    const harness::ShellWords split = harness::split_shell_words(c.line);
    EXPECT_EQ(split.error, c.error);
    EXPECT_EQ(split.words, c.words);
  }
}

#ifndef _WIN32
TEST(ShellWords, ShAgrees) {
  for (const Case& c : CASES) {
    if (c.sh_differs) continue;
    SCOPED_TRACE(c.line);
    const test_support::ProgramRun sh = test_support::run_program(
        "/bin/sh", {"-c", "eval \"set -- $1\" && for w; do printf '%s\\000' \"$w\"; done", "sh", c.line});
    if (*c.error != '\0') {
      EXPECT_NE(sh.status, 0) << sh.out;
      continue;
    }
    ASSERT_EQ(sh.status, 0) << sh.err;
    std::vector<std::string> words;
    for (std::size_t at = 0; at < sh.out.size();) {
      const std::size_t end = sh.out.find('\0', at);
      words.push_back(sh.out.substr(at, end - at));
      at = end + 1;
    }
    EXPECT_EQ(words, c.words);
  }
}
#endif

}  // namespace
