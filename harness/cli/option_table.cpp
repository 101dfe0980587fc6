/*
 * Holds the command line's options in one compile-time table and finds entries in it by long name
 * or by letter. The help text walks the same table through option_table(), so an entry's position
 * decides where it is shown, and an entry with listed set to false can still be found but is not
 * printed. The lookups scan from the front and return a pointer into the table, so a repeated name
 * would hide the later entry.
 */
#include "harness/cli/option_table.hpp"

#include <array>

namespace harness {
namespace {

// An option without a letter, hint or value, shown in the help text. The initialiser is positional
// and follows the field order of OptionSpec; three bools stand side by side there, so a swap would
// compile without complaint.
constexpr OptionSpec flag(std::string_view long_name, std::string_view description,
                          bool gated = false) {
  return OptionSpec{'\0', long_name, {}, false, gated, true, description};
}

// Like flag, but the option takes a value, and hint is what the help row prints after the name.
constexpr OptionSpec valued(std::string_view long_name, std::string_view hint,
                            std::string_view description, bool gated = false) {
  return OptionSpec{'\0', long_name, hint, true, gated, true, description};
}

// The size must match the number of entries. One entry too many does not compile, but one too few
// leaves a default OptionSpec at the end, which has listed set to true and would print as a
// nameless row. A '\n' in a description forces a new row in the help text, while an empty stored
// line adds none.
constexpr std::array<OptionSpec, 24> OPTIONS = {{
    flag("include-ignored", "Run ignored and not ignored tests"),
    flag("ignored", "Run only ignored tests"),
    flag("force-run-in-process",
         "Forces tests to run in the harness process even when the build stops the process on "
         "a failed test",
         true),
    flag("exclude-should-panic",
         "Excludes tests that are expected to fail (should_panic other than "
         "ShouldPanicMode::no)",
         true),
    flag("test", "Run tests and not benchmarks"),
    flag("bench", "Run benchmarks instead of tests"),
    flag("list", "List all tests and benchmarks"),
    flag("fail-fast", "Don't start new tests after the first failure", true),
    OptionSpec{'h', "help", {}, false, false, true, "Display this message"},
    valued("logfile", "PATH", "Write logs to the specified file (deprecated)"),
    flag("no-capture", "don't capture stdout/stderr of each task, allow printing directly"),
    valued("test-threads", "n_threads", "Number of threads used for running tests in parallel"),
    valued("skip", "FILTER",
           "Skip tests whose names contain FILTER (this flag can be used multiple times)"),
    OptionSpec{'q', "quiet", {}, false, false, true,
               "Display one character per test instead of one line. Alias to --format=terse"},
    flag("exact", "Exactly match filters rather than by substring"),
    valued("color", "auto|always|never",
           "Configure coloring of output:\n"
           "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
           "always = always colorize output;\n"
           "never  = never colorize output;\n"),
    valued("format", "pretty|terse|json|junit",
           "Configure formatting of output:\n"
           "pretty = Print verbose output;\n"
           "terse  = Display one character per test;\n"
           "json   = Output a json document;\n"
           "junit  = Output a JUnit document"),
    flag("show-output", "Show captured stdout of successful tests"),
    OptionSpec{'Z', {}, "unstable-options", true, false, true,
               "Enable the flags that are only accepted on the unstable channel "
               "(TOOLCHAIN_BOOTSTRAP set, or harness::unstable_options linked):\n"
               "unstable-options = Allow use of experimental features"},
    flag("report-time",
         "Show execution time of each test.\n"
         "\n"
         "Threshold values for colorized output can be configured via\n"
         "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
         "`TEST_TIME_DOCTEST` environment variables.\n"
         "\n"
         "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
         "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
         "is 0.5 seconds, and the critical time is 2 seconds.\n"
         "\n"
         "Not available for --format=terse",
         true),
    flag("ensure-time",
         "Treat excess of the test execution time limit as error.\n"
         "\n"
         "Threshold values for this option can be configured via\n"
         "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
         "`TEST_TIME_DOCTEST` environment variables.\n"
         "\n"
         "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
         "\n"
         "`CRITICAL_TIME` here means the limit that should not be exceeded by test.\n",
         true),
    flag("shuffle", "Run tests in random order", true),
    valued("shuffle-seed", "SEED",
           "Run tests in random order; seed the random number generator with SEED", true),
    // Older spelling of --no-capture, accepted silently and kept out of the help text.
    OptionSpec{'\0', "nocapture", {}, false, false, false, "Deprecated, use `--no-capture`"},
}};

}  // namespace

// The table has static storage, so the span and the pointers returned below stay valid for the
// whole run.
std::span<const OptionSpec> option_table() { return OPTIONS; }

const OptionSpec* find_long_option(std::string_view name) {
  for (const OptionSpec& option : OPTIONS) {
    // The name must match in full: "test" does not find "test-threads". The -Z entry has an empty
    // long name, so without the first test an empty name would find it.
    if (!option.long_name.empty() && option.long_name == name) return &option;
  }
  return nullptr;
}

const OptionSpec* find_letter_option(std::string_view letter) {
  // Entries without a letter store '\0', so looking that up would return the first of them,
  // include-ignored. The size is tested first because letter[0] needs at least one character.
  if (letter.size() != 1 || letter[0] == '\0') return nullptr;
  for (const OptionSpec& option : OPTIONS) {
    if (option.letter == letter[0]) return &option;
  }
  return nullptr;
}

}  // namespace harness
