#pragma once
// The JUnit report: the XML declaration when the run starts, the rest of the document, on one
// line, when it finishes, written as it is built.

#include <memory>
#include <string>
#include <vector>

#include "harness/report/output.hpp"
#include "harness/report/result_view.hpp"
#include "harness/core/report_writer.hpp"

namespace harness {

// One finished test as the JUnit writer keeps it until the end of the run.
struct CollectedResult {
  TestEntry entry;
  ResultView::Ending ending = ResultView::Ending::passed;
  bool over_time_limit = false;         // as ResultView
  std::optional<std::string> message;   // as ResultView
  Duration exec_time{0};                // zero when no time was measured
  CapturedOutput captured_output;       // raw bytes, may be empty
  bool skipped = false;                 // ignored by harness::skip while it ran
  std::string tries;                    // as ResultView: empty unless it ran more than once
  TestProperties properties = {};       // as the finished test: none unless it recorded some
};

// Collects every result (with its output, a long failure message in it shared rather than
// copied) and writes the document at run_finish, in pieces of about XmlBuilder::SPILL_BYTES as it
// goes: the document, however long the outputs in it, is never held whole. A test with properties
// (record_property) is written after the run's <testsuite>, in a <testsuite> of its own that holds
// its <properties> first, then its testcase: both Jenkins schemas allow <properties> on a suite
// only, first in it.
// The listing operations are never called (a junit listing uses the pretty writer); they write
// nothing. Every operation throws IoError when the output fails.
class JunitReportWriter final : public ReportWriter {
 public:
  // `show_output`: a passing test's output is in the document too (--show-output).
  explicit JunitReportWriter(std::unique_ptr<OutputStream> out, bool show_output = false);

  void run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  bool shows_test_start() const override { return false; }
  void test_result(const FinishedTest& finished, const RunTally& tally) override;
  // Writes the document and drops the collected results; returns true when no test failed.
  bool run_finish(const RunTally& tally, const RunResults& results) override;

 private:
  std::unique_ptr<OutputStream> out_;
  bool show_output_;
  std::vector<CollectedResult> results_;
};

}  // namespace harness
