/*
 * Fans the events of a run out to two writers, the report first and the observer second. Each call
 * is forwarded synchronously, so an exception from the report keeps that event from the observer,
 * and one from either reaches the caller. Listing events go to the report alone.
 */
#include "harness/report/observed_writer.hpp"

#include <utility>

namespace harness {
namespace {

class ObservedWriter final : public ReportWriter {
 public:
  ObservedWriter(std::unique_ptr<ReportWriter> report, ReportWriter& observer)
      : report_(std::move(report)), observer_(observer) {}

  void listing_start() override { report_->listing_start(); }
  void test_listed(const TestEntry& entry, std::string_view kind) override { report_->test_listed(entry, kind); }
  void listing_finish(const ListingTally& tally) override { report_->listing_finish(tally); }
  void run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
    report_->run_start(test_count, shuffle_seed);
    observer_.run_start(test_count, shuffle_seed);
  }
  void test_start(const TestEntry& entry) override {
    report_->test_start(entry);
    observer_.test_start(entry);
  }
  bool shows_test_start() const override { return report_->shows_test_start(); }
  void test_timeout(const TestEntry& entry) override {
    report_->test_timeout(entry);
    observer_.test_timeout(entry);
  }
  void test_result(const FinishedTest& finished, const RunTally& tally) override {
    report_->test_result(finished, tally);
    observer_.test_result(finished, tally);
  }
  bool run_finish(const RunTally& tally, const RunResults& results) override {
    // The result is kept until the observer has finished too; the observer's own result is
    // dropped, so it can't change whether the run passed. If the observer throws here, the caller
    // gets the exception instead of the result.
    const bool passed = report_->run_finish(tally, results);
    (void)observer_.run_finish(tally, results);
    return passed;
  }

 private:
  std::unique_ptr<ReportWriter> report_;
  // Not owned, unlike the report.
  ReportWriter& observer_;
};

}  // namespace

std::unique_ptr<ReportWriter> with_observer(std::unique_ptr<ReportWriter> report, ReportWriter& observer) {
  return std::make_unique<ObservedWriter>(std::move(report), observer);
}

}  // namespace harness
