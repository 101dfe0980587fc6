// Runs the built intake suite against the real CLI and against a stand-in CLI that misbehaves on
// request, and checks what the suite reports, its exit status and what it leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/temp_dir.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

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

struct SuiteRun {
  // Stays -1 when the suite's result carries no exit code, so it cannot be taken for 0 or 101.
  int status = -1;
  std::string out;
  std::string err;
};

// Binary mode keeps NUL bytes and line ends as they were written. A file that cannot be opened
// reads as an empty string, so a missing record shows up as a mismatch in the comparison.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `suite` with `args`; TMPDIR is a fresh directory whose leftovers the caller can inspect.
class SuiteRunner {
 public:
  SuiteRun run(const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env,
               const std::string& suite = SUITE_EXE) {
    platform::Command command(suite);
    for (const auto& arg : args) command.arg(arg);
    // TMPDIR on POSIX; TMP (then TEMP) on Windows.
    command.env("TMPDIR", tmp_.path().string());
    command.env("TMP", tmp_.path().string());
    command.env("TEMP", tmp_.path().string());
    // Fixed here so that the caller's own setting does not matter: FailureSectionLayout expects
    // the note that suggests `BACKTRACE=1`.
    command.env("BACKTRACE", "0");
    for (const auto& [name, value] : env) command.env(name, value);
    const auto result = command.run();
    return SuiteRun{result.status.code.value_or(-1), result.out.str(), result.err.str()};
  }

  // Names left in the temporary directory by the runs so far.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(tmp_.path())) names.push_back(item.path().filename().string());
    return names;
  }

  const fs::path& scratch() const { return scratch_.path(); }

 private:
  // Two directories, so that the files a test lays out in scratch() are not counted by
  // leftovers(), which lists tmp_ alone.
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
  // The elapsed time differs from run to run, so only its form is checked (such as 0.03s); the
  // pattern ends at the end of the output, so nothing may follow the summary.
  EXPECT_TRUE(std::regex_search(run.out, std::regex(
      "\ntest result: ok\\. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in [0-9]+\\.[0-9]{2}s\n\n$")))
      << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(runner.leftovers().empty());
}

struct FailureCase {
  const char* mode;
  const char* test;
  const char* message;  // the failure message as the failures section shows it
};

class IntakeSuiteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(IntakeSuiteFailure, ReportsTheExactMessageAndExits101) {
  const FailureCase& c = GetParam();
  SuiteRunner runner;
  // The test's name is passed as a filter, so the summary below counts one failure and no passes.
  const SuiteRun run = runner.run({c.test}, {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", c.mode}});
  EXPECT_EQ(run.status, 101) << run.out;
  // Stops at the opening parenthesis because the number after the thread's name changes with each
  // run.
  const std::string block_head = std::string("---- ") + c.test + " stdout ----\n\nthread '" + c.test + "' (";
  ASSERT_NE(run.out.find(block_head), std::string::npos) << run.out;
  // The ":\n" ends the line with the source position and the last newline closes the message, so
  // the text must match from start to end. With "expected scheduled status; stderr=" this also
  // proves that nothing was shown after the equals sign.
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

// A mode can appear with several tests because their messages differ: for exit1 the stdin test
// shows both streams, the message file test only stderr. The marker-wrong-case rows pin that
// markers are matched with case, and in the invalid-utf8 row the bytes EF BF BD are U+FFFD, which
// replaces what could not be decoded.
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
        FailureCase{"kill-self", "stdin_body_accepted", ABORTED_MESSAGE}));

TEST(IntakeSuite, MarkersAnywhereInStandardErrorPass) {
  // In each of these modes all three tests of the suite must pass, the one that expects a
  // rejection included.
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
  // Pins the whole section from the blank line before "failures:" to the end of the output, blank
  // lines included. Only the thread number, the line and column and the elapsed time are left
  // open.
  const std::regex layout(
      "\n\nfailures:\n\n---- positional_mangled_body_rejected stdout ----\n\n"
      "thread 'positional_mangled_body_rejected' \\([0-9]+\\) panicked at tests/new_alarm_intake\\.cpp:[0-9]+:[0-9]+:\n"
      "expected non-zero exit; stderr=NEW-ALARM-SCHEDULED id=test-id\n\n"
      "note: run with `BACKTRACE=1` environment variable to display a backtrace\n\n\n"
      "failures:\n    positional_mangled_body_rejected\n\n"
      "test result: FAILED\\. 2 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in [0-9.]+s\n\n$");
  EXPECT_TRUE(std::regex_search(run.out, layout)) << run.out;
}

TEST(IntakeSuite, CliThatCannotStartOrIsNotAFile) {
  SuiteRunner runner;
  const fs::path not_executable = runner.scratch() / (std::string("yex") + EXE);
  // The file exists, so the locator accepts it and the failure comes from starting it. On POSIX a
  // newly written file has no execute permission, which gives error 13.
  std::ofstream(not_executable) << "not a program";
  SuiteRun run = runner.run({"stdin_body_accepted"}, {{"BIN_EXE_yex", not_executable.string()}});
  EXPECT_EQ(run.status, 101);
#ifdef _WIN32
  // ERROR_BAD_EXE_FORMAT; the message is the system's own.
  EXPECT_NE(run.out.find("spawn yex: Os { code: 193, kind: Uncategorized, message: \""), std::string::npos) << run.out;
#else
  EXPECT_NE(run.out.find("spawn yex: Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }"),
            std::string::npos) << run.out;
#endif

  // A directory exists but is not a file, so this run has to fail in the locator, before anything
  // is started.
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
  // The copy stands in a directory without a yex, so the locator finds nothing beside it.
  fs::copy_file(SUITE_EXE, alone / suite_name);
  // The variable must be unset in the suite's environment, not merely empty.
#ifdef _WIN32
  ::SetEnvironmentVariableW(L"BIN_EXE_yex", nullptr);
  // Here the variable is removed from this process, whose environment the suite inherits.
  const auto suite_without_variable = [&](const fs::path& suite) {
    return std::move(platform::Command(suite.string()).env("TMP", runner.scratch().string()));
  };
#else
  // `env -u` drops the variable for the suite alone and leaves this process's environment as it
  // is. The chained calls work on a temporary Command, so it is moved out to give the caller an
  // object of its own.
  const auto suite_without_variable = [&](const fs::path& suite) {
    return std::move(platform::Command("/usr/bin/env")
                         .arg("-u").arg("BIN_EXE_yex").arg("TMPDIR=" + runner.scratch().string())
                         .arg(suite.string()));
  };
#endif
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
  // saved_ is initialised before the body runs, so it holds the old directory; the other order
  // would save the new one.
  explicit WorkingDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectory() {
    std::error_code ignored;  // nothing sensible is left to do when the old one has gone
    // The overload with an error code does not throw; an exception leaving a destructor would end
    // the test program.
    fs::current_path(saved_, ignored);
  }
  // A copy would restore the directory a second time, at the end of its own life.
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
    // on_path comes first, then the inherited PATH, so that programs the suite needs are still
    // found.
    std::vector<std::pair<std::string, std::string>> env = {
        {"BIN_EXE_yex", cli_name}, {"STAND_IN_MODE", "record"}, {"STAND_IN_RECORD", record.string()},
        {"PATH", on_path.string() + PATH_LIST_SEP + platform::get_env("PATH").value_or("")}};
#ifndef _WIN32
    // env looks up a name without a slash in PATH, so a bare "yex" handed to it would start the
    // copy in on_path.
    if (c.through_runner) env.emplace_back(std::string(platform::target_runner_variable()), "/usr/bin/env");
#endif
    SuiteRun run;
    {
      // The guard covers only the run. The directory lies in the runner's scratch directory, and
      // Windows does not remove a directory that is some process's current one.
      const WorkingDirectory in_work(work);
      run = runner.run({"stdin_body_accepted", "--exact"}, env);
    }
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
    // The record holds each argument followed by a NUL. The NULs are added as characters because a
    // string literal would be cut off at the first one.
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
    // Each test records into a directory of its own, so that one case cannot read the files of
    // another.
    const fs::path record = runner.scratch() / c.test;
    const SuiteRun run = runner.run({c.test}, {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", "record"},
                                                          {"STAND_IN_RECORD", record.string()}});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string home = read_file(record / "HOME");
    // HOME must end in a directory named .tmp and six letters or digits, such as /t/.tmpAb12Cd.
    // The separator is spelled for the regex, where a backslash has to be escaped.
    EXPECT_TRUE(std::regex_match(home, std::regex(std::string(".*") + (SEP[0] == '/' ? "/" : "\\\\") +
                                                  "\\.tmp[A-Za-z0-9]{6}"))) << home;
    EXPECT_EQ(read_file(record / "USERPROFILE"), home);
    EXPECT_EQ(read_file(record / "KVR_HOME"), home + SEP + "kvr");
    std::string expected_args;
    // Taken by value because the placeholder is replaced in the copy. The path is known only after
    // the run: with HOME /t/.tmpAb12Cd, "{msg}" becomes /t/.tmpAb12Cd/msg.txt.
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
  // The "re" delimiter is needed because the pattern contains )" itself, which would end a plain
  // raw string. The groups are name, path, start line, start column, end line and end column; `.*`
  // does not cross a line end, so it stays within one record.
  const std::regex discovered(
      R"re("name": "(\w+)", .*"source_path": "([^"]+)", "start_line": (\d+), "start_col": (\d+), "end_line": (\d+), "end_col": (\d+))re");
  for (std::sregex_iterator it(listing.out.begin(), listing.out.end(), discovered), end; it != end; ++it) {
    const std::string name = (*it)[1];
    const std::size_t line = std::stoul((*it)[3]), col = std::stoul((*it)[4]);
    names.push_back(name);
    EXPECT_EQ((*it)[2], "tests/new_alarm_intake.cpp") << name;
    // Fatal, because the line number is used as an index below; lines and columns count from 1,
    // the vector and the string from 0.
    ASSERT_LE(line, lines.size()) << name;
    // A column of 0 would make col - 1 wrap around to a huge offset.
    ASSERT_GT(col, 0u) << name;
    const std::string& text = lines[line - 1];
    EXPECT_EQ(text.substr(col - 1, name.size()), name) << name << " at " << line << ":" << col;
    // rfind with position 0 looks only at the start of the line, so the macro must begin in the
    // first column.
    EXPECT_EQ(text.rfind("HARNESS_TEST(" + name, 0), 0u) << name << ": " << text;
    EXPECT_EQ(std::stoul((*it)[5]), line);
    // The end column is one past the name. "HARNESS_TEST(" has 13 characters, so
    // stdin_body_accepted, 19 long, starts at column 14 and ends at 33.
    EXPECT_EQ(std::stoul((*it)[6]), col + name.size());
  }
  const std::vector<std::string> expected = {"message_file_body_accepted", "positional_mangled_body_rejected",
                                             "stdin_body_accepted"};
  // Also catches a listing that the pattern does not match at all: the loop would then check
  // nothing and names would be empty. The order counts as well.
  EXPECT_EQ(names, expected) << listing.out;
}

}  // namespace
