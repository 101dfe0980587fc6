/*
 * Prints a compact console report in which passing and ignored tests share lines as single
 * characters and each failure gets its own line. run_start has to come before any result, because
 * it stores the total that progress notes show. test_count_ runs over the whole run, while
 * test_column_ counts only the characters on the current line and returns to zero with each
 * progress note.
 */
#include "harness/report/terse_writer.hpp"

#include <string>

#include "harness/report/console_common.hpp"
#include "harness/report/result_view.hpp"

namespace harness {

TerseWriter::TerseWriter(std::unique_ptr<ConsoleOutput> out, bool use_color, bool show_output)
    : out_(std::move(out)), use_color_(use_color), show_output_(show_output) {}


void TerseWriter::test_listed(const TestEntry& entry, std::string_view kind) {
  out_->write(listing_line(entry, kind));
}


void TerseWriter::run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  total_test_count_ = test_count;
  out_->write(run_header(test_count, shuffle_seed));
}


void TerseWriter::test_timeout(const TestEntry& entry) { out_->write(long_running_notice(entry)); }

void TerseWriter::test_result(const FinishedTest& finished, const RunTally&) {
  const ResultView result = view_result(finished);
  switch (result.ending) {
    case ResultView::Ending::passed:
      write_short_result(".", Color::green);
      break;
    case ResultView::Ending::ignored:
      write_short_result("i", Color::yellow);
      break;
    case ResultView::Ending::failed:
      write_failure_line(finished.entry, result.tries);
      break;
  }
}

void TerseWriter::write_short_result(std::string_view result, Color color) {
  write_colored(*out_, result, color, use_color_);
  ++test_count_;
  // The 87th character brings the column to 87, and 87 % 88 is 87, so a run of 200 passing tests
  // ends its first line with " 87/200".
  ++test_column_;
  // The column is reset at 87, so it never reaches 88: this is the 87-per-line rule.
  if (test_column_ % (RESULTS_PER_LINE + 1) == RESULTS_PER_LINE) write_progress();
}

void TerseWriter::write_failure_line(const TestEntry& entry, const std::string& tries) {
  // Ends a partly filled line before the failure is counted: after five dots in a run of 20 it
  // reads "..... 5/20", and the failing test becomes number 6. At column zero there is nothing to
  // end.
  if (test_column_ != 0) write_progress();
  ++test_count_;
  out_->write(std::string(entry.name) + " --- ");
  write_colored(*out_, "FAILED", Color::red, use_color_);
  out_->write(tries.empty() ? "\n" : " (" + tries + ")\n");
}

void TerseWriter::write_progress() {
  out_->write(" " + std::to_string(test_count_) + "/" + std::to_string(total_test_count_) + "\n");
  test_column_ = 0;
}

bool TerseWriter::run_finish(const RunTally& tally, const RunResults& results) {
  if (show_output_) write_section(*out_, "successes", results.successes);
  // Time-limit failures are counted in `failed` but listed nowhere in the terse report.
  if (tally.failed != 0) write_section(*out_, "failures", results.failures);
  write_flaky_section(*out_, results);
  const bool success = write_summary(*out_, tally, use_color_);
  // A lone ignored test would otherwise show just "i", so its reason is spelled out after the
  // summary.
  if (total_test_count_ == 1 && results.ignores.size() == 1 && results.ignores.front().first.has_ignore_message) {
    const TestEntry& entry = results.ignores.front().first;
    out_->write("test: " + std::string(entry.name) + ", ignore_message: " +
                std::string(entry.ignore_message) + "\n\n");
  }
  return success;
}

}  // namespace harness
