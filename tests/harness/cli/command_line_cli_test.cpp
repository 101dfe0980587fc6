// The suite executable's command line as a user meets it: usage errors and fatal environment
// values (exact standard error, status 101, nothing on standard output), help, the log-file
// warning, and what a filtered or shuffled run reports.

#include <gtest/gtest.h>

#include <regex>

#include "harness/cli/help_text.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/program_run.hpp"

namespace {

using Env = test_support::EnvList;
using SuiteRun = test_support::ProgramRun;

// Runs the suite with `args` and `env`; the harness's own variables are unset unless `env`
// sets them.
SuiteRun run_suite(const std::vector<std::string>& args, const Env& env = {}) {
  // The guard is declared before the child starts and stays in scope until run_program has
  // returned, so the suite starts with these variables unset whatever the calling shell holds.
  test_support::EnvGuard clean;
  for (const auto& name : test_support::harness_variables()) clean.unset(name);
  // BACKTRACE is fixed at 0 because fatal_report expects the note that tells how to turn a
  // backtrace on. The caller's entries go after these two defaults, and no case in this file sets
  // either name again.
  Env suite_env = {{"BACKTRACE", "0"}, {"BIN_EXE_yex", YEX_EXE}};
  suite_env.insert(suite_env.end(), env.begin(), env.end());
  return test_support::run_program(SUITE_EXE, args, suite_env);
}

// The failure report of a fatal stop on the coordinating thread, with its thread id and source
// position masked.
std::string fatal_report(const std::string& message) {
  // <TID> and <POS> stand here literally and must be spelled as mask_report writes them, or no
  // fatal case could match. The thread name is not masked, so a stop on a thread with another name
  // fails the comparison. The report opens with an empty line.
  return "\nthread 'main' (<TID>) panicked at <POS>:\n" + message +
         "\nnote: run with `BACKTRACE=1` environment variable to display a backtrace\n";
}

// Turns "(4711) panicked at src/a.cpp:12:5:" into "(<TID>) panicked at <POS>:", since the id and
// the position change between runs and edits. Text without such a passage comes back unchanged, so
// usage errors can go through it and still be compared exactly.
std::string mask_report(const std::string& err) {
  // Static, so the expression is compiled once and not for each case. [^\n]* keeps a match within
  // one line yet accepts colons in the path, so a position such as C:\a.cpp:12:5: is masked whole.
  static const std::regex position(R"(\((\d+)\) panicked at [^\n]*:\d+:\d+:)");
  return std::regex_replace(err, position, "(<TID>) panicked at <POS>:");
}

// gate("shuffle-seed", "option") gives: error: The "shuffle-seed" option is only accepted on the
// unstable channel, and so on. The kinds in use are flag, option for the one that takes a value,
// and format. A refused -Z is worded differently, so its case spells the message out.
std::string gate(std::string name, std::string kind) {
  return "error: The \"" + name + "\" " + kind +
         " is only accepted on the unstable channel (TOOLCHAIN_BOOTSTRAP set, or harness::unstable_options linked) with -Z unstable-options\n";
}

// Half of what opens the gate: the arguments must also hold -Z unstable-options, which with_z
// adds. The variable counts by being set, so an empty value would do as well, as the case with a
// trailing blank after the -Z value shows.
const Env OPEN = {{"TOOLCHAIN_BOOTSTRAP", "1"}};
const std::vector<std::string> Z = {"-Z", "unstable-options"};

// Puts the pair in front, so with_z({"--shuffle-seed", "42"}) gives -Z unstable-options
// --shuffle-seed 42, and with_z({}) gives the pair alone. The argument is a copy, so the caller's
// list is not changed.
std::vector<std::string> with_z(std::vector<std::string> args) {
  args.insert(args.begin(), Z.begin(), Z.end());
  return args;
}

// One run of the suite that must fail. Status 101 and an empty standard output are the same for
// all rows, so they are checked in the loop and have no field here.
struct FailureCase {
  const char* label;
  std::vector<std::string> args;
  Env env;
  std::string err;  // exact; fatal reports compared after masking
};

// Many rows hold two mistakes at once to pin which one is reported. Reading comes first, then the
// gate, the ignored modes, the thread count, the colour and the format: --color x with
// --test-threads 0 reports the threads. Time thresholds are read before the seed option is
// checked. Moving a check in the parser changes what users see and breaks these rows.
TEST(SuiteCommandLine, EveryFailureEndsWith101AndItsExactMessage) {
  // Shared by "-1", "+", " 4" and the seed "-1". Empty text and overflow have their own wording:
  // 18446744073709551616 is 2^64, one more than 64 unsigned bits can hold. "+0" is read as a
  // number and then refused for being zero, so it gets the zero message.
  const std::string bad_number = "invalid digit found in string";
  // Rows that need a second variable write TOOLCHAIN_BOOTSTRAP out beside it, since OPEN holds
  // just the one entry. Messages are complete, line end included, because they are compared for
  // equality.
  const std::vector<FailureCase> cases = {
      // reading
      {"unknown long option", {"--bogus"}, {}, "error: Unrecognized option: 'bogus'\n"},
      {"help does not hide a reading failure", {"--help", "--bogus"}, {}, "error: Unrecognized option: 'bogus'\n"},
      {"names match in full", {"--exac"}, {}, "error: Unrecognized option: 'exac'\n"},
      {"names match case", {"--Exact"}, {}, "error: Unrecognized option: 'Exact'\n"},
      {"unknown name with a value", {"--bogus=1"}, {}, "error: Unrecognized option: 'bogus'\n"},
      {"unknown letter", {"-x"}, {}, "error: Unrecognized option: 'x'\n"},
      {"unknown letter inside a group", {"-qx"}, {}, "error: Unrecognized option: 'x'\n"},
      {"value missing at the end", {"stdin", "--skip"}, {}, "error: Argument to option 'skip' missing\n"},
      {"letter value missing", {"-Z"}, {}, "error: Argument to option 'Z' missing\n"},
      {"flag with a value", {"--exact=1"}, {}, "error: Option 'exact' does not take an argument\n"},
      {"flag with an empty value", {"--list="}, {}, "error: Option 'list' does not take an argument\n"},
      {"unlisted flag with a value", {"--nocapture=no"}, {}, "error: Option 'nocapture' does not take an argument\n"},
      {"help twice", {"-h", "--help"}, {}, "error: Option 'help' given more than once\n"},
      {"quiet twice under two names", {"--quiet", "-q"}, {}, "error: Option 'quiet' given more than once\n"},
      {"value option twice", {"--color", "never", "--color=auto"}, {}, "error: Option 'color' given more than once\n"},
      {"letter-only option twice", {"-Zunstable-options", "-Z", "unstable-options"}, OPEN,
       "error: Option 'Z' given more than once\n"},
      // the gate
      {"-Z without TOOLCHAIN_BOOTSTRAP", Z, {},
       "error: the option `Z` is only accepted on the unstable channel (TOOLCHAIN_BOOTSTRAP set, or harness::unstable_options linked)\n"},
      {"-Z with another value", {"-Zstable"}, OPEN, "error: Unrecognized option to `Z`\n"},
      {"-Z value is exact", {"-Z", "unstable-options "}, {{"TOOLCHAIN_BOOTSTRAP", ""}},
       "error: Unrecognized option to `Z`\n"},
      {"force-run-in-process", {"--force-run-in-process"}, {}, gate("force-run-in-process", "flag")},
      {"exclude-should-panic", {"--exclude-should-panic"}, {}, gate("exclude-should-panic", "flag")},
      {"fail-fast", {"--fail-fast"}, {}, gate("fail-fast", "flag")},
      {"report-time", {"--report-time"}, {}, gate("report-time", "flag")},
      {"ensure-time", {"--ensure-time"}, {}, gate("ensure-time", "flag")},
      {"shuffle", {"--shuffle"}, {}, gate("shuffle", "flag")},
      {"shuffle-seed", {"--shuffle-seed", "1"}, {}, gate("shuffle-seed", "option")},
      {"json", {"--format", "json"}, {}, gate("json", "format")},
      {"junit", {"--format=junit"}, {}, gate("junit", "format")},
      {"gated checks go in their own order", {"--fail-fast", "--shuffle", "--force-run-in-process"}, {},
       gate("force-run-in-process", "flag")},
      {"report-time before ensure-time", {"--ensure-time", "--report-time"}, {}, gate("report-time", "flag")},
      {"shuffle before shuffle-seed", {"--shuffle-seed", "1", "--shuffle"}, {}, gate("shuffle", "flag")},
      {"gated options before the ignored modes", {"--ignored", "--include-ignored", "--shuffle-seed", "x"}, {},
       gate("shuffle-seed", "option")},
      {"gated options before the format", {"--format", "json", "--exclude-should-panic"}, {},
       gate("exclude-should-panic", "flag")},
      // values and combinations
      {"ignored modes together", {"--ignored", "--include-ignored"}, {},
       "error: the options --include-ignored and --ignored are mutually exclusive\n"},
      {"exclusive modes are checked before thread counts", {"--test-threads", "0", "--ignored", "--include-ignored"}, {},
       "error: the options --include-ignored and --ignored are mutually exclusive\n"},
      {"zero threads", {"--test-threads", "0"}, {}, "error: argument for --test-threads must not be 0\n"},
      {"+0 threads", {"--test-threads=+0"}, {}, "error: argument for --test-threads must not be 0\n"},
      {"negative threads", {"--test-threads", "-1"}, {},
       "error: argument for --test-threads must be a number > 0 (error: " + bad_number + ")\n"},
      {"empty threads", {"--test-threads="}, {},
       "error: argument for --test-threads must be a number > 0 (error: cannot parse integer from empty string)\n"},
      {"lone plus", {"--test-threads", "+"}, {},
       "error: argument for --test-threads must be a number > 0 (error: " + bad_number + ")\n"},
      {"blank in the number", {"--test-threads", " 4"}, {},
       "error: argument for --test-threads must be a number > 0 (error: " + bad_number + ")\n"},
      {"too many threads", {"--test-threads", "18446744073709551616"}, {},
       "error: argument for --test-threads must be a number > 0 (error: number too large to fit in target type)\n"},
      {"thread count before colour", {"--color", "x", "--test-threads", "0"}, {},
       "error: argument for --test-threads must not be 0\n"},
      {"empty colour", {"--color="}, {}, "error: argument for --color must be auto, always, or never (was )\n"},
      {"colour is case-sensitive", {"--color", "Never"}, {},
       "error: argument for --color must be auto, always, or never (was Never)\n"},
      {"colour before format", {"--format", "x", "--color", "y"}, {},
       "error: argument for --color must be auto, always, or never (was y)\n"},
      {"unknown format", {"--format=xml"}, {},
       "error: argument for --format must be pretty, terse, json or junit (was xml)\n"},
      {"unknown format with the gate open", with_z({"--format", "JSON"}), OPEN,
       "error: argument for --format must be pretty, terse, json or junit (was JSON)\n"},
      {"seed not a number", with_z({"--shuffle-seed", "-1"}), OPEN,
       "error: argument for --shuffle-seed must be a number (error: " + bad_number + ")\n"},
      {"seed empty", with_z({"--shuffle-seed="}), OPEN,
       "error: argument for --shuffle-seed must be a number (error: cannot parse integer from empty string)\n"},
      {"seed too large", with_z({"--shuffle-seed", "18446744073709551616"}), OPEN,
       "error: argument for --shuffle-seed must be a number (error: number too large to fit in target type)\n"},
      {"no warning before a usage error", {"--logfile", "unused.log", "--color", "x"}, {},
       "error: argument for --color must be auto, always, or never (was x)\n"},
      // fatal environment values
      {"shuffle seed variable", with_z({}), {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_SHUFFLE_SEED", "abc"}},
       fatal_report("TEST_SHUFFLE_SEED is `abc`, should be a number.")},
      {"empty shuffle seed variable", with_z({}), {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_SHUFFLE_SEED", ""}},
       fatal_report("TEST_SHUFFLE_SEED is ``, should be a number.")},
      {"threshold without comma", with_z({"--report-time"}), {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_TIME_INTEGRATION", "300"}},
       fatal_report("Duration variable TEST_TIME_INTEGRATION expected to have 2 numbers separated by comma, but got 300")},
      {"threshold part not a number", with_z({"--ensure-time"}), {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_TIME_INTEGRATION", "300,abc"}},
       fatal_report("Duration value in variable TEST_TIME_INTEGRATION is expected to be a number, but got abc")},
      {"threshold warn above critical", with_z({"--report-time"}), {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_TIME_DOCTEST", "300,200"}},
       fatal_report("Test execution warn time should be less or equal to the critical time")},
      {"unit threshold is read first", with_z({"--report-time"}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_TIME_DOCTEST", "1"}, {"TEST_TIME_UNIT", "2"}},
       fatal_report("Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got 2")},
      {"thresholds stop before later usage errors", with_z({"--report-time", "--shuffle-seed", "x"}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_TIME_UNIT", "1"}},
       fatal_report("Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got 1")},
      {"TEST_THREADS 0", {}, {{"TEST_THREADS", "0"}}, fatal_report("TEST_THREADS is `0`, should be a positive integer.")},
      {"TEST_THREADS -2", {}, {{"TEST_THREADS", "-2"}}, fatal_report("TEST_THREADS is `-2`, should be a positive integer.")},
      {"TEST_THREADS 1.5", {}, {{"TEST_THREADS", "1.5"}}, fatal_report("TEST_THREADS is `1.5`, should be a positive integer.")},
      {"TEST_THREADS empty", {}, {{"TEST_THREADS", ""}}, fatal_report("TEST_THREADS is ``, should be a positive integer.")},
  };
  // The checks are EXPECT and not ASSERT, so one wrong row does not hide the results of the rows
  // after it.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    const SuiteRun run = run_suite(c.args, c.env);
    EXPECT_EQ(run.status, 101);
    // Just the actual text is masked; the expected text of a fatal case already holds the
    // placeholders.
    EXPECT_EQ(mask_report(run.err), c.err);
    // The run header goes to standard output, so an empty one shows that the suite stopped before
    // reporting a run. It also shows that --help --bogus printed no help.
    EXPECT_EQ(run.out, "");
  }
}

// Help wins over a bad colour value, over -Z without TOOLCHAIN_BOOTSTRAP, and over the log-file
// warning, and it works as the last letter of a group, -qh. It does not win over a reading
// failure, which the failure table covers.
TEST(SuiteCommandLine, HelpGoesToStandardOutputBeforeLaterChecks) {
  // Built from the same path that starts the suite, because the usage line repeats the program
  // name as it was given.
  const std::string help = harness::help_text(SUITE_EXE);
  // The first list names its type because the element type cannot be deduced from nested braces
  // alone.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h", "--color", "bad"}, {"--help", "-Z", "unstable-options"},
        {"--logfile", "x.log", "-qh"}}) {
    // The last argument is different in each of the four lists, so it is enough to tell them apart
    // in a failure.
    SCOPED_TRACE(args.back());
    const SuiteRun run = run_suite(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, help);
    EXPECT_EQ(run.err, "");
  }
}

// No test is named exactly "none", so the run is empty and succeeds, and the warning is all that
// standard error holds. Comparing for equality is what proves the missing line end: a trailing
// newline would fail.
TEST(SuiteCommandLine, LogfileWarningHasNoLineEnd) {
  // The log path lies in a temporary directory, so a file created there would not land in the
  // working directory.
  const platform::TempDir dir = platform::TempDir::create(".logfile");
  const SuiteRun run = run_suite({"--logfile", (dir.path() / "run.log").string(), "--exact", "none"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "warning: `--logfile` is deprecated");
}

// The header's count and the summary's filtered-out count, and the order tests are reported in
// with one thread.
struct RunCase {
  const char* label;
  std::vector<std::string> args;
  Env env;
  // Without its line ends, which the check adds. The noun follows the count: "running 1 test", but
  // "running 0 tests".
  std::string header;
  // Compared just in runs forced to one thread; the TEST_THREADS row leaves it empty and it is not
  // looked at.
  std::vector<std::string> order;
  // Together with the header's count this makes 3 in every row, the number of tests in the suite.
  int filtered_out;
};

// Filters match parts of names and add up: "body_accepted" is in m and s, while "rejected" with
// "stdin" picks p and s. With --exact the same "body_accepted" equals no whole name, so 0 run and
// 3 are filtered out.
TEST(SuiteCommandLine, SelectionAndOrderReachTheReport) {
  // m, p and s are in name order, which is also the order of an unshuffled run.
  const std::string m = "message_file_body_accepted";
  const std::string p = "positional_mangled_body_rejected";
  const std::string s = "stdin_body_accepted";
  // A seed shuffles even without --shuffle. The orders for seeds 42 and 1 are fixed here, so a
  // change to the shuffling that gives another order for a known seed fails, as it would for a
  // user repeating a run by its seed.
  const std::vector<RunCase> cases = {
      {"filter", {"body_accepted"}, {}, "running 2 tests", {m, s}, 1},
      {"exact filter", {"--exact", "body_accepted"}, {}, "running 0 tests", {}, 3},
      {"skip", {"--skip", "accepted"}, {}, "running 1 test", {p}, 2},
      {"two filters", {"rejected", "stdin"}, {}, "running 2 tests", {p, s}, 1},
      {"seed 42", with_z({"--shuffle-seed", "42"}), OPEN, "running 3 tests (shuffle seed: 42)", {s, p, m}, 0},
      {"seed from the variable", with_z({}), {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_SHUFFLE_SEED", "1"}},
       "running 3 tests (shuffle seed: 1)", {s, m, p}, 0},
      {"shuffle variables ignored with the gate closed", {},
       {{"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "nonsense"}}, "running 3 tests", {m, p, s}, 0},
      {"TEST_THREADS +3", {}, {{"TEST_THREADS", "+3"}}, "running 3 tests", {}, 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.args;
    // The row that sets TEST_THREADS gets no --test-threads flag, so the variable is the sole
    // thread setting given to that run. The others are held to one thread, without which the
    // report order would not be fixed.
    bool threads_given = false;
    for (const auto& [name, value] : c.env) threads_given = threads_given || name == "TEST_THREADS";
    if (!threads_given) args.push_back("--test-threads=1");
    const SuiteRun run = run_suite(args, c.env);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // rfind from position 0 can match just at the start, so this asks whether the output begins
    // with the header. The closing newline matters: without it "running 3 tests" would also accept
    // "running 3 tests (shuffle seed: 1)", and the closed-gate row would miss a shuffle.
    EXPECT_EQ(run.out.rfind("\n" + c.header + "\n", 0), 0u) << run.out;
    if (!threads_given) {
      std::vector<std::string> reported;
      // The leading newline ties a match to the start of a line, and the three dots keep out a
      // line such as "test result: ok". A match ends before its own line end, which leaves that
      // newline for the next match.
      static const std::regex line("\ntest ([a-z_]+) \\.\\.\\. ");
      for (std::sregex_iterator it(run.out.begin(), run.out.end(), line), end; it != end; ++it) {
        reported.push_back((*it)[1]);
      }
      EXPECT_EQ(reported, c.order);
    }
    // The semicolons on both sides pin the whole number, so an expected 1 is not found in "11
    // filtered out".
    EXPECT_NE(run.out.find("; " + std::to_string(c.filtered_out) + " filtered out;"), std::string::npos) << run.out;
  }
}

// An executable built with harness::unstable_options takes the gated options as they are, and
// -Z unstable-options too, without TOOLCHAIN_BOOTSTRAP; the suite, built without it, keeps the gate.
TEST(SuiteCommandLine, BuildThatOpensTheGateTakesGatedOptions) {
  // Repeats the cleaning of run_suite, which is tied to the suite's own executable and cannot
  // start the fixture.
  test_support::EnvGuard clean;
  for (const auto& name : test_support::harness_variables()) clean.unset(name);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--format", "json", "--shuffle-seed", "7"},
        std::vector<std::string>{"-Z", "unstable-options", "--format=json"}}) {
    const SuiteRun open = test_support::run_program(OPEN_GATE_FIXTURE_EXE, args);
    EXPECT_EQ(open.status, 0) << open.err;
    // The comparison stops after the count of the fixture's two tests, so whatever follows on that
    // line may differ between the two runs.
    EXPECT_EQ(open.out.rfind("{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2", 0), 0u) << open.out;
  }
  // The counterpart: the same --format json given to the suite must be refused, which shows that
  // the difference lies in the build and not in the environment.
  const SuiteRun closed = run_suite({"--format", "json"});
  EXPECT_EQ(closed.status, 101);
  EXPECT_EQ(closed.err, "error: The \"json\" format is only accepted on the unstable channel (TOOLCHAIN_BOOTSTRAP "
                        "set, or harness::unstable_options linked) with -Z unstable-options\n");
}

}  // namespace
