// Faults around the intake suite as a whole: a CLI path that is no program, a temporary directory
// that cannot hold a sandbox home, a standard output that cannot be written, a CLI output too large
// for the memory at hand, and many runs with failures mixed in. Every run must end with the right
// status, report every test it ran, and leave no sandbox home behind.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sanitized.hpp"
#include "suite_process.hpp"
#include "tests/support/files.hpp"

namespace fs = std::filesystem;
using faults::contains;
using faults::StdoutSink;
using faults::SuiteRun;
using faults::SuiteSandbox;
using faults::SANITIZED;

namespace {

const char* const TESTS[] = {"message_file_body_accepted", "positional_mangled_body_rejected",
                              "stdin_body_accepted"};

constexpr std::uint64_t MIB = 1024 * 1024;

// The start of `text`, enough to judge a failed expectation without printing a flood.
std::string excerpt(const std::string& text) {
  return text.size() <= 4096 ? text : text.substr(0, 4096) + "\n[... " + std::to_string(text.size()) + " bytes]";
}

// Runs stdin_body_accepted alone against the stand-in writing `bytes` to its standard error and
// exiting with 1.
SuiteRun run_flooded(const SuiteSandbox& sandbox, std::uint64_t bytes, faults::EnvList env = {}) {
  env.insert(env.end(), {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", "flood-stderr"},
                         {"STAND_IN_BYTES", std::to_string(bytes)}});
  return sandbox.run({"stdin_body_accepted", "--exact"}, env, StdoutSink::pipe, std::chrono::seconds(120));
}

// The number of sandbox homes (".tmp" and six letters or digits) in `dir`.
int sandbox_homes(const fs::path& dir) {
  static const std::regex home_name(R"(\.tmp[A-Za-z0-9]{6})");
  int count = 0;
  for (const auto& item : fs::directory_iterator(dir)) {
    if (std::regex_match(item.path().filename().string(), home_name)) ++count;
  }
  return count;
}

TEST(SuiteFaults, CliPathThatIsADirectoryFailsEveryTestWithNotFound) {
  SuiteSandbox sandbox;
  const fs::path dir = sandbox.tmp() / "yex-dir";
  fs::create_directory(dir);
  const SuiteRun run = sandbox.run({}, {{"BIN_EXE_yex", dir.string()}});
  ASSERT_EQ(run.code, 101) << faults::describe(run);
  const std::string not_found = "set-up step `locate yex` failed: NotFound { path: \"" + dir.string() + "\" }";
  for (const char* test : TESTS) {
    EXPECT_TRUE(contains(run.out, std::string("test ") + test + " ... FAILED\n")) << test << "\n" << run.out;
    EXPECT_TRUE(contains(run.out, "---- " + std::string(test) + " stdout ----")) << test;
  }
  EXPECT_TRUE(contains(run.out, not_found)) << run.out;
  EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 3 failed;")) << run.out;
  fs::remove(dir);
  EXPECT_EQ(sandbox.leftovers(), std::vector<std::string>{});
}

struct TempDirCase {
  const char* name;
  const char* kind;  // the error kind the set-up step must show
};
std::ostream& operator<<(std::ostream& out, const TempDirCase& c) { return out << c.name; }

class UnusableTempDir : public ::testing::TestWithParam<TempDirCase> {};

// TMPDIR names a directory that cannot take a sandbox home: every test fails at its first set-up
// step with the file-system error, and nothing appears anywhere.
TEST_P(UnusableTempDir, FailsEveryTestAtItsFirstSetUpStep) {
  const TempDirCase& c = GetParam();
  SuiteSandbox sandbox;
  fs::path tmpdir;
  if (std::string(c.name) == "missing") {
    tmpdir = sandbox.tmp() / "missing" / "dir";
  } else if (std::string(c.name) == "under_a_file") {
    test_support::write_file(sandbox.tmp() / "file", "x");
    tmpdir = sandbox.tmp() / "file" / "dir";
  } else {
    if (::geteuid() == 0) {
      GTEST_SKIP() << "running as root, which writes into a mode-0500 directory anyway; the "
                      "under_a_file case covers a directory that cannot be written";
    }
    tmpdir = sandbox.tmp() / "read-only";
    fs::create_directory(tmpdir);
    fs::permissions(tmpdir, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const SuiteRun run = sandbox.run({}, {{"TMPDIR", tmpdir.string()}});
  ASSERT_EQ(run.code, 101) << faults::describe(run);
  for (const char* test : TESTS) {
    EXPECT_TRUE(contains(run.out, std::string("test ") + test + " ... FAILED\n")) << test << "\n" << run.out;
  }
  EXPECT_TRUE(contains(run.out, "set-up step `create sandbox home` failed: PathError { path: \"" +
                                    tmpdir.string() + "/.tmp")) << run.out;
  EXPECT_TRUE(contains(run.out, std::string("kind: ") + c.kind)) << run.out;
  EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 3 failed;")) << run.out;
  EXPECT_FALSE(fs::exists(sandbox.tmp() / "missing"));
  if (fs::is_directory(tmpdir)) {
    EXPECT_TRUE(fs::is_empty(tmpdir));
  }
  fs::permissions(sandbox.tmp(), fs::perms::owner_all);
  if (fs::exists(tmpdir)) fs::permissions(tmpdir, fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Faults, UnusableTempDir,
                         ::testing::Values(TempDirCase{"missing", "NotFound"},
                                           TempDirCase{"under_a_file", "NotADirectory"},
                                           TempDirCase{"read_only", "PermissionDenied"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SinkCase {
  const char* name;
  StdoutSink sink;
  const char* error;  // how the io error line shows the failure
};
std::ostream& operator<<(std::ostream& out, const SinkCase& c) { return out << c.name; }

class UnwritableStdout : public ::testing::TestWithParam<SinkCase> {};

// The report cannot be written: the suite ends with status 101 and the io error line on standard
// error, without crashing, hanging or leaving a sandbox home.
TEST_P(UnwritableStdout, EndsWith101AndTheIoErrorLine) {
  const SinkCase& c = GetParam();
  SuiteSandbox sandbox;
  const SuiteRun run = sandbox.run({}, {{"BIN_EXE_yex", YEX_EXE}}, c.sink, std::chrono::seconds(30));
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.signal, std::nullopt) << faults::describe(run);
  EXPECT_EQ(run.code, 101) << faults::describe(run);
  EXPECT_TRUE(std::regex_match(run.err, std::regex("error: io error when listing tests: Os \\{ code: [0-9]+, .*" +
                                                   std::string(c.error) + ".* \\}\n")))
      << run.err;
  EXPECT_EQ(sandbox.leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableStdout,
    ::testing::Values(SinkCase{"closed", StdoutSink::closed, "Bad file descriptor"},
                      SinkCase{"reader_gone", StdoutSink::reader_gone, "kind: BrokenPipe"},
                      SinkCase{"dev_full", StdoutSink::dev_full, "kind: StorageFull"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SuiteFaults, CliKilledBySignalFailsEveryTest) {
  SuiteSandbox sandbox;
  const SuiteRun run = sandbox.run({}, {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", "kill-self"}});
  ASSERT_EQ(run.code, 101) << faults::describe(run);
  EXPECT_TRUE(contains(run.out, "status=ExitStatus(ExitStatus(signal: 6, SIGABRT))")) << run.out;
  EXPECT_TRUE(contains(run.out, "expected rejection diagnostic; stderr=")) << run.out;
  EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 3 failed;")) << run.out;
  EXPECT_EQ(sandbox_homes(sandbox.tmp()), 0);
}

// A CLI that fails after writing 256 MiB to standard error: the report shows every byte, and the
// suite holds them at most about twice at any moment (the CLI's output while the failure message is
// built, then the message and the failure report), not once more for every step on the way.
TEST(SuiteFaults, FloodedStandardErrorIsShownWholeAndHeldAtMostTwice) {
  if (SANITIZED) GTEST_SKIP() << "a sanitizer's shadow memory grows with the output";
  constexpr std::uint64_t BYTES = 256 * MIB;
  SuiteSandbox sandbox;
  const SuiteRun run = run_flooded(sandbox, BYTES);
  ASSERT_EQ(run.code, 101) << run.err << excerpt(run.out);
  const std::string head = "\nexpected success; status=ExitStatus(ExitStatus(1)) stdout= stderr=";
  const std::size_t at = run.out.find(head);
  ASSERT_NE(at, std::string::npos) << excerpt(run.out);
  const std::size_t text = at + head.size();
  EXPECT_EQ(run.out.find_first_not_of('e', text) - text, BYTES);
  EXPECT_LT(run.peak_rss, BYTES * 22 / 10)
      << "peak resident size " << run.peak_rss / MIB << " MiB for " << BYTES / MIB << " MiB of output";
}

// The address space the suite gets in the next test. The suite itself needs about 40 MiB; that
// leaves room to read 192 MiB (the reading area grows to 256 MiB), not room for 192 MiB twice, nor
// to read a gibibyte. glibc's per-thread malloc arenas each reserve 64 MiB of address space; with
// one arena the suite's own need stays small and steady.
constexpr std::uint64_t ADDRESS_SPACE = 400 * MIB;

// Memory runs out while the suite reads the CLI's output, or while it builds the failure message
// from it: the message says the output is missing for want of memory instead of showing it as
// empty, and the CLI still ends on its own (its status is its exit code, not a broken pipe).
TEST(SuiteFaults, OutputThatMemoryCannotHoldIsNamedAsMissing) {
  if (SANITIZED) GTEST_SKIP() << "a sanitizer reserves far more address space than the limit";
  const struct {
    const char* step;
    std::uint64_t bytes;
    const char* shown;  // pattern of what the message shows for standard error
  } cases[] = {
      {"reading", 1024 * MIB, "<not captured: out of memory after [0-9]+ bytes>"},
      {"message", 192 * MIB, "<not shown: out of memory for 201326592 bytes>"},
  };
  for (const auto& c : cases) {
    SuiteSandbox sandbox;
    sandbox.limit_address_space(ADDRESS_SPACE);
    const SuiteRun run = run_flooded(sandbox, c.bytes, {{"MALLOC_ARENA_MAX", "1"}});
    ASSERT_EQ(run.code, 101) << c.step << "\n" << run.err << excerpt(run.out);
    const std::string head = "\nexpected success; status=ExitStatus(ExitStatus(1)) stdout= stderr=";
    const std::size_t at = run.out.find(head);
    ASSERT_NE(at, std::string::npos) << c.step << "\n" << excerpt(run.out);
    const std::size_t from = at + head.size();
    const std::string shown = run.out.substr(from, run.out.find('\n', from) - from);
    EXPECT_TRUE(std::regex_match(shown, std::regex(c.shown))) << c.step << "\n" << excerpt(shown);
    EXPECT_EQ(sandbox_homes(sandbox.tmp()), 0) << c.step;
  }
}

// 200 runs in a row against a CLI that behaves, misbehaves or dies by turns: each run ends with
// the status its results call for, reports all three tests, and leaves no sandbox home.
TEST(SuiteFaults, TwoHundredRunsWithFailuresMixedInLeaveNoSandboxHome) {
  struct Mode {
    const char* name;
    int passed;
  };
  const Mode modes[] = {{"ok", 3},           {"exit1", 0},         {"no-read", 3},
                        {"kill-self", 0},    {"accept-all", 2},    {"marker-on-stdout", 0},
                        {"invalid-utf8", 0}, {"marker-inside", 3}, {"unrelated-usage-error", 0}};
  SuiteSandbox sandbox;
  ASSERT_EQ(sandbox_homes(sandbox.tmp()), 0);
  for (int i = 0; i < 200; ++i) {
    const Mode& mode = modes[i % std::size(modes)];
    const SuiteRun run = sandbox.run({}, {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", mode.name}});
    const int failed = 3 - mode.passed;
    ASSERT_EQ(run.code, failed == 0 ? 0 : 101) << "run " << i << " " << mode.name << "\n" << faults::describe(run);
    ASSERT_TRUE(contains(run.out, "test result: " + std::string(failed == 0 ? "ok" : "FAILED") + ". " +
                                      std::to_string(mode.passed) + " passed; " + std::to_string(failed) +
                                      " failed;"))
        << "run " << i << " " << mode.name << "\n" << run.out;
    ASSERT_EQ(sandbox_homes(sandbox.tmp()), 0) << "run " << i << " " << mode.name << " left a sandbox home";
  }
  EXPECT_EQ(sandbox.leftovers(), std::vector<std::string>{});
}

}  // namespace
