#pragma once
// The JSON report: one JSON object per line, written as each event happens.

#include <memory>

#include "harness/report/output.hpp"
#include "harness/core/report_writer.hpp"

namespace harness {

// Writes every event as one line, assembled whole and handed to the output in a single write.
// Keeps no state between events. Every operation throws IoError when the output fails.
class JsonReportWriter final : public ReportWriter {
 public:
  // `list_kinds` adds "kind" ("unit", "integration", "doc_example" or "unknown") to each
  // "discovered" line, after its other fields.
  explicit JsonReportWriter(std::unique_ptr<OutputStream> out, bool list_kinds = false);

  void listing_start() override;
  void test_listed(const TestEntry& entry, std::string_view kind) override;
  void listing_finish(const ListingTally& tally) override;

  void run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  void test_timeout(const TestEntry& entry) override;
  void test_result(const FinishedTest& finished, const RunTally& tally) override;
  bool run_finish(const RunTally& tally) override;

 private:
  std::unique_ptr<OutputStream> out_;
  bool list_kinds_;
};

}  // namespace harness
