// The help text's layout: option rows, description wrapping, and the whole text as a golden file.

#include <gtest/gtest.h>

#include "harness/cli/help_text.hpp"
#include "tests/support/golden.hpp"

namespace {

using harness::wrap_description;

// Throws for a name that is not in the table, so a renamed option fails with its name and not with
// a puzzling row.
const harness::OptionSpec& option(std::string_view long_name) {
  for (const auto& spec : harness::option_table()) {
    if (spec.long_name == long_name) return spec;
  }
  throw std::logic_error("no option " + std::string(long_name));
}

// The program name is fixed, so the golden text does not depend on where the test executable lies.
TEST(HelpText, MatchesGolden) {
  EXPECT_TRUE(golden::matches("help.txt", harness::help_text("new_alarm_intake")));
}

// The name is neither shortened to its last part nor quoted, even with a blank in it.
TEST(HelpText, UsageLineNamesTheProgramAsGiven) {
  EXPECT_EQ(harness::help_text("C:\\x y\\suite.exe").rfind("Usage: C:\\x y\\suite.exe [OPTIONS] [FILTERS...]\n\nOptions:\n", 0), 0u);
  EXPECT_EQ(harness::help_text("...").rfind("Usage: ... [OPTIONS] [FILTERS...]\n", 0), 0u);
}

// Descriptions start at column 24. "    -h, --help" is 14 characters and gets 10 blanks; a longer
// head keeps one blank and the description starts on the next row, indented by 24.
TEST(HelpText, RowsPadShortHeadsAndBreakAfterLongOnes) {
  EXPECT_EQ(harness::option_row(option("help")), "    -h, --help          Display this message");
  // 26 characters with its trailing blank: the description goes to the next line.
  EXPECT_EQ(harness::option_row(option("include-ignored")),
            "        --include-ignored \n                        Run ignored and not ignored tests");
  EXPECT_EQ(harness::option_row(option("logfile")),
            "        --logfile PATH  Write logs to the specified file (deprecated)");
  // This head is exactly 24 characters with its blank, the longest that still shares a row with
  // its description.
  harness::OptionSpec letter_only{'Z', {}, "unstable-options", true, false, true, "a\nb"};
  EXPECT_EQ(harness::option_row(letter_only),
            "    -Z unstable-options a\n                        b");
  harness::OptionSpec letter_flag{'x', {}, {}, false, false, true, "d"};
  EXPECT_EQ(harness::option_row(letter_flag), "    -x                  d");
}

// The parser still accepts --nocapture. Neither spelling contains the other, so the two searches
// do not disturb each other.
TEST(HelpText, NocaptureIsNotShown) {
  const std::string text = harness::help_text("p");
  EXPECT_EQ(text.find("--nocapture"), std::string::npos);
  EXPECT_NE(text.find("--no-capture"), std::string::npos);
}

// A row holds 54 characters: 50 + 1 + 3 fits, 50 + 1 + 4 wraps. The accented row is 52 + 1 + 1 =
// 54 characters but 55 bytes, so counting bytes would wrap it.
TEST(WrapDescription, PacksWordsGreedilyPerStoredLine) {
  const std::string fifty_four(54, 'a');
  const std::string word50(50, 'b');
  const struct {
    const char* label;
    std::string description;
    std::vector<std::string> rows;
  } cases[] = {
      {"trimmed, blanks collapse", "  one \t two   three \n", {"one two three"}},
      {"a row may be exactly 54 wide", word50 + " abc", {word50 + " abc"}},
      {"one more character wraps", word50 + " abcd", {word50, "abcd"}},
      {"a word over 54 stands alone", "x " + fifty_four + "a y", {"x", fifty_four + "a", "y"}},
      {"a word of exactly 54 fits a row", fifty_four, {fifty_four}},
      {"stored lines are laid out separately", "short\nalso short", {"short", "also short"}},
      {"empty stored lines give no row", "a\n\n  \nb", {"a", "b"}},
      {"widths count characters, not bytes",
       std::string(52, 'c') + " \xC3\xA9", {std::string(52, 'c') + " \xC3\xA9"}},
      {"nothing at all", " \n ", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrap_description(c.description), c.rows) << c.label;
  }
}

}  // namespace
