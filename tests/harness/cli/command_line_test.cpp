// Parse results of valid command lines: each case names the fields it expects to differ from the
// defaults, and every other field must keep its default.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "harness/cli/command_line.hpp"
#include "tests/support/env_guard.hpp"

namespace {

using harness::ColorChoice;
using harness::IgnoredMode;
using harness::ReportFormat;
using harness::RunOptions;

// The quotes keep lists apart that would otherwise look alike: {"a b"} gives ['a b' ] and {"a",
// "b"} gives ['a' 'b' ]. An empty list is [] and a list holding one empty string is ['' ].
std::string join(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const auto& item : items) out += "'" + item + "' ";
  return out + "]";
}

// Every field of `options`, so that a comparison shows what differs.
std::string describe(const RunOptions& o) {
  // The comparison sees just what is written here, so a field added to RunOptions must be added
  // here too, or a wrong value in it would pass unnoticed. Enumerations appear as their numbers
  // and flags as 0 or 1.
  std::ostringstream s;
  s << "list=" << o.list << " filters=" << join(o.filters) << " exact=" << o.exact
    << " skip=" << join(o.skip) << " ignored_mode=" << static_cast<int>(o.ignored_mode)
    << " exclude_should_panic=" << o.exclude_should_panic << " run_tests=" << o.run_tests
    << " run_benchmarks=" << o.run_benchmarks << " force_run_in_process=" << o.force_run_in_process
    << " fail_fast=" << o.fail_fast << " no_capture=" << o.no_capture
    << " show_output=" << o.show_output << " logfile=" << o.logfile.value_or("<none>")
    << " test_threads=" << (o.test_threads ? std::to_string(*o.test_threads) : "<none>")
    << " color=" << static_cast<int>(o.color) << " format=" << static_cast<int>(o.format)
    << " shuffle=" << o.shuffle
    << " shuffle_seed=" << (o.shuffle_seed ? std::to_string(*o.shuffle_seed) : "<none>")
    << " list_kinds=" << o.list_kinds;
  if (o.time_options) {
    const auto& t = *o.time_options;
    s << " time_options{ensure=" << t.ensure_time << " unit=" << t.unit.warn.count() << ","
      << t.unit.critical.count() << " integration=" << t.integration.warn.count() << ","
      << t.integration.critical.count() << " doc=" << t.doc_example.warn.count() << ","
      << t.doc_example.critical.count() << "}";
  } else {
    s << " time_options=<none>";
  }
  return s.str();
}

// One valid command line, without the program name, and the variables it is parsed under.
struct ParseCase {
  const char* label;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  // Receives default options and changes the fields that should differ. An empty body therefore
  // says that the command line leaves all defaults in place.
  std::function<void(RunOptions&)> expect;
};

// Opens the gate together with TOOLCHAIN_BOOTSTRAP, which each case that uses it sets for itself.
// The values 1, 0 and the empty string all serve, since being set is what counts.
const std::vector<std::string> GATE = {"-Z", "unstable-options"};

// Goes in front of the case's arguments: after a "--" the pair would be read as filters.
std::vector<std::string> gated(std::vector<std::string> args) {
  args.insert(args.begin(), GATE.begin(), GATE.end());
  return args;
}

