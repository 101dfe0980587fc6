#pragma once
// The pretty console report: one line per test.

#include <memory>
#include <optional>
#include <string>

#include "harness/report/output.hpp"
#include "harness/core/report_writer.hpp"
#include "harness/core/run_options.hpp"

namespace harness {

// How a pretty report looks.
struct PrettyOptions {
  bool use_color = false;
  // More than one test runs at a time, so a test's line is written whole when its result arrives.
  bool multi_threaded = false;
  // Present when execution times are shown.
  std::optional<TimeOptions> time_options = std::nullopt;
  // The report ends with the output of the passing tests (--show-output).
  bool show_output = false;
};

class PrettyWriter final : public ReportWriter {
 public:
  PrettyWriter(std::unique_ptr<ConsoleOutput> out, PrettyOptions options);
  void test_listed(const TestEntry& entry, std::string_view kind) override;
  void listing_finish(const ListingTally& tally) override;

  void run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  bool shows_test_start() const override { return !multi_threaded_; }
  void test_timeout(const TestEntry& entry) override;
  void test_result(const FinishedTest& finished, const RunTally& tally) override;
  bool run_finish(const RunTally& tally, const RunResults& results) override;

 private:
  // " <{seconds}>" for a test's execution time.
  static std::string time_annotation(Duration exec_time);
  // The annotation in red or yellow once the time reaches the test kind's thresholds.
  void write_colored_time_annotation(const TestEntry& entry, Duration exec_time);

  std::unique_ptr<ConsoleOutput> out_;
  bool use_color_;
  bool multi_threaded_;
  std::optional<TimeOptions> time_options_;
  bool show_output_;
};

}  // namespace harness
