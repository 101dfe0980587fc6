// A test's process that leaves a hostile length for its outcome record, end to end in the hostile
// record fixture: the run reads no more than its memory holds, and fails that test alone, at once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "tests/support/program_run.hpp"

namespace {

using Clock = std::chrono::steady_clock;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The section of the report that shows `test`'s output.
std::string section_of(const std::string& out, const std::string& test) {
  const std::string head = "---- " + test + " stdout ----\n";
  const std::size_t at = out.find(head);
  if (at == std::string::npos) return {};
  const std::size_t end = out.find("\n---- ", at + head.size());
  return out.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
}

// A length past the memory, of gigabytes or of the largest number, and one that takes in the whole
// memory, each fail their test at once, as a record that is not valid; the next test runs. The run
// has a deadline of its own so that a parent that went on reading fails this test instead of
// hanging it.
TEST(HostileRecord, FailsItsTestAtOnceAndTheRunGoesOn) {
  platform::Command command(HOSTILE_RECORD_FIXTURE_EXE);
  for (const char* arg : {"--color", "never", "--test-threads", "1", "--show-output"}) command.arg(arg);
  const auto started = Clock::now();
  const platform::ProcessResult result = command.env("BACKTRACE", "0").deadline(std::chrono::seconds(60)).run();
  const test_support::ProgramRun r = test_support::program_run(result);
  EXPECT_FALSE(result.timed_out);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  const std::vector<std::string> rows = {"past_the_memory", "four_gib", "largest_number", "the_whole_memory"};
  for (const std::string& row : rows) {
    const std::string test = "replaces_its_record::" + row;
    SCOPED_TRACE(test);
    EXPECT_TRUE(contains(r.out, "test " + test + " ... FAILED\n")) << r.out;
    EXPECT_TRUE(contains(section_of(r.out, test), "length replaced: " + row +
                                                      "\nnote: the test's process ended without reporting a valid "
                                                      "outcome\n"))
        << r.out;
  }
  EXPECT_TRUE(contains(r.out, "test runs_after_them ... ok\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "test result: FAILED. 1 passed; " + std::to_string(rows.size()) + " failed;")) << r.out;
}

}  // namespace
