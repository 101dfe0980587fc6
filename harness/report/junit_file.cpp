#include "harness/report/junit_file.hpp"

#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "harness/core/io_error.hpp"
#include "harness/report/junit_writer.hpp"
#include "harness/report/output.hpp"
#include "platform/error.hpp"
#include "platform/file.hpp"

namespace harness {
namespace {

// The document's way to its file. What comes before the run finishes (the declaration) is held:
// the file is made only once the document is written, so that a run that never finishes leaves
// nothing beside it. From then on each piece goes to the file as the writer builds it.
class DocumentFile final : public OutputStream {
 public:
  void write(std::string_view bytes) override {
    if (delivery_) {
      (void)delivery_->write(bytes);  // the first error is kept and returned by finish()
    } else {
      held_.append(bytes);
    }
  }
  void open(const std::string& path) {
    std::error_code error;
    delivery_.emplace(path, error);
    (void)delivery_->write(std::exchange(held_, {}));
  }
  std::error_code finish() { return delivery_ ? delivery_->finish() : std::error_code(); }

 private:
  std::string held_;
  std::optional<platform::FileDelivery> delivery_;
};

class JunitFileCopy final : public ReportWriter {
 public:
  JunitFileCopy(std::unique_ptr<ReportWriter> report, std::string path, std::unique_ptr<DocumentFile> document,
                bool show_output)
      : report_(std::move(report)),
        path_(std::move(path)),
        document_(*document),
        junit_(std::move(document), show_output) {}

  void run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
    report_->run_start(test_count, shuffle_seed);
    junit_.run_start(test_count, shuffle_seed);
  }
  void test_start(const TestEntry& entry) override { report_->test_start(entry); }
  bool shows_test_start() const override { return report_->shows_test_start(); }
  void test_timeout(const TestEntry& entry) override { report_->test_timeout(entry); }
  void test_result(const FinishedTest& finished, const RunTally& tally) override {
    report_->test_result(finished, tally);
    junit_.test_result(finished, tally);
  }
  bool run_finish(const RunTally& tally, const RunResults& results) override {
    const bool passed = report_->run_finish(tally, results);
    document_.open(path_);
    (void)junit_.run_finish(tally, results);
    if (const std::error_code error = document_.finish()) {
      throw IoError(error, "cannot write the JUnit document to the file that XML_OUTPUT_FILE names, " +
                               platform::debug_quote(path_));
    }
    return passed;
  }

 private:
  std::unique_ptr<ReportWriter> report_;
  std::string path_;
  DocumentFile& document_;  // owned by junit_
  JunitReportWriter junit_;
};

}  // namespace

std::unique_ptr<ReportWriter> with_junit_file(std::unique_ptr<ReportWriter> report, std::string path,
                                              bool show_output) {
  return std::make_unique<JunitFileCopy>(std::move(report), std::move(path), std::make_unique<DocumentFile>(),
                                         show_output);
}

}  // namespace harness
