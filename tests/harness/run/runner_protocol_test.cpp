// The requests a test runner such as Bazel makes through the environment, end to end on the intake
// suite and on a larger table: shards that together run every test once, the shard status file,
// malformed shard values, the JUnit file beside standard output's report, the extra name filter,
// the scratch folder, and the file that tells a premature exit from a normal end.

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::EnvList;
using test_support::ProgramRun;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Bytes that are not valid UTF-8 as a child finds them in its environment: a stray byte on POSIX;
// on Windows, whose variables are UTF-16, an unpaired surrogate (written as its three bytes).
#ifdef _WIN32
constexpr const char* NOT_UTF8 = "\xED\xA0\x80";
constexpr const char* NOT_UTF8_SHOWN = "\\xED\\xA0\\x80";
#else
constexpr const char* NOT_UTF8 = "\xFF";
constexpr const char* NOT_UTF8_SHOWN = "\\xFF";
#endif

// Runs `exe` with `args` and `env` on top of what every run here needs: the CLI to test, a private
// TMPDIR, no backtraces, and the JSON report unlocked.
ProgramRun run(const std::string& exe, const fs::path& tmp, std::vector<std::string> args, EnvList env = {}) {
  args.insert(args.begin(), {"-Z", "unstable-options"});
  EnvList all = {{"BIN_EXE_yex", YEX_EXE}, {"TMPDIR", tmp.string()}, {"BACKTRACE", "0"},
                 {"TOOLCHAIN_BOOTSTRAP", "1"}};
  all.insert(all.end(), env.begin(), env.end());
  return test_support::run_program(exe, args, all);
}

// The names of the tests whose results a JSON report shows, in report order.
std::vector<std::string> reported_names(const std::string& json) {
  std::vector<std::string> names;
  for (const auto& event : report_checks::parse_json_lines(json)) {
    const std::string kind = event.value("event", "");
    if (event.value("type", "") == "test" && (kind == "ok" || kind == "failed" || kind == "ignored")) {
      names.push_back(event.at("name").get<std::string>());
    }
  }
  return names;
}

