/*
 * Runs two report writers side by side: the given one, and a JUnit writer that builds its document
 * in memory. Run events reach the given report first, and the JUnit writer receives those it
 * needs. When the run finishes, the collected text is delivered to the path in one go.
 */
#include "harness/report/junit_file.hpp"

#include <system_error>
#include <utility>

#include "harness/core/io_error.hpp"
#include "harness/report/junit_writer.hpp"
#include "harness/report/output.hpp"
#include "platform/error.hpp"
#include "platform/file.hpp"

namespace harness {
namespace {

class JunitFileCopy final : public ReportWriter {
 public:
  // document_ is bound before the pointer moves into junit_, which relies on document_ being
  // declared ahead of junit_. The reference stays good because moving the pointer leaves the
  // stream itself in place.
  JunitFileCopy(std::unique_ptr<ReportWriter> report, std::string path, std::unique_ptr<StringStream> document,
                bool show_output)
      : report_(std::move(report)),
        path_(std::move(path)),
        document_(*document),
        junit_(std::move(document), show_output) {}

  void run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
    report_->run_start(test_count, shuffle_seed);
    junit_.run_start(test_count, shuffle_seed);
  }
  // Not passed to junit_, which builds its document from results alone.
  void test_start(const TestEntry& entry) override { report_->test_start(entry); }
  bool shows_test_start() const override { return report_->shows_test_start(); }
  void test_timeout(const TestEntry& entry) override { report_->test_timeout(entry); }
  void test_result(const FinishedTest& finished, const RunTally& tally) override {
    report_->test_result(finished, tally);
    junit_.test_result(finished, tally);
  }
  bool run_finish(const RunTally& tally, const RunResults& results) override {
    // The given report finishes first, so a failure to write the file cannot cut it short.
    const bool passed = report_->run_finish(tally, results);
    (void)junit_.run_finish(tally, results);
    // The text is complete only after junit_.run_finish, which writes everything that follows the
    // XML declaration.
    if (const std::error_code error = platform::deliver_file(path_, document_.text())) {
      throw IoError(error, "cannot write the JUnit document to the file that XML_OUTPUT_FILE names, " +
                               platform::debug_quote(path_));
    }
    return passed;
  }

 private:
  std::unique_ptr<ReportWriter> report_;
  std::string path_;
  const StringStream& document_;  // owned by junit_
  JunitReportWriter junit_;
};

}  // namespace

std::unique_ptr<ReportWriter> with_junit_file(std::unique_ptr<ReportWriter> report, std::string path,
                                              bool show_output) {
  return std::make_unique<JunitFileCopy>(std::move(report), std::move(path), std::make_unique<StringStream>(),
                                         show_output);
}

}  // namespace harness
