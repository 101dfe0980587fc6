/*
 * Builds the help text as one string. help_text writes the usage line, then an option_row for each
 * listed entry of option_table(), then the fixed explanation. option_row puts the names and the
 * value hint on the left and the description on the right; wrap_description cuts the description
 * at its stored line ends and lets wrap_line pack the words into rows. Widths count characters,
 * not bytes, and nothing is kept between calls.
 */
#include "harness/cli/help_text.hpp"

#include <string_view>

namespace harness {
namespace {

// No byte of a multi-byte UTF-8 character matches, so splitting at these six characters cannot cut
// one in half.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Terminal width of UTF-8 text: one column per character.
std::size_t width(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte character adds 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Appends to rows and leaves the earlier ones alone. Runs of spaces between words shrink to one,
// so "auto   = colorize" comes out as "auto = colorize".
void wrap_line(std::string_view line, std::vector<std::string>& rows) {
  std::string row;
  std::size_t row_width = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (start == i) break;
    const std::string_view word = line.substr(start, i - start);
    const std::size_t word_width = width(word);
    // The 1 is the joining space: at width 50 a word of 3 still fits (54), while one of 4 starts a
    // new row. Testing row_width first keeps an overlong word from pushing an empty row.
    if (row_width > 0 && row_width + 1 + word_width > HELP_DESCRIPTION_WIDTH) {
      rows.push_back(std::move(row));
      row.clear();
      row_width = 0;
    }
    if (row_width > 0) {
      row += ' ';
      ++row_width;
    }
    row += word;
    row_width += word_width;
  }
  if (row_width > 0) rows.push_back(std::move(row));
}

// Each string is one output line, printed without wrapping; a lost comma would merge two
// neighbours.
constexpr std::string_view EXPLANATION[] = {
    "The FILTER string is tested against the name of all tests, and only those",
    "tests whose names contain the filter are run. Multiple filter strings may",
    "be passed, which will run all tests matching any of the filters.",
    "",
    "By default, all tests are run in parallel. This can be altered with the",
    "--test-threads flag when running tests (set it to 1).",
    "",
    "By default, the tests are run in alphabetical order. Use --shuffle to run",
    "the tests in random order. Pass the generated \"shuffle seed\" to",
    "--shuffle-seed to run the tests in the same order again. Note that",
    "--shuffle and --shuffle-seed do not affect whether the tests are run in",
    "parallel.",
    "",
    "All tests have their standard output and standard error captured by default.",
    "This can be overridden with the --no-capture flag to a value other than \"0\".",
    "Logging is not captured by default.",
    "",
    "Test Attributes:",
    "",
    "    HARNESS_TEST(name) - Declares `void name()` as a test to be run; it takes",
    "        no arguments. HARNESS_TEST_F(Fixture, name) gives it a fresh Fixture,",
    "        HARNESS_TEST_EACH(name, rows, row) declares one test per row.",
    "    benchmarks - This harness declares none: no test takes a benchmark",
    "        handle, and --bench without --test reports every test as ignored.",
    "    harness::should_panic - After the name: the test passes only if its code",
    "        fails (a failed check or another abnormal end of the test body);",
    "        should_panic(\"text\") also needs the text in the failure message.",
    "    harness::ignore - After the name: the test is not run normally;",
    "        --ignored or --include-ignored runs it; ignore(\"why\") tells why.",
};

}  // namespace

std::vector<std::string> wrap_description(std::string_view description) {
  std::vector<std::string> rows;
  std::string_view rest = trim(description);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    wrap_line(rest.substr(0, end), rows);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return rows;
}

std::string option_row(const OptionSpec& option) {
  std::string row = "    ";
  if (option.letter != '\0') {
    row += '-';
    row += option.letter;
    row += option.long_name.empty() ? " " : ", ";
  } else {
    // As wide as "-h, ", so long names line up with or without a letter.
    row += "    ";
  }
  if (!option.long_name.empty()) {
    row += "--";
    row += option.long_name;
    row += ' ';
  }
  if (option.takes_value) row += option.hint;

  const std::size_t row_width = width(row);
  // The -Z row is 23 wide and gets one space; the --shuffle-seed row is 27 wide, so its
  // description starts on the next line.
  if (row_width < HELP_DESCRIPTION_COLUMN) {
    row.append(HELP_DESCRIPTION_COLUMN - row_width, ' ');
  } else {
    row += '\n';
    row.append(HELP_DESCRIPTION_COLUMN, ' ');
  }

  const std::string joint = "\n" + std::string(HELP_DESCRIPTION_COLUMN, ' ');
  bool first = true;
  for (const std::string& line : wrap_description(option.description)) {
    if (!first) row += joint;
    row += line;
    first = false;
  }
  return row;
}

std::string help_text(std::string_view program) {
  std::string text = "Usage: ";
  text += program;
  text += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  bool first = true;
  for (const OptionSpec& option : option_table()) {
    if (!option.listed) continue;
    if (!first) text += '\n';
    text += option_row(option);
    first = false;
  }
  // The last row has no line end of its own, so this closes it and leaves two blank lines.
  text += "\n\n\n";
  for (std::string_view line : EXPLANATION) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace harness
