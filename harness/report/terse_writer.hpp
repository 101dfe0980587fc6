#pragma once
// The terse console report: one character per passing or ignored test, one line per failure.

#include <cstdint>
#include <memory>

#include "harness/report/output.hpp"
#include "harness/core/report_writer.hpp"

namespace harness {

class TerseWriter final : public ReportWriter {
 public:
  // Results per line before the progress note " {count}/{total}".
  static constexpr std::uint64_t RESULTS_PER_LINE = 87;

  // `show_output`: the report ends with the output of the passing tests (--show-output).
  TerseWriter(std::unique_ptr<ConsoleOutput> out, bool use_color, bool show_output = false);
  void test_listed(const TestEntry& entry, std::string_view kind) override;

  void run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  bool shows_test_start() const override { return false; }
  void test_timeout(const TestEntry& entry) override;
  void test_result(const FinishedTest& finished, const RunTally& tally) override;
  bool run_finish(const RunTally& tally, const RunResults& results) override;

 private:
  void write_short_result(std::string_view result, Color color);
  void write_failure_line(const TestEntry& entry, const std::string& tries);
  void write_progress();

  std::unique_ptr<ConsoleOutput> out_;
  bool use_color_;
  bool show_output_;
  std::uint64_t test_count_ = 0;
  std::uint64_t test_column_ = 0;
  std::uint64_t total_test_count_ = 0;
};

}  // namespace harness
