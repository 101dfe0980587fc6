#pragma once
// A ReportWriter that records the run's events, for tests of the run loop.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/core/io_error.hpp"
#include "harness/core/report_writer.hpp"

namespace harness_test {

// One test_result call as the writer saw it.
struct RecordedResult {
  std::string name;
  harness::TestOutcome outcome;
  std::optional<harness::Duration> exec_time;
  std::string captured_output;
  std::uint64_t counted_before = 0;  // passed + failed + ignored of the tally at the call
};

inline const char* kind_name(harness::TestOutcome::Kind kind) {
  switch (kind) {
    case harness::TestOutcome::Kind::Ok: return "Ok";
    case harness::TestOutcome::Kind::Failed: return "Failed";
    case harness::TestOutcome::Kind::FailedWithMessage: return "FailedWithMessage";
    case harness::TestOutcome::Kind::Ignored: return "Ignored";
    case harness::TestOutcome::Kind::TimeLimitExceeded: return "TimeLimitExceeded";
  }
  return "?";
}

// Events as text: "run_start N", "start NAME", "timeout NAME", "result NAME KIND", "finish".
class RecordingWriter final : public harness::ReportWriter {
 public:
  std::vector<std::string> events;
  std::vector<RecordedResult> results;
  std::optional<harness::RunTally> finished_tally;
  std::optional<harness::RunResults> finished_results;
  // Called after each event is recorded, on the coordinating thread.
  std::function<void(const std::string& event)> on_event;
  // When set, the test_result call with this index (0-based) fails with this error.
  std::optional<std::size_t> fail_result_at;
  std::error_code failure{28, std::system_category()};
  // When set, the writer says that its test_start shows nothing (as the multi-threaded pretty
  // report does), so that the run announces tests ahead; the starts are still recorded.
  bool hides_starts = false;

  void listing_start() override { record("listing_start"); }
  void test_listed(const harness::TestEntry& entry, std::string_view) override {
    record("listed " + std::string(entry.name));
  }
  void listing_finish(const harness::ListingTally&) override { record("listing_finish"); }
  void run_start(std::uint64_t count, std::optional<std::uint64_t>) override {
    record("run_start " + std::to_string(count));
  }
  void test_start(const harness::TestEntry& entry) override {
    record("start " + std::string(entry.name));
  }
  bool shows_test_start() const override { return !hides_starts; }
  void test_timeout(const harness::TestEntry& entry) override {
    record("timeout " + std::string(entry.name));
  }
  void test_result(const harness::FinishedTest& finished, const harness::RunTally& tally) override {
    const harness::TestEntry& entry = finished.entry;
    const harness::TestOutcome& outcome = finished.outcome;
    const std::optional<harness::Duration>& exec_time = finished.exec_time;
    const std::string captured = finished.captured_output.str();
    if (fail_result_at && *fail_result_at == results.size()) throw harness::IoError(failure);
    results.push_back(RecordedResult{std::string(entry.name), outcome, exec_time,
                                     captured,
                                     tally.passed + tally.failed + tally.ignored});
    record("result " + std::string(entry.name) + " " + kind_name(outcome.kind));
  }
  bool run_finish(const harness::RunTally& tally, const harness::RunResults& kept) override {
    finished_tally = tally;
    finished_results = kept;
    record("finish");
    return tally.failed == 0;
  }

  const RecordedResult* result(std::string_view name) const {
    for (const auto& r : results) {
      if (r.name == name) return &r;
    }
    return nullptr;
  }

 private:
  void record(std::string event) {
    events.push_back(event);
    if (on_event) on_event(event);
  }
};

}  // namespace harness_test
