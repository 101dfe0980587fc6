// Runs the built intake suite against the real CLI and against a stand-in CLI that misbehaves on
// request, and checks what the suite reports, its exit status and what it leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program_run.hpp"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* SEP = "\\";
constexpr const char* EXE = ".exe";
constexpr char PATH_LIST_SEP = ';';
#else
constexpr const char* SEP = "/";
constexpr const char* EXE = "";
constexpr char PATH_LIST_SEP = ':';
#endif

using SuiteRun = test_support::ProgramRun;

using test_support::read_file;

// Runs `suite` with `args`; TMPDIR is a fresh directory whose leftovers the caller can inspect.
class SuiteRunner {
 public:
  SuiteRun run(const std::vector<std::string>& args, const test_support::EnvList& env,
               const std::string& suite = SUITE_EXE) {
    const std::string tmp = tmp_.path().string();
    // TMPDIR on POSIX; TMP (then TEMP) on Windows.
    test_support::EnvList suite_env = {{"TMPDIR", tmp}, {"TMP", tmp}, {"TEMP", tmp}, {"BACKTRACE", "0"}};
    suite_env.insert(suite_env.end(), env.begin(), env.end());
    return test_support::run_program(suite, args, suite_env);
  }

  // Names left in the temporary directory by the runs so far.
  std::vector<std::string> leftovers() const { return test_support::names_in(tmp_.path()); }

  const fs::path& scratch() const { return scratch_.path(); }

 private:
  platform::TempDir tmp_ = platform::TempDir::create(".suite-tmp");
  platform::TempDir scratch_ = platform::TempDir::create(".suite-scratch");
};

TEST(IntakeSuite, PassesAgainstTheRealCliAndLeavesNothingBehind) {
  SuiteRunner runner;
  const SuiteRun run = runner.run({}, {{"BIN_EXE_yex", YEX_EXE}});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\nrunning 3 tests\n"), std::string::npos) << run.out;
  for (const char* name : {"message_file_body_accepted", "positional_mangled_body_rejected", "stdin_body_accepted"}) {
    EXPECT_NE(run.out.find(std::string("test ") + name + " ... ok\n"), std::string::npos) << name;
  }
  EXPECT_TRUE(std::regex_search(run.out, std::regex(
      "\ntest result: ok\\. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in [0-9]+\\.[0-9]{2}s\n\n$")))
      << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(runner.leftovers().empty());
}