// An option that needs a value takes the next argument as it is: in --skip -- x the "--" is the
// skip value, so it does not end the options and x is a filter. In -qZunstable-options the q sets
// terse and Z takes the rest of the group as its value.
TEST(ParseRunOptions, ValidCommandLinesGiveTheirOptions) {
  // Several rows put an unusable value in a variable that must not be read, such as
  // TEST_SHUFFLE_SEED=bad beside --shuffle-seed; reading it would stop the program. For on/off
  // variables just the exact text 0 means off, so TEST_NOCAPTURE as "00" or empty still turns
  // capture off. 18446744073709551615 is the largest seed, 2^64 - 1.
  const std::vector<ParseCase> cases = {
      {"no arguments", {}, {}, [](RunOptions&) {}},
      {"-q alone is terse", {"-q"}, {}, [](RunOptions& o) { o.format = ReportFormat::terse; }},
      {"--format wins over -q", {"-q", "--format", "pretty"}, {}, [](RunOptions&) {}},
      {"--quiet --format=terse", {"--quiet", "--format=terse"}, {},
       [](RunOptions& o) { o.format = ReportFormat::terse; }},
      {"-- ends options", {"stdin", "--", "--exact"}, {},
       [](RunOptions& o) { o.filters = {"stdin", "--exact"}; }},
      {"a skip value is the next argument whatever it is", {"--skip", "--exact"}, {},
       [](RunOptions& o) { o.skip = {"--exact"}; }},
      {"a skip value may be --", {"--skip", "--", "x"}, {},
       [](RunOptions& o) { o.skip = {"--"}; o.filters = {"x"}; }},
      {"--skip repeats, in order", {"--skip=b", "a", "--skip", "a"}, {},
       [](RunOptions& o) { o.skip = {"b", "a"}; o.filters = {"a"}; }},
      {"a lone - is a filter", {"-", "--exact"}, {},
       [](RunOptions& o) { o.filters = {"-"}; o.exact = true; }},
      {"--test-threads takes a leading +", {"--test-threads", "+4"}, {},
       [](RunOptions& o) { o.test_threads = 4; }},
      {"--test-threads=1", {"--test-threads=1"}, {}, [](RunOptions& o) { o.test_threads = 1; }},
      {"--color values", {"--color=never"}, {}, [](RunOptions& o) { o.color = ColorChoice::never; }},
      {"--color always", {"--color", "always"}, {}, [](RunOptions& o) { o.color = ColorChoice::always; }},
      {"--ignored", {"--ignored"}, {}, [](RunOptions& o) { o.ignored_mode = IgnoredMode::only; }},
      {"--include-ignored", {"--include-ignored"}, {},
       [](RunOptions& o) { o.ignored_mode = IgnoredMode::include; }},
      {"--bench alone runs no tests", {"--bench"}, {},
       [](RunOptions& o) { o.run_benchmarks = true; o.run_tests = false; }},
      {"--bench --test runs both", {"--test", "--bench"}, {},
       [](RunOptions& o) { o.run_benchmarks = true; }},
      {"plain flags", {"--list", "--show-output", "--no-capture", "--exact"}, {},
       [](RunOptions& o) { o.list = o.show_output = o.no_capture = o.exact = true; }},
      {"--nocapture and --no-capture together", {"--nocapture", "--no-capture"}, {},
       [](RunOptions& o) { o.no_capture = true; }},
      {"a group: q, then Z taking the rest as its value", {"-qZunstable-options", "--shuffle"},
       {{"TOOLCHAIN_BOOTSTRAP", "1"}},
       [](RunOptions& o) { o.format = ReportFormat::terse; o.shuffle = true; }},
      {"TEST_NOCAPTURE=0 keeps capture", {}, {{"TEST_NOCAPTURE", "0"}}, [](RunOptions&) {}},
      {"TEST_NOCAPTURE empty turns it off", {}, {{"TEST_NOCAPTURE", ""}},
       [](RunOptions& o) { o.no_capture = true; }},
      {"TEST_NOCAPTURE=00 turns it off", {}, {{"TEST_NOCAPTURE", "00"}},
       [](RunOptions& o) { o.no_capture = true; }},
      {"HARNESS_LIST_KINDS asks for the kinds in listings", {"--list"}, {{"HARNESS_LIST_KINDS", "1"}},
       [](RunOptions& o) { o.list = o.list_kinds = true; }},
      {"HARNESS_LIST_KINDS=0 does not", {"--list"}, {{"HARNESS_LIST_KINDS", "0"}},
       [](RunOptions& o) { o.list = true; }},
      {"shuffle variables are not read with the gate closed", {},
       {{"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "not a number"}}, [](RunOptions&) {}},
      {"gate open with an empty TOOLCHAIN_BOOTSTRAP", gated({"--format", "json"}),
       {{"TOOLCHAIN_BOOTSTRAP", ""}}, [](RunOptions& o) { o.format = ReportFormat::json; }},
      {"gate open in one argument", {"-Zunstable-options", "--format=junit"},
       {{"TOOLCHAIN_BOOTSTRAP", "0"}}, [](RunOptions& o) { o.format = ReportFormat::junit; }},
      {"gated flags", gated({"--fail-fast", "--exclude-should-panic", "--force-run-in-process"}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}},
       [](RunOptions& o) { o.fail_fast = o.exclude_should_panic = o.force_run_in_process = true; }},
      {"TEST_SHUFFLE follows when --shuffle is absent", gated({}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_SHUFFLE", "yes"}}, [](RunOptions& o) { o.shuffle = true; }},
      {"TEST_SHUFFLE=0 leaves shuffle off", gated({}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_SHUFFLE", "0"}}, [](RunOptions&) {}},
      {"--shuffle", gated({"--shuffle"}), {{"TOOLCHAIN_BOOTSTRAP", "1"}},
       [](RunOptions& o) { o.shuffle = true; }},
      {"TEST_SHUFFLE_SEED with the gate open", gated({}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_SHUFFLE_SEED", "+7"}},
       [](RunOptions& o) { o.shuffle_seed = 7; }},
      {"--shuffle-seed wins over TEST_SHUFFLE_SEED", gated({"--shuffle-seed", "18446744073709551615"}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_SHUFFLE_SEED", "bad"}},
       [](RunOptions& o) { o.shuffle_seed = 18446744073709551615ULL; }},
      {"--report-time reads the thresholds", gated({"--report-time"}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_TIME_INTEGRATION", "+300,400"}},
       [](RunOptions& o) {
         // time_options is empty by default and must be filled before its members are reached.
         // emplace gives default thresholds, so the unit and doc_example pairs stay at their
         // defaults when just the integration variable is set.
         o.time_options.emplace();
         // The first number is the warn time and the second the critical time, in milliseconds;
         // "+300" shows that a leading plus is accepted.
         o.time_options->integration = {std::chrono::milliseconds(300), std::chrono::milliseconds(400)};
       }},
      {"--ensure-time", gated({"--ensure-time"}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_TIME_UNIT", "5,5"}, {"TEST_TIME_DOCTEST", "0,9"}},
       [](RunOptions& o) {
         o.time_options.emplace();
         // This flag is what tells --ensure-time from --report-time, which fills time_options too
         // but leaves it unset.
         o.time_options->ensure_time = true;
         // Equal times are valid: a pair is refused when warn is above critical, as with 300,200,
         // and not at 5,5. A warn time of 0 is valid as well.
         o.time_options->unit = {std::chrono::milliseconds(5), std::chrono::milliseconds(5)};
         o.time_options->doc_example = {std::chrono::milliseconds(0), std::chrono::milliseconds(9)};
       }},
      {"threshold variables are not read without a time flag", gated({}),
       {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TEST_TIME_UNIT", "garbage"}}, [](RunOptions&) {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A new guard for each case. The unset loop must come before the case's own values are set, or
    // it would remove them again; it also keeps variables of the calling shell out of the
    // defaults.
    test_support::EnvGuard env;
    for (const auto& name : test_support::harness_variables()) env.unset(name);
    for (const auto& [name, value] : c.env) env.set(name, value);
    // The parser expects the program name first and does not take it for a filter: the row without
    // arguments still expects an empty filter list.
    std::vector<std::string> args = {"suite"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    // Runs in this process and reads the variables during the call, so the guard must still be in
    // scope here.
    const harness::ParseResult result = harness::parse_run_options(args);
    // ASSERT, because std::get below would throw if the result held something else. It ends the
    // whole test, so rows after a failing one are not run. Any result that is neither options nor
    // a usage error is reported as help.
    ASSERT_TRUE(std::holds_alternative<RunOptions>(result))
        << (std::holds_alternative<harness::UsageError>(result)
                ? std::get<harness::UsageError>(result).message
                : "help shown");
    RunOptions expected;
    c.expect(expected);
    // Comparing the two descriptions makes a failure print both, field by field, where the first
    // difference can be seen.
    EXPECT_EQ(describe(std::get<RunOptions>(result)), describe(expected));
  }
}

}  // namespace
