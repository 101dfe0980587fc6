// A failing test whose message is long enough for its captured output to share it with the
// failure instead of copying it: the output holds the message where the failure held it, with the
// bytes of the failure report around it, and every writer shows that output byte for byte as it
// shows the same bytes held in one string.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/check.hpp"
#include "harness/context.hpp"
#include "harness/report/json_writer.hpp"
#include "harness/report/junit_writer.hpp"
#include "harness/report/pretty_writer.hpp"
#include "harness/report/terse_writer.hpp"
#include "harness/run/execution.hpp"
#include "recording_console.hpp"
#include "tests/support/synthetic.hpp"

namespace {

// Starts and ends inside a character, and holds what the writers decode, escape or wrap.
std::string long_message(std::string_view last_line) {
  std::string message = "\x82\xAC starts inside a character\n";
  for (int line = 0; message.size() < 200 * 1024; ++line) {
    message += "line " + std::to_string(line) + ": \"quoted\" back\\slash \t\x01\x7f ]]> \xC3\xA9 \xFF";
    message += '\0';
    message += '\n';
  }
  message += last_line;
  message += " ends inside a character \xF0\x9F";
  return message;
}

const char* failed_message = nullptr;  // where fails_after_output's message is held

void fails_after_output() {
  std::cout << "earlier output ends inside a character \xE2\x82";
  const harness::context row("row", 3);
  std::string message = long_message("first");
  failed_message = message.data();
  harness::fail(std::move(message));
}

// The second long message of one capture is copied into it, after the first.
void fails_twice() {
  try {
    harness::fail(long_message("first"));
  } catch (const harness::TestFailure&) {
  }
  std::cout << "between the failures";
  harness::fail(long_message("second"));
}

// Keeps each finished test, and the last tally and results, as the run hands them on.
class KeepingWriter final : public harness::ReportWriter {
 public:
  void test_result(const harness::FinishedTest& finished, const harness::RunTally&) override {
    results.push_back(finished);
  }
  bool run_finish(const harness::RunTally& finished_tally, const harness::RunResults& finished_results) override {
    tally = finished_tally;
    kept = finished_results;
    return finished_tally.failed == 0;
  }
  std::vector<harness::FinishedTest> results;
  harness::RunTally tally;
  harness::RunResults kept;
};

class LongFailureOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const harness::TestEntry table[] = {
        harness_test::make_entry("fails_after_output", harness::test_body<&fails_after_output>),
        harness_test::make_entry("fails_twice", harness::test_body<&fails_twice>),
    };
    run_ = new KeepingWriter;
    EXPECT_FALSE(harness::run_tests(harness::RunOptions{}, table, *run_, 1));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  static const harness::FinishedTest& result(std::string_view name) {
    for (const harness::FinishedTest& finished : run_->results) {
      if (finished.entry.name == name) return finished;
    }
    throw std::runtime_error("no result for " + std::string(name));
  }
  static KeepingWriter* run_;
};

KeepingWriter* LongFailureOutput::run_ = nullptr;

const std::string NOTE = "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";

// The head of a failure report of `test` in this file, as a pattern.
std::string head_pattern(std::string_view test) {
  return "\nthread '" + std::string(test) +
         "' \\([0-9]+\\) panicked at tests/harness/report/long_failure_output_test\\.cpp:[0-9]+:[0-9]+:\n";
}

TEST_F(LongFailureOutput, HoldsTheMessageWhereTheFailureHeldItWithTheReportAround) {
  const harness::CapturedOutput& captured = result("fails_after_output").captured_output;
  EXPECT_EQ(static_cast<const void*>(captured.pieces()[1].data()), static_cast<const void*>(failed_message))
      << "the message was copied";

  const std::string output = captured.str();
  const std::string message = long_message("first");
  const std::size_t at = output.find(message);
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(std::regex_match(output.substr(0, at),
                               std::regex("earlier output ends inside a character \xE2\x82" +
                                          head_pattern("fails_after_output"))))
      << output.substr(0, at);
  // The backtrace note follows only the first report of the process.
  const std::string after = output.substr(at + message.size());
  EXPECT_TRUE(after == "\nwith row = 3\n" || after == "\nwith row = 3\n" + NOTE) << after;
}

TEST_F(LongFailureOutput, ASecondLongMessageFollowsTheFirstInOrder) {
  const std::string output = result("fails_twice").captured_output.str();
  const std::string first = long_message("first");
  const std::string second = long_message("second");
  const std::size_t first_at = output.find(first);
  const std::size_t second_at = output.find(second);
  ASSERT_NE(first_at, std::string::npos);
  ASSERT_NE(second_at, std::string::npos);
  const std::string between = output.substr(first_at + first.size(), second_at - first_at - first.size());
  EXPECT_TRUE(
      std::regex_match(between, std::regex("\n(" + NOTE + ")?between the failures" + head_pattern("fails_twice"))))
      << between;
  EXPECT_EQ(output.substr(second_at + second.size()), "\n");
}

using MakeWriter = std::function<std::unique_ptr<harness::ReportWriter>(std::shared_ptr<std::string>)>;

// What `make` writes for a run of the tests `results` with their `tally` and the results `kept`.
std::string written(const MakeWriter& make, const std::vector<harness::FinishedTest>& results,
                    const harness::RunTally& tally, const harness::RunResults& kept) {
  auto text = std::make_shared<std::string>();
  const std::unique_ptr<harness::ReportWriter> writer = make(text);
  writer->run_start(results.size(), std::nullopt);
  for (const harness::FinishedTest& finished : results) {
    writer->test_start(finished.entry);
    writer->test_result(finished, tally);
  }
  (void)writer->run_finish(tally, kept);
  return *text;
}

harness::CapturedOutput in_one_string(const harness::CapturedOutput& output) { return output.str(); }

TEST_F(LongFailureOutput, EveryWriterShowsTheOutputAsItShowsItInOneString) {
  std::vector<harness::FinishedTest> joined = run_->results;
  for (harness::FinishedTest& finished : joined) finished.captured_output = in_one_string(finished.captured_output);
  harness::RunResults joined_kept = run_->kept;
  for (auto& [entry, output] : joined_kept.failures) output = in_one_string(output);
  ASSERT_EQ(joined_kept.failures.size(), 2u);

  using console_test::RecordingConsole;
  using console_test::SinkStream;
  const struct {
    const char* format;
    MakeWriter make;
  } writers[] = {
      {"json",
       [](auto text) { return std::make_unique<harness::JsonReportWriter>(std::make_unique<SinkStream>(text)); }},
      {"junit",
       [](auto text) { return std::make_unique<harness::JunitReportWriter>(std::make_unique<SinkStream>(text)); }},
      {"pretty",
       [](auto text) {
         return std::make_unique<harness::PrettyWriter>(std::make_unique<RecordingConsole>(text),
                                                        harness::PrettyOptions{});
       }},
      {"terse",
       [](auto text) {
         return std::make_unique<harness::TerseWriter>(std::make_unique<RecordingConsole>(text), false);
       }},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.format);
    const std::string shared = written(writer.make, run_->results, run_->tally, run_->kept);
    // The message's last line, decoded, reaches every report.
    EXPECT_NE(shared.find("second ends inside a character \xEF\xBF\xBD"), std::string::npos);
    EXPECT_TRUE(shared == written(writer.make, joined, run_->tally, joined_kept));
  }
}

}  // namespace