// In processes of their own, the suite prints the same report, passing and failing alike, times
// aside, and leaves nothing behind.
TEST(IntakeSuite, ProcessIsolationPrintsTheSameReport) {
  const std::regex times("finished in [0-9]+\\.[0-9]{2}s");
  for (const test_support::EnvList& cli : {test_support::EnvList{{"BIN_EXE_yex", YEX_EXE}},
                                           test_support::EnvList{{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", "exit1"}}}) {
    SuiteRunner runner;
    const SuiteRun threads = runner.run({"--test-threads", "1"}, cli);
    test_support::EnvList isolated = cli;
    isolated.emplace_back("HARNESS_ISOLATION", "process");
    const SuiteRun processes = runner.run({"--test-threads", "1"}, isolated);
    EXPECT_EQ(processes.status, threads.status) << processes.out;
    // The process id in each failure's thread line differs from run to run.
    const std::regex ids("' \\([0-9]+\\) panicked");
    const auto masked = [&](const std::string& out) {
      return std::regex_replace(std::regex_replace(out, times, "finished in T"), ids, "' (ID) panicked");
    };
    EXPECT_EQ(masked(processes.out), masked(threads.out));
    EXPECT_EQ(processes.err, threads.err);
    EXPECT_TRUE(runner.leftovers().empty());
  }
}

struct FailureCase {
  const char* mode;
  const char* test;
  const char* message;  // the failure message as the failures section shows it
};

// The stand-in's mode and the test, as GoogleTest names the case ("exit1_stdin_body_accepted"):
// a name that stays the same from build to build, unlike the bytes of the case.
std::string case_name(const FailureCase& c) {
  std::string name = std::string(c.mode) + "_" + c.test;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

void PrintTo(const FailureCase& c, std::ostream* out) { *out << case_name(c); }

class IntakeSuiteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(IntakeSuiteFailure, ReportsTheExactMessageAndExits101) {
  const FailureCase& c = GetParam();
  SuiteRunner runner;
  const SuiteRun run = runner.run({c.test}, {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", c.mode}});
  EXPECT_EQ(run.status, 101) << run.out;
  const std::string block_head = std::string("---- ") + c.test + " stdout ----\n\nthread '" + c.test + "' (";
  ASSERT_NE(run.out.find(block_head), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(std::string(":\n") + c.message + "\n"), std::string::npos)
      << "expected message:\n" << c.message << "\nin:\n" << run.out;
  EXPECT_NE(run.out.find("test result: FAILED. 0 passed; 1 failed;"), std::string::npos) << run.out;
  EXPECT_TRUE(runner.leftovers().empty());
}

#ifdef _WIN32
// abort() ends a Windows program with exit code 3.
constexpr const char* ABORTED_MESSAGE = "expected success; status=ExitStatus(ExitStatus(3)) stdout= stderr=";
#else
constexpr const char* ABORTED_MESSAGE =
    "expected success; status=ExitStatus(ExitStatus(signal: 6, SIGABRT)) stdout= stderr=";
#endif

INSTANTIATE_TEST_SUITE_P(
    StandIn, IntakeSuiteFailure,
    ::testing::Values(
        FailureCase{"exit1", "stdin_body_accepted",
                    "expected success; status=ExitStatus(ExitStatus(1)) stdout=some output stderr=some error"},
        FailureCase{"exit1", "message_file_body_accepted",
                    "expected success; status=ExitStatus(ExitStatus(1)) stderr=some error"},
        FailureCase{"marker-on-stdout", "stdin_body_accepted", "expected scheduled status; stderr="},
        FailureCase{"marker-on-stdout", "message_file_body_accepted", "expected scheduled status; stderr="},
        FailureCase{"marker-wrong-case", "stdin_body_accepted", "expected scheduled status; stderr=new-alarm-scheduled"},
        FailureCase{"marker-wrong-case", "positional_mangled_body_rejected",
                    "expected rejection diagnostic; stderr=msys-mangled new-alarm-invalid"},
        FailureCase{"invalid-utf8", "stdin_body_accepted",
                    "expected success; status=ExitStatus(ExitStatus(1)) stdout=out\xEF\xBF\xBD stderr=bad \xEF\xBF\xBD( byte \xEF\xBF\xBD"},
        FailureCase{"accept-all", "positional_mangled_body_rejected",
                    "expected non-zero exit; stderr=NEW-ALARM-SCHEDULED id=test-id\n"},
        FailureCase{"unrelated-usage-error", "positional_mangled_body_rejected",
                    "expected rejection diagnostic; stderr=usage: yex <command>\n"},
        FailureCase{"kill-self", "stdin_body_accepted", ABORTED_MESSAGE}),
    [](const auto& info) { return case_name(info.param); });

TEST(IntakeSuite, MarkersAnywhereInStandardErrorPass) {
  for (const char* mode : {"marker-inside", "invalid-only", "no-read"}) {
    SuiteRunner runner;
    const SuiteRun run = runner.run({}, {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", mode}});
    EXPECT_EQ(run.status, 0) << mode << "\n" << run.out;
  }
}

TEST(IntakeSuite, FailureSectionLayout) {
  SuiteRunner runner;
  const SuiteRun run = runner.run({}, {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", "accept-all"}});
  EXPECT_EQ(run.status, 101);
  const std::regex layout(
      "\n\nfailures:\n\n---- positional_mangled_body_rejected stdout ----\n\n"
      "thread 'positional_mangled_body_rejected' \\([0-9]+\\) panicked at tests/new_alarm_intake\\.cpp:[0-9]+:[0-9]+:\n"
      "expected non-zero exit; stderr=NEW-ALARM-SCHEDULED id=test-id\n\n"
      "note: run with `BACKTRACE=1` environment variable to display a backtrace\n\n\n"
      "failures:\n    positional_mangled_body_rejected\n\n"
      "test result: FAILED\\. 2 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in [0-9.]+s\n\n$");
  EXPECT_TRUE(std::regex_search(run.out, layout)) << run.out;
}

// The lines [first, last] of the function `signature` in the suite's source: from its signature
// to the first closing brace at the start of a line.
std::pair<unsigned, unsigned> suite_function_lines(const std::string& signature) {
  std::ifstream in(SUITE_SOURCE);
  unsigned number = 0;
  unsigned first = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (first == 0 && line.starts_with(signature)) first = number;
    if (first != 0 && line.starts_with("}")) return {first, number};
  }
  ADD_FAILURE() << signature << " not found in " << SUITE_SOURCE;
  return {0, 0};
}

// The suite is linked without exported symbols: its test functions, in an anonymous namespace,
// are still named, with the file and a line inside the function. A build that inlines the test
// function into its caller names it as its debug information does, without the namespace.
TEST(IntakeSuite, BacktraceNamesTheTestFunctionWithFileAndLine) {
  const auto [first, last] = suite_function_lines("HARNESS_TEST(stdin_body_accepted,");
  const std::regex frame(" +[0-9]+: (0x[0-9a-f]+ - )?(\\(anonymous namespace\\)::stdin_body_accepted\\(\\)|"
                         "stdin_body_accepted)\n {13}at tests/new_alarm_intake\\.cpp:([0-9]+)\n");
  for (const char* style : {"1", "full"}) {
    SuiteRunner runner;
    const SuiteRun run = runner.run({"stdin_body_accepted"}, {{"BIN_EXE_yex", STAND_IN_EXE},
                                                              {"STAND_IN_MODE", "exit1"}, {"BACKTRACE", style}});
    EXPECT_EQ(run.status, 101) << run.out;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.out, match, frame)) << style << "\n" << run.out;
    const unsigned line = static_cast<unsigned>(std::stoul(match[3]));
    EXPECT_GT(line, first) << run.out;
    EXPECT_LT(line, last) << run.out;
  }
}

TEST(IntakeSuite, CliThatCannotStartOrIsNotAFile) {
  SuiteRunner runner;
  const fs::path not_executable = runner.scratch() / (std::string("yex") + EXE);
  test_support::write_file(not_executable, "not a program");
  SuiteRun run = runner.run({"stdin_body_accepted"}, {{"BIN_EXE_yex", not_executable.string()}});
  EXPECT_EQ(run.status, 101);
#ifdef _WIN32
  // ERROR_BAD_EXE_FORMAT; the message is the system's own.
  EXPECT_NE(run.out.find("spawn yex: Os { code: 193, kind: Uncategorized, message: \""), std::string::npos) << run.out;
#else
  EXPECT_NE(run.out.find("spawn yex: Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }"),
            std::string::npos) << run.out;
#endif

  run = runner.run({"stdin_body_accepted"}, {{"BIN_EXE_yex", runner.scratch().string()}});
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.out.find("NotFound { path: " + platform::debug_quote(runner.scratch().string()) + " }"),
            std::string::npos) << run.out;
  EXPECT_TRUE(runner.leftovers().empty());
}

TEST(IntakeSuite, LocatorLooksBesideTheSuiteAndAboveDeps) {
  SuiteRunner runner;
  const fs::path alone = runner.scratch() / "alone";
  fs::create_directories(alone);
  const std::string suite_name = std::string("new_alarm_intake") + EXE;
  fs::copy_file(SUITE_EXE, alone / suite_name);
  // The variable must be unset in the suite's environment, not merely empty.
  const auto suite_without_variable = [&](const fs::path& suite) {
    return std::move(platform::Command(suite.string())
                         .unset_env("BIN_EXE_yex")
                         .env("TMPDIR", runner.scratch().string())
                         .env("TMP", runner.scratch().string()));
  };
  auto result = suite_without_variable(alone / suite_name).arg("stdin_body_accepted").run();
  EXPECT_EQ(result.status.code, 101);
  EXPECT_NE(result.out.find("`BIN_EXE_yex` is unset"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("only published to integration tests"), std::string::npos) << result.out;

  const fs::path deps = runner.scratch() / "build" / "deps";
  fs::create_directories(deps);
  fs::copy_file(SUITE_EXE, deps / suite_name);
  fs::copy_file(STAND_IN_EXE, deps.parent_path() / (std::string("yex") + EXE));
  result = suite_without_variable(deps / suite_name).run();
  EXPECT_EQ(result.status.code, 0) << result.out;
}

// Makes `dir` this process's working directory (which the suites it starts inherit) until the
// guard ends.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectory() {
    std::error_code ignored;  // nothing sensible is left to do when the old one has gone
    fs::current_path(saved_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path saved_;
};

// `BIN_EXE_yex` holding a bare name is a path relative to the working directory, where the locator
// finds the file: that file is the one that runs, whether another `yex` comes first in PATH or none
// is there, and whether the CLI is started directly or through a target runner.
TEST(IntakeSuite, BareCliNameRunsTheFileInTheWorkingDirectory) {
  const struct {
    const char* name;
    bool other_on_path;  // the real CLI, which records nothing, first in PATH
    bool through_runner;
  } cases[] = {
      {"another yex first in PATH", true, false},
      {"no yex in PATH", false, false},
#ifndef _WIN32
      {"through a target runner", true, true},
#endif
  };
  const std::string cli_name = std::string("yex") + EXE;
  for (const auto& c : cases) {
    SuiteRunner runner;
    const fs::path work = runner.scratch() / "work";
    const fs::path on_path = runner.scratch() / "on-path";
    fs::create_directories(work);
    fs::create_directories(on_path);
    fs::copy_file(STAND_IN_EXE, work / cli_name);
    if (c.other_on_path) fs::copy_file(YEX_EXE, on_path / cli_name);
    const fs::path record = runner.scratch() / "record";
    test_support::EnvList env = {
        {"BIN_EXE_yex", cli_name}, {"STAND_IN_MODE", "record"}, {"STAND_IN_RECORD", record.string()},
        {"PATH", on_path.string() + PATH_LIST_SEP + platform::get_env("PATH").value_or("")}};
#ifndef _WIN32
    if (c.through_runner) env.emplace_back(std::string(platform::target_runner_variable()), "/usr/bin/env");
#endif
    SuiteRun run;
    {
      const WorkingDirectory in_work(work);
      run = runner.run({"stdin_body_accepted", "--exact"}, env);
    }
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
    EXPECT_EQ(read_file(record / "args"), std::string("new-alarm") + '\0' + "test-id" + '\0' + "+1h" + '\0')
        << c.name << ": the stand-in in the working directory did not run";
    EXPECT_TRUE(runner.leftovers().empty()) << c.name;
  }
}

TEST(IntakeSuite, CliReceivesExactlyWhatTheContractSays) {
  SuiteRunner runner;
  struct Expectation {
    const char* test;
    std::vector<std::string> args;  // after the program name; "{msg}" stands for the message file
    std::string input;
  };
  const std::vector<Expectation> cases = {
      {"stdin_body_accepted", {"new-alarm", "test-id", "+1h"}, "stdin reminder body"},
      {"message_file_body_accepted", {"new-alarm", "test-id", "+1h", "--message-file", "{msg}"}, ""},
      {"positional_mangled_body_rejected",
       {"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"}, ""},
  };
  for (const auto& c : cases) {
    const fs::path record = runner.scratch() / c.test;
    const SuiteRun run = runner.run({c.test}, {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", "record"},
                                                          {"STAND_IN_RECORD", record.string()}});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string home = read_file(record / "HOME");
    EXPECT_TRUE(std::regex_match(home, std::regex(std::string(".*") + (SEP[0] == '/' ? "/" : "\\\\") +
                                                  "\\.tmp[A-Za-z0-9]{6}"))) << home;
    EXPECT_EQ(read_file(record / "USERPROFILE"), home);
    EXPECT_EQ(read_file(record / "KVR_HOME"), home + SEP + "kvr");
    std::string expected_args;
    for (std::string arg : c.args) {
      if (arg == "{msg}") arg = home + SEP + "msg.txt";
      expected_args += arg + '\0';
    }
    EXPECT_EQ(read_file(record / "args"), expected_args) << c.test;
    EXPECT_EQ(read_file(record / "stdin"), c.input) << c.test;
    EXPECT_EQ(read_file(record / "settings.json"),
              std::string(R"({"env":{"YEX":")") + YEX_EXE + R"(","LIVE":")" + YEX_EXE + R"( live"},"hooks":{}})");
    EXPECT_EQ(read_file(record / "LIVE_AGENT_IDS.json"), R"({"ids":[],"last_used":""})");
    EXPECT_EQ(read_file(record / "kvr"), "dir:");
  }
  EXPECT_TRUE(runner.leftovers().empty());
}

// The table's source positions are the real positions of the test functions' names.
// The positions the suite lists for its tests are where HARNESS_TEST names them in the source.
TEST(IntakeSuite, TablePositionsMatchTheSource) {
  SuiteRunner runner;
  const SuiteRun listing = runner.run({"--list", "-Z", "unstable-options", "--format", "json"},
                                      {{"TOOLCHAIN_BOOTSTRAP", "1"}});
  ASSERT_EQ(listing.status, 0) << listing.err;
  const std::string source = read_file(SUITE_SOURCE);
  std::vector<std::string> lines;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<std::string> names;
  const std::regex discovered(
      R"re("name": "(\w+)", .*"source_path": "([^"]+)", "start_line": (\d+), "start_col": (\d+), "end_line": (\d+), "end_col": (\d+))re");
  for (std::sregex_iterator it(listing.out.begin(), listing.out.end(), discovered), end; it != end; ++it) {
    const std::string name = (*it)[1];
    const std::size_t line = std::stoul((*it)[3]), col = std::stoul((*it)[4]);
    names.push_back(name);
    EXPECT_EQ((*it)[2], "tests/new_alarm_intake.cpp") << name;
    ASSERT_LE(line, lines.size()) << name;
    ASSERT_GT(col, 0u) << name;
    const std::string& text = lines[line - 1];
    EXPECT_EQ(text.substr(col - 1, name.size()), name) << name << " at " << line << ":" << col;
    EXPECT_EQ(text.rfind("HARNESS_TEST(" + name, 0), 0u) << name << ": " << text;
    EXPECT_EQ(std::stoul((*it)[5]), line);
    EXPECT_EQ(std::stoul((*it)[6]), col + name.size());
  }
  const std::vector<std::string> expected = {"message_file_body_accepted", "positional_mangled_body_rejected",
                                             "stdin_body_accepted"};
  EXPECT_EQ(names, expected) << listing.out;
}

}  // namespace
