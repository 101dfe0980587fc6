// HARNESS_TRACE end to end: the file a run writes is Chrome trace events of our schema, each test a
// slice with its outcome on the thread that ran it, the processes a test starts nested in it, the
// coordinating thread's reporting, and no two slices of one thread overlapping.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/temp_dir.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::EnvList;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Slice {
  std::string name;
  std::string category;
  std::string outcome;
  double begin = 0;
  double end = 0;
};

// The slices of each thread, ordered by start, outer before inner; fails the test when two of one
// thread overlap without one holding the other.
std::map<std::uint64_t, std::vector<Slice>> slices_by_thread(const nlohmann::json& events) {
  std::map<std::uint64_t, std::vector<Slice>> threads;
  for (const auto& event : events) {
    if (event["ph"] != "X") continue;
    Slice slice{event["name"], event["cat"], event["args"].value("outcome", ""), event["ts"].get<double>(),
                event["ts"].get<double>() + event["dur"].get<double>()};
    threads[event["tid"].get<std::uint64_t>()].push_back(slice);
  }
  for (auto& [thread, slices] : threads) {
    std::sort(slices.begin(), slices.end(), [](const Slice& a, const Slice& b) {
      return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
    });
    std::vector<const Slice*> open;
    for (const Slice& slice : slices) {
      while (!open.empty() && open.back()->end <= slice.begin) open.pop_back();
      if (!open.empty()) {
        EXPECT_LE(slice.end, open.back()->end)
            << slice.name << " overlaps " << open.back()->name << " on thread " << thread;
      }
      open.push_back(&slice);
    }
  }
  return threads;
}

struct TracedRun {
  const char* what;
  const char* program;
  std::vector<std::string> args;
  std::map<std::string, std::string> outcomes;  // every test of the run, and its slice's outcome
  const char* child;                            // the process every test starts, by name
};

TEST(Trace, EachTestIsASliceWithItsOutcomeAndItsProcessesNestedInIt) {
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  const std::string isolation_exe = fs::path(ISOLATION_FIXTURE_EXE).filename().string();
  const TracedRun runs[] = {
      {"tests that run a CLI, default threads", SUITE_EXE, {},
       {{"message_file_body_accepted", "ok"}, {"positional_mangled_body_rejected", "ok"}, {"stdin_body_accepted", "ok"}},
       "yex"},
      {"isolated tests, two threads", ISOLATION_FIXTURE_EXE, {"--test-threads", "2", "--exact", "passes", "fails", "skips"},
       {{"passes", "ok"}, {"fails", "failed"}, {"skips", "ignored"}}, isolation_exe.c_str()},
      {"isolated tests, one thread", ISOLATION_FIXTURE_EXE, {"--test-threads", "1", "--exact", "passes", "fails"},
       {{"passes", "ok"}, {"fails", "failed"}}, isolation_exe.c_str()},
  };
  for (const TracedRun& traced : runs) {
    SCOPED_TRACE(traced.what);
    const platform::TempDir dir = platform::TempDir::create(".trace-test");
    const fs::path file = dir.path() / "trace.json";
    const test_support::ProgramRun run =
        test_support::run_program(traced.program, traced.args, EnvList{{"HARNESS_TRACE", file.string()}});
    ASSERT_NE(run.status, -1) << run.err;
    const nlohmann::json trace = nlohmann::json::parse(read_all(file));
    ASSERT_TRUE(trace["traceEvents"].is_array());
    std::string lines;
    for (const auto& event : trace["traceEvents"]) lines += event.dump() + "\n";
    const report_checks::SchemaVerdict verdict = report_checks::validate_json_lines(lines, TRACE_SCHEMA_FILE);
    EXPECT_TRUE(verdict.all_valid) << verdict.report;

    std::map<std::string, std::string> outcomes;
    bool reported = false;
    for (const auto& [thread, slices] : slices_by_thread(trace["traceEvents"])) {
      for (std::size_t i = 0; i < slices.size(); ++i) {
        const Slice& slice = slices[i];
        if (slice.category == "report") reported = true;
        if (slice.category != "test") continue;
        EXPECT_EQ(outcomes.count(slice.name), 0u) << slice.name << " twice";
        outcomes[slice.name] = slice.outcome;
        // Its process, next on the same thread and inside it.
        const bool nested = i + 1 < slices.size() && slices[i + 1].category == "process" &&
                            slices[i + 1].name == traced.child && slices[i + 1].end <= slice.end;
        EXPECT_TRUE(nested) << slice.name << " has no " << traced.child << " inside it";
      }
    }
    EXPECT_EQ(outcomes, traced.outcomes);
    EXPECT_TRUE(reported) << "no report slice";
  }
}

// A trace that cannot be written is told on standard error; the run's outcome stays.
TEST(Trace, AFileThatCannotBeWrittenIsToldAndTheOutcomeStays) {
  const platform::TempDir dir = platform::TempDir::create(".trace-test");
  const fs::path file = dir.path() / "no such folder" / "trace.json";
  const test_support::ProgramRun run =
      test_support::run_program(SUITE_EXE, {}, EnvList{{"HARNESS_TRACE", file.string()}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("error: cannot write the trace that HARNESS_TRACE names, "), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
