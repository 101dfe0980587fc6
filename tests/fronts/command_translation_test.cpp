// Catch2's and doctest's command lines as CI scripts write them, turned into the harness's own
// options; what has no harness meaning is refused by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_translation.hpp"

namespace {

using harness::front::Dialect;
using harness::front::Translation;

// Word 0, the program's name, is left out, so a list with nothing after it gives "" and {"tests",
// "--skip", "x"} gives "--skip x". Words are not quoted: "adds up" as one word reads the same as
// two.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 1; i < words.size(); ++i) text.append(i == 1 ? "" : " ").append(words[i]);
  return text;
}

// One row of the table: the words after the program's name and what they must become. The two
// defaults let a row stop early when it expects neither a JUnit file nor gating.
struct Case {
  Dialect dialect;
  std::vector<std::string> arguments;
  const char* harness_arguments;
  const char* junit_file = "";
  // True in the rows whose result holds --fail-fast, --format junit, --shuffle, --shuffle-seed or
  // --report-time. A JUnit report sent to a file yields no --format, and its row stays false.
  bool gated = false;
};

TEST(CommandTranslation, MapsOntoTheHarnessOptions) {
  // Some rows are there for what disappears. A Catch2 pattern such as [math] leaves the arguments,
  // but after --exact the name stays and moves to the end. A seed yields --shuffle-seed only with
  // random order, so "--order lex --rng-seed 7" becomes nothing. A bare word given to doctest
  // stays where it was.
  const Case cases[] = {
      {Dialect::catch2, {}, ""},
      {Dialect::catch2, {"--exact", "adds up", "--skip", "x", "-q"}, "--exact --skip x -q adds up"},
      {Dialect::catch2, {"[math]", "--skip", "x"}, "--skip x"},
      {Dialect::catch2, {"--test-threads=2", "-Z", "unstable-options"}, "--test-threads=2 -Z unstable-options"},
      {Dialect::catch2, {"--list-tests"}, "--list"},
      {Dialect::catch2, {"-l", "[math]"}, "--list"},
      {Dialect::catch2, {"-?"}, "--help"},
      {Dialect::catch2, {"--abort"}, "--fail-fast", "", true},
      {Dialect::catch2, {"-x", "1"}, "--fail-fast", "", true},
      {Dialect::catch2, {"--reporter", "junit"}, "--format junit", "", true},
      {Dialect::catch2, {"-r", "xml", "-o", "report.xml"}, "", "report.xml"},
      {Dialect::catch2, {"--reporter=junit::out=r.xml"}, "", "r.xml"},
      {Dialect::catch2, {"-r", "compact"}, "-q"},
      {Dialect::catch2, {"--order", "rand", "--rng-seed", "42"}, "--shuffle-seed 42", "", true},
      {Dialect::catch2, {"--order", "rand", "--rng-seed", "time"}, "--shuffle", "", true},
      {Dialect::catch2, {"--order", "lex", "--rng-seed", "7"}, ""},
      {Dialect::catch2, {"--use-colour", "no"}, "--color never"},
      {Dialect::catch2, {"--colour-mode=ansi"}, "--color always"},
      {Dialect::catch2, {"-d", "yes"}, "--report-time", "", true},
      {Dialect::catch2, {"--durations", "no"}, ""},
      {Dialect::doctest, {}, ""},
      {Dialect::doctest, {"-ltc"}, "--list"},
      {Dialect::doctest, {"--list-test-cases"}, "--list"},
      {Dialect::doctest, {"-r=junit"}, "--format junit", "", true},
      {Dialect::doctest, {"--dt-reporters=junit", "--dt-out=d.xml"}, "", "d.xml"},
      {Dialect::doctest, {"-ob=rand", "-rs=9"}, "--shuffle-seed 9", "", true},
      {Dialect::doctest, {"-aa=1"}, "--fail-fast", "", true},
      {Dialect::doctest, {"-nc"}, "--color never"},
      {Dialect::doctest, {"--no-breaks=true", "-ni", "--dt-no-version", "-gfl"}, ""},
      {Dialect::doctest, {"-d"}, "--report-time", "", true},
      {Dialect::doctest, {"--minimal=true"}, "-q"},
      {Dialect::doctest, {"adds", "--exact"}, "adds --exact"},
      {Dialect::doctest, {"-tc=adds*", "-ts=math"}, ""},
  };
  for (const Case& c : cases) {
    // The translator gets a whole command line, so each row needs a program name in front of its
    // words.
    std::vector<std::string> arguments = {"tests"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(testing::PrintToString(arguments));
    auto translated = harness::front::translate_arguments(c.dialect, arguments);
    // A refusal comes back as a string, and std::get on the wrong alternative throws, so the test
    // must stop here. The streamed message is evaluated only on failure, when the string is what
    // is held.
    ASSERT_TRUE(std::holds_alternative<Translation>(translated)) << std::get<std::string>(translated);
    const Translation& t = std::get<Translation>(translated);
    EXPECT_EQ(t.arguments.front(), "tests");
    EXPECT_EQ(joined(t.arguments), c.harness_arguments);
    // A missing file is compared as "", so this check can't tell it from an empty path.
    EXPECT_EQ(t.junit_file.value_or(""), c.junit_file);
    EXPECT_EQ(t.gated, c.gated);
  }
}

TEST(CommandTranslation, KeepsTheSelectionForTheFront) {
  // Three words are patterns here: "[math]~[slow]", "adds*" and "-odd", which would read as an
  // option if "--" did not come before it. The section names come from both spellings, value apart
  // and value after "=", and keep their order.
  auto catch2 = harness::front::translate_arguments(
      Dialect::catch2, {"t", "[math]~[slow]", "-c", "outer", "adds*", "--section=inner", "--", "-odd"});
  ASSERT_TRUE(std::holds_alternative<Translation>(catch2));
  EXPECT_EQ(std::get<Translation>(catch2).selection.filters.size(), 3u);
  EXPECT_EQ(std::get<Translation>(catch2).sections.path, (std::vector<std::string>{"outer", "inner"}));

  // Comma lists are split in order, so "a,b*" gives two entries with the wildcard left as written.
  // Short, long and --dt- spellings are mixed on purpose, to show that they fill the same fields.
  auto doctest = harness::front::translate_arguments(
      Dialect::doctest, {"t", "-tc=a,b*", "--test-case-exclude=c", "-ts=s", "-sfe=*x.cpp", "-ns", "-rs=5",
                         "-sc=push*,pop", "--dt-subcase-exclude=*empty*"});
  ASSERT_TRUE(std::holds_alternative<Translation>(doctest));
  const Translation& t = std::get<Translation>(doctest);
  EXPECT_EQ(t.filters.test_cases, (std::vector<std::string>{"a", "b*"}));
  EXPECT_EQ(t.filters.test_cases_excluded, (std::vector<std::string>{"c"}));
  EXPECT_EQ(t.filters.suites, (std::vector<std::string>{"s"}));
  EXPECT_EQ(t.filters.files_excluded, (std::vector<std::string>{"*x.cpp"}));
  EXPECT_TRUE(t.run_skipped);
  // Nothing on this command line asks for a zero exit status, so the flag must keep its default.
  EXPECT_FALSE(t.exit_zero);
  // The seed is recorded even though no -ob=rand comes with it.
  EXPECT_EQ(t.seed, 5u);
  EXPECT_EQ(t.sections.included, (std::vector<std::string>{"push*", "pop"}));
  EXPECT_EQ(t.sections.excluded, (std::vector<std::string>{"*empty*"}));
}

TEST(CommandTranslation, RefusesWhatItCannotHonourByName) {
  struct Refusal {
    Dialect dialect;
    std::vector<std::string> arguments;
    const char* says;
  };
  // Several rows sit next to an accepted form: -x 1 maps but -x 3 does not, and -ltc maps but -lts
  // does not. "-o out.txt" is refused because the reporter is still the console one. An empty
  // value, as in "-tc=", counts as no value.
  const Refusal refusals[] = {
      {Dialect::catch2, {"-s"}, "the Catch2 option -s is not mapped onto the harness"},
      {Dialect::catch2, {"--list-tags"}, "the Catch2 option --list-tags is not mapped"},
      {Dialect::catch2, {"--reporter", "tap"}, "the Catch2 reporter \"tap\" is not mapped"},
      {Dialect::catch2, {"-o", "out.txt"}, "--out with the console reporter is not mapped"},
      {Dialect::catch2, {"--order", "decl"}, "the Catch2 order \"decl\" is not mapped"},
      {Dialect::catch2, {"--rng-seed", "soon"}, "--rng-seed takes `time` or a number"},
      {Dialect::catch2, {"-x", "3"}, "-x 3 is not mapped"},
      {Dialect::catch2, {"--reporter"}, "the Catch2 option --reporter needs a value"},
      {Dialect::catch2, {"[unclosed"}, "has an unclosed tag"},
      {Dialect::catch2, {"-c"}, "the Catch2 option -c needs a value"},
      {Dialect::catch2, {"-d", "sometimes"}, "the Catch2 option -d takes yes or no"},
      {Dialect::doctest, {"-npf"}, "the doctest option -npf is not mapped"},
      {Dialect::doctest, {"-sc="}, "the doctest option -sc needs a value"},
      {Dialect::doctest, {"-lts"}, "the doctest option -lts is not mapped"},
      {Dialect::doctest, {"-ob=file"}, "the doctest order \"file\" is not mapped"},
      {Dialect::doctest, {"-aa=3"}, "-aa=3 is not mapped"},
      {Dialect::doctest, {"-tc="}, "the doctest option -tc needs a value"},
      {Dialect::doctest, {"-r=xunit"}, "the doctest reporter \"xunit\" is not mapped"},
      {Dialect::doctest, {"--frobnicate"}, "unknown option --frobnicate"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> arguments = {"tests"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    auto translated = harness::front::translate_arguments(r.dialect, arguments);
    // On failure a Translation is held and there is no message to show, so the arguments are
    // printed to identify the row.
    ASSERT_TRUE(std::holds_alternative<std::string>(translated)) << testing::PrintToString(arguments);
    // A substring is enough, so rows may give only the start or the telling part of a message, as
    // long as it names the option or value refused.
    EXPECT_NE(std::get<std::string>(translated).find(r.says), std::string::npos) << std::get<std::string>(translated);
  }
}

}  // namespace
