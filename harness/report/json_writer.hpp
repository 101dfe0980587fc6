#pragma once
// The JSON report: one JSON object per line, written as each event happens.

#include <memory>

#include "harness/report/output.hpp"
#include "harness/core/report_writer.hpp"

namespace harness {

// What a JSON report shows beyond the events themselves.
struct JsonReportOptions {
  // Adds "kind" ("unit", "integration", "doc_example" or "unknown") to each "discovered" line,
  // after its other fields, then, only where the test has them, "exclusive", "serial",
  // "timeout_ms" and "retries". ("labels", before them, is there for a test with labels either
  // way.)
  bool list_kinds = false;
  // Shows a passing test's output ("stdout"), as --show-output asks; a failing test's is always
  // shown.
  bool show_output = false;
};

// Writes every event as one line, assembled whole and handed to the output in a single write.
// Keeps no state between events. Every operation throws IoError when the output fails.
class JsonReportWriter final : public ReportWriter {
 public:
  explicit JsonReportWriter(std::unique_ptr<OutputStream> out, JsonReportOptions options = {});

  void listing_start() override;
  void test_listed(const TestEntry& entry, std::string_view kind) override;
  void listing_finish(const ListingTally& tally) override;

  void run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  void test_timeout(const TestEntry& entry) override;
  void test_result(const FinishedTest& finished, const RunTally& tally) override;
  bool run_finish(const RunTally& tally, const RunResults& results) override;

 private:
  std::unique_ptr<OutputStream> out_;
  JsonReportOptions options_;
};

}  // namespace harness