// The names of every test of `exe`, from its JSON listing.
std::vector<std::string> listed_names(const std::string& exe, const fs::path& tmp) {
  const ProgramRun listing = run(exe, tmp, {"--list", "--format", "json"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  std::vector<std::string> names;
  for (const auto& event : report_checks::parse_json_lines(listing.out)) {
    if (event.value("event", "") == "discovered") names.push_back(event.at("name").get<std::string>());
  }
  return names;
}

EnvList shard_env(std::uint64_t index, std::uint64_t total, const fs::path& status_file) {
  return {{"TEST_TOTAL_SHARDS", std::to_string(total)}, {"TEST_SHARD_INDEX", std::to_string(index)},
          {"TEST_SHARD_STATUS_FILE", status_file.string()}};
}

enum class Shuffle { none, seed_per_shard, clock };

struct ShardCase {
  const char* name;
  const char* exe;
  std::vector<std::uint64_t> totals;
  Shuffle shuffle;
};
std::ostream& operator<<(std::ostream& out, const ShardCase& c) { return out << c.name; }

class Shards : public ::testing::TestWithParam<ShardCase> {};

// For each number of shards, the shards' reports together name every test of the executable exactly
// once, whatever order each shard runs its part in, and each shard creates its status file.
TEST_P(Shards, TogetherRunEveryTestExactlyOnce) {
  const ShardCase& c = GetParam();
  const platform::TempDir tmp = platform::TempDir::create(".shards");
  std::vector<std::string> all = listed_names(c.exe, tmp.path());
  ASSERT_FALSE(all.empty());
  std::sort(all.begin(), all.end());
  for (const std::uint64_t total : c.totals) {
    std::map<std::string, int> seen;
    for (std::uint64_t index = 0; index < total; ++index) {
      std::vector<std::string> args = {"--format", "json"};
      if (c.shuffle == Shuffle::seed_per_shard) {
        args.insert(args.end(), {"--shuffle-seed", std::to_string(1000 + 7919 * index + total)});
      } else if (c.shuffle == Shuffle::clock) {
        args.push_back("--shuffle");
      }
      const fs::path status = tmp.path() / ("status-" + std::to_string(total) + "-" + std::to_string(index));
      const ProgramRun shard = run(c.exe, tmp.path(), args, shard_env(index, total, status));
      const std::string where = "shard " + std::to_string(index) + " of " + std::to_string(total);
      EXPECT_EQ(shard.status, 0) << where << "\n" << shard.out << shard.err;
      EXPECT_TRUE(fs::exists(status)) << where;
      for (const std::string& name : reported_names(shard.out)) ++seen[name];
    }
    std::vector<std::string> once;
    for (const auto& [name, times] : seen) {
      EXPECT_EQ(times, 1) << name << " with " << total << " shards";
      once.push_back(name);
    }
    EXPECT_EQ(once, all) << "with " << total << " shards";
  }
}

INSTANTIATE_TEST_SUITE_P(
    RunnerProtocol, Shards,
    ::testing::Values(ShardCase{"suite_in_order", SUITE_EXE, {1, 2, 3, 5}, Shuffle::none},
                      ShardCase{"suite_seed_per_shard", SUITE_EXE, {2, 3}, Shuffle::seed_per_shard},
                      ShardCase{"suite_clock_shuffle", SUITE_EXE, {2}, Shuffle::clock},
                      ShardCase{"table_in_order", RUNNER_FIXTURE_EXE, {1, 4, 13}, Shuffle::none},
                      ShardCase{"table_seed_per_shard", RUNNER_FIXTURE_EXE, {3, 7}, Shuffle::seed_per_shard},
                      ShardCase{"table_clock_shuffle", RUNNER_FIXTURE_EXE, {4}, Shuffle::clock}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadShard {
  const char* name;
  EnvList env;
  const char* message;
};
std::ostream& operator<<(std::ostream& out, const BadShard& c) { return out << c.name; }

class BadRunnerValues : public ::testing::TestWithParam<BadShard> {};

// Shard values the run cannot honour, and a name filter that is not text, end it with 101 and the
// reason, before the run header and before the status file would say the shard was honoured;
// never as if the variable were unset.
TEST_P(BadRunnerValues, End101WithTheReasonBeforeAnyTest) {
  const BadShard& c = GetParam();
  const platform::TempDir tmp = platform::TempDir::create(".bad-shard");
  EnvList env = c.env;
  env.emplace_back("TEST_SHARD_STATUS_FILE", (tmp.path() / "status").string());
  const ProgramRun bad = run(RUNNER_FIXTURE_EXE, tmp.path(), {}, env);
  EXPECT_EQ(bad.status, 101) << bad.out << bad.err;
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(contains(bad.err, c.message)) << bad.err;
  EXPECT_FALSE(fs::exists(tmp.path() / "status"));
}

INSTANTIATE_TEST_SUITE_P(
    RunnerProtocol, BadRunnerValues,
    ::testing::Values(
        BadShard{"index_at_total", {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
                 "TEST_SHARD_INDEX is 3, should be below TEST_TOTAL_SHARDS (3).\n"},
        BadShard{"zero_shards", {{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
                 "TEST_TOTAL_SHARDS is `0`, should be a positive integer.\n"},
        BadShard{"total_not_a_number", {{"TEST_TOTAL_SHARDS", "three"}, {"TEST_SHARD_INDEX", "0"}},
                 "TEST_TOTAL_SHARDS is `three`, should be a positive integer.\n"},
        BadShard{"negative_index", {{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "-1"}},
                 "TEST_SHARD_INDEX is `-1`, should be a non-negative integer.\n"},
        BadShard{"index_beyond_64_bits",
                 {{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "18446744073709551616"}},
                 "TEST_SHARD_INDEX is `18446744073709551616`, should be a non-negative integer.\n"},
        BadShard{"total_without_index", {{"TEST_TOTAL_SHARDS", "2"}},
                 "TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not; a shard needs both.\n"},
        BadShard{"index_without_total", {{"TEST_SHARD_INDEX", "0"}},
                 "TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not; a shard needs both.\n"},
        BadShard{"total_not_unicode", {{"TEST_TOTAL_SHARDS", std::string("2") + NOT_UTF8}, {"TEST_SHARD_INDEX", "0"}},
                 "TEST_TOTAL_SHARDS is not valid Unicode: \"2"},
        BadShard{"index_not_unicode", {{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", NOT_UTF8}},
                 "TEST_SHARD_INDEX is not valid Unicode: \""},
        BadShard{"test_only_not_unicode", {{"TESTBRIDGE_TEST_ONLY", std::string("stdin") + NOT_UTF8}},
                 "TESTBRIDGE_TEST_ONLY is not valid Unicode: \"stdin"}),
    [](const auto& info) { return std::string(info.param.name); });

// The JUnit document goes to XML_OUTPUT_FILE, whole and valid, while standard output keeps the
// report the command line asks for; a failure shows in both.
TEST(RunnerProtocol, XmlOutputFileHoldsTheRunsJunitDocument) {
  const platform::TempDir tmp = platform::TempDir::create(".junit-file");
  const fs::path xml = tmp.path() / "test.xml";

  const ProgramRun json = run(SUITE_EXE, tmp.path(), {"--format", "json"}, {{"XML_OUTPUT_FILE", xml.string()}});
  ASSERT_EQ(json.status, 0) << json.out << json.err;
  EXPECT_EQ(reported_names(json.out).size(), 3u) << json.out;
  ASSERT_TRUE(fs::exists(xml));
  std::string document = test_support::read_file(xml);
  EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << document;
  EXPECT_TRUE(contains(document, "<testcase classname=\"integration\" name=\"stdin_body_accepted\"")) << document;
  EXPECT_TRUE(contains(document, "</testsuites>")) << document;

  // Pretty on standard output, a failure in both reports; the earlier document is replaced.
  const ProgramRun pretty =
      run(RUNNER_FIXTURE_EXE, tmp.path(), {"--ignored", "--exact", "special_fails"}, {{"XML_OUTPUT_FILE", xml.string()}});
  EXPECT_EQ(pretty.status, 101) << pretty.out << pretty.err;
  EXPECT_TRUE(contains(pretty.out, "test special_fails ... FAILED\n")) << pretty.out;
  document = test_support::read_file(xml);
  EXPECT_TRUE(contains(document, "<testcase classname=\"root\" name=\"special_fails\"")) << document;
  EXPECT_TRUE(contains(document, "failed on request")) << document;
  EXPECT_FALSE(contains(document, "stdin_body_accepted")) << document;

  // Nothing but the document is left beside it.
  EXPECT_EQ(test_support::names_in(tmp.path()), std::vector<std::string>{"test.xml"});

  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  EXPECT_TRUE(report_checks::valid_json_events(json.out));
  REQUIRE_JUNIT_SCHEMAS();
  EXPECT_TRUE(report_checks::valid_junit(document));
  EXPECT_EQ(report_checks::xpath_string(document, "count(//testcase)"), "1");
}

// A JUnit file that cannot be written is an I/O error of the run, told with the variable and the
// path.
TEST(RunnerProtocol, UnwritableXmlOutputFileEndsWith101NamingIt) {
  const platform::TempDir tmp = platform::TempDir::create(".junit-file");
  const fs::path missing = tmp.path() / "missing" / "test.xml";
  for (const fs::path& xml : {missing, tmp.path()}) {
    SCOPED_TRACE(xml.string());
    const ProgramRun failed = run(SUITE_EXE, tmp.path(), {}, {{"XML_OUTPUT_FILE", xml.string()}});
    EXPECT_EQ(failed.status, 101) << failed.out << failed.err;
    EXPECT_TRUE(contains(failed.out, "test result: ok. 3 passed;")) << failed.out;
    EXPECT_TRUE(contains(failed.err, "error: cannot write the JUnit document to the file that XML_OUTPUT_FILE "
                                     "names, " + platform::debug_quote(xml.string()) + ": "))
        << failed.err;
    EXPECT_FALSE(contains(failed.err, "listing")) << failed.err;
  }
  EXPECT_EQ(test_support::names_in(tmp.path()), std::vector<std::string>{});
}

// TESTBRIDGE_TEST_ONLY is one more filter: it narrows the run, and a test must match it and the
// command line's filters alike.
TEST(RunnerProtocol, TestbridgeTestOnlyNarrowsTheRun) {
  const platform::TempDir tmp = platform::TempDir::create(".test-only");
  const EnvList only = {{"TESTBRIDGE_TEST_ONLY", "stdin_body"}};
  const ProgramRun narrowed = run(SUITE_EXE, tmp.path(), {"--format", "json"}, only);
  EXPECT_EQ(narrowed.status, 0) << narrowed.err;
  EXPECT_EQ(reported_names(narrowed.out), std::vector<std::string>{"stdin_body_accepted"}) << narrowed.out;

  const ProgramRun both = run(SUITE_EXE, tmp.path(), {"--format", "json", "mangled"}, only);
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(reported_names(both.out), std::vector<std::string>{}) << both.out;

  const ProgramRun exact = run(SUITE_EXE, tmp.path(), {"--format", "json", "--exact"}, only);
  EXPECT_EQ(reported_names(exact.out), std::vector<std::string>{}) << exact.out;
}

// Sandbox homes go under TEST_TMPDIR when it is set: one that cannot hold them fails every test at
// its first set-up step, naming a path inside it.
TEST(RunnerProtocol, SandboxHomesGoUnderTestTmpdir) {
  const platform::TempDir tmp = platform::TempDir::create(".test-tmpdir");
  const fs::path missing = tmp.path() / "missing";
  const ProgramRun failed = run(SUITE_EXE, tmp.path(), {}, {{"TEST_TMPDIR", missing.string()}});
  EXPECT_EQ(failed.status, 101) << failed.out << failed.err;
  std::string home_prefix = platform::debug_quote((missing / ".tmp").string());
  home_prefix.pop_back();  // the closing quote: a random name follows
  EXPECT_TRUE(contains(failed.out, "set-up step `create sandbox home` failed: PathError { path: " + home_prefix))
      << failed.out;

  const ProgramRun passed = run(SUITE_EXE, tmp.path(), {}, {{"TEST_TMPDIR", tmp.path().string()}});
  EXPECT_EQ(passed.status, 0) << passed.out << passed.err;
}

struct EndCase {
  const char* name;
  const char* exe;
  std::vector<std::string> args;
  int status;
  bool leaves_file;
};
std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.name; }

class PrematureExitFile : public ::testing::TestWithParam<EndCase> {};

// The file exists while the process runs; a normal end removes it, passed or failed, and a test that
// ends the process leaves it, even with status 0.
TEST_P(PrematureExitFile, IsGoneAfterANormalEndOnly) {
  const EndCase& c = GetParam();
  const platform::TempDir tmp = platform::TempDir::create(".premature");
  const fs::path marker = tmp.path() / "test.exited_prematurely";
  const ProgramRun ended = run(c.exe, tmp.path(), c.args, {{"TEST_PREMATURE_EXIT_FILE", marker.string()}});
  EXPECT_EQ(ended.status, c.status) << ended.out << ended.err;
  EXPECT_EQ(fs::exists(marker), c.leaves_file);
}

INSTANTIATE_TEST_SUITE_P(
    RunnerProtocol, PrematureExitFile,
    ::testing::Values(EndCase{"passed", SUITE_EXE, {}, 0, false},
                      EndCase{"failed", RUNNER_FIXTURE_EXE, {"--ignored", "--exact", "special_fails"}, 101, false},
                      EndCase{"listed", SUITE_EXE, {"--list"}, 0, false},
                      EndCase{"usage_error", SUITE_EXE, {"--no-such-option"}, 101, false},
                      EndCase{"ended_by_a_test", RUNNER_FIXTURE_EXE,
                              {"--ignored", "--exact", "special_ends_the_process"}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A path need not be text: every variable that names a path is taken as the bytes it holds, and a
// CLI path that is not valid UTF-8 is the CLI tested (here a stand-in that fails every test), not
// a reason to test the one beside the suite.
TEST(RunnerProtocol, PathVariablesAreTakenAsTheBytesGiven) {
  const platform::TempDir tmp = platform::TempDir::create(".not-utf8");
  const fs::path odd = tmp.path() / (std::string("odd") + NOT_UTF8);
  fs::create_directory(odd);
  fs::create_symlink(STAND_IN_EXE, odd / "yex");

  const ProgramRun failing =
      run(SUITE_EXE, tmp.path(), {}, {{"BIN_EXE_yex", (odd / "yex").string()}, {"STAND_IN_MODE", "exit1"}});
  EXPECT_EQ(failing.status, 101) << failing.out << failing.err;
  EXPECT_TRUE(contains(failing.out, "test result: FAILED. 0 passed; 3 failed;")) << failing.out;

  const ProgramRun written = run(SUITE_EXE, tmp.path(), {},
                                 {{"XML_OUTPUT_FILE", (odd / "test.xml").string()},
                                  {"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "0"},
                                  {"TEST_SHARD_STATUS_FILE", (odd / "status").string()}});
  EXPECT_EQ(written.status, 0) << written.out << written.err;
  EXPECT_TRUE(contains(test_support::read_file(odd / "test.xml"), "</testsuites>"));
  EXPECT_TRUE(fs::exists(odd / "status"));

  const ProgramRun ended = run(RUNNER_FIXTURE_EXE, tmp.path(), {"--ignored", "--exact", "special_ends_the_process"},
                               {{"TEST_PREMATURE_EXIT_FILE", (odd / "premature").string()}});
  EXPECT_TRUE(fs::exists(odd / "premature")) << ended.out << ended.err;

  // Sandbox homes go under TEST_TMPDIR as given: a missing one fails every test.
  const ProgramRun missing = run(SUITE_EXE, tmp.path(), {}, {{"TEST_TMPDIR", (odd / "missing").string()}});
  EXPECT_EQ(missing.status, 101) << missing.out << missing.err;
  EXPECT_TRUE(contains(missing.out, "set-up step `create sandbox home` failed: PathError { path: \"" +
                                        tmp.path().string() + "/odd" + NOT_UTF8_SHOWN + "/missing/.tmp"))
      << missing.out;
}

// XML_OUTPUT_FILE naming a FIFO or a character device gets the document written into it; the node
// itself stays what it was.
TEST(RunnerProtocol, XmlOutputFileThatIsAFifoOrADeviceIsWrittenInPlace) {
  const platform::TempDir tmp = platform::TempDir::create(".junit-node");
  const fs::path fifo = tmp.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing: the open does not wait for a writer, and the harness's
  // non-waiting open finds a reader.
  const int fd = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  std::string received;
  std::atomic<bool> written{false};
  std::thread reader([&] {
    // Reads until the harness has ended and the FIFO is empty.
    char buffer[4096];
    for (;;) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 100) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
      } else if (written) {
        break;
      }
    }
    ::close(fd);
  });
  const ProgramRun to_fifo = run(SUITE_EXE, tmp.path(), {}, {{"XML_OUTPUT_FILE", fifo.string()}});
  written = true;
  reader.join();
  EXPECT_EQ(to_fifo.status, 0) << to_fifo.out << to_fifo.err;
  EXPECT_TRUE(contains(received, "<testcase classname=\"integration\" name=\"stdin_body_accepted\"")) << received;
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A device node of its own needs the right to make one (root here); /dev/null stands in
  // otherwise, which must not be replaced either.
  fs::path device = tmp.path() / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) device = "/dev/null";
  const ProgramRun to_device = run(SUITE_EXE, tmp.path(), {}, {{"XML_OUTPUT_FILE", device.string()}});
  EXPECT_EQ(to_device.status, 0) << to_device.out << to_device.err;
  EXPECT_TRUE(fs::is_character_file(device)) << device;
  EXPECT_EQ(test_support::names_in(tmp.path()).size(), device == "/dev/null" ? 1u : 2u);
}
#endif

}  // namespace
