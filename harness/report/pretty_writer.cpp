/*
 * Prints a console report with one line per test, then sections and a summary. The name and the
 * result of a test may be written by different calls: with one test at a time test_start prints
 * the name and test_result completes the line, otherwise test_result writes both. Both therefore
 * have to consult multi_threaded_ in opposite senses.
 */
#include "harness/report/pretty_writer.hpp"

#include "harness/report/console_common.hpp"
#include "harness/report/result_view.hpp"

namespace harness {

PrettyWriter::PrettyWriter(std::unique_ptr<ConsoleOutput> out, PrettyOptions options)
    : out_(std::move(out)),
      use_color_(options.use_color),
      multi_threaded_(options.multi_threaded),
      time_options_(std::move(options.time_options)),
      show_output_(options.show_output) {}


void PrettyWriter::test_listed(const TestEntry& entry, std::string_view kind) {
  out_->write(listing_line(entry, kind));
}

void PrettyWriter::listing_finish(const ListingTally& tally) {
  std::string text;
  // The blank line separates the count from the listed tests, so an empty listing starts directly
  // with "0 tests, 0 benchmarks".
  if (tally.tests != 0) text += '\n';
  text += std::to_string(tally.tests) + (tally.tests == 1 ? " test" : " tests") + ", 0 benchmarks\n";
  out_->write(text);
}

void PrettyWriter::run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  out_->write(run_header(test_count, shuffle_seed));
}

void PrettyWriter::test_start(const TestEntry& entry) {
  if (!multi_threaded_) out_->write(name_piece(entry));
}

void PrettyWriter::test_timeout(const TestEntry& entry) { out_->write(long_running_notice(entry)); }

void PrettyWriter::test_result(const FinishedTest& finished, const RunTally&) {
  const ResultView result = view_result(finished);
  std::string word;
  // Red is the colour of the failed case, which sets only the word; the other two cases replace
  // it.
  Color color = Color::red;
  switch (result.ending) {
    case ResultView::Ending::passed:
      word = "ok";
      color = Color::green;
      break;
    case ResultView::Ending::failed:
      word = result.over_time_limit ? "FAILED (time limit exceeded)" : "FAILED";
      break;
    case ResultView::Ending::ignored:
      word = "ignored";
      if (result.message) {
        word += ", ";
        word += *result.message;
      }
      color = Color::yellow;
      break;
  }
  // Gives, for example, "ok (flaky: passed on try 2)" or "FAILED (failed on each of 3 tries)"; a
  // test that ran once gets no suffix.
  if (!result.tries.empty()) word += " (" + result.tries + ")";
  // Both the option and a measured time are needed. The coloured path dereferences time_options_
  // without checking again, so it must run only when this holds.
  const bool annotate = time_options_ && finished.exec_time;
  if (!use_color_) {
    // Without colour the rest of the line is one piece of text: one write instead of three.
    std::string line = multi_threaded_ ? name_piece(finished.entry) : std::string();
    line += word;
    if (annotate) line += time_annotation(*finished.exec_time);
    line += '\n';
    out_->write(line);
    return;
  }
  if (multi_threaded_) out_->write(name_piece(finished.entry));
  write_colored(*out_, word, color, true);
  if (annotate) write_colored_time_annotation(finished.entry, *finished.exec_time);
  out_->write("\n");
}

std::string PrettyWriter::time_annotation(Duration exec_time) {
  return " <" + format_seconds(exec_time, 3) + ">";
}

void PrettyWriter::write_colored_time_annotation(const TestEntry& entry, Duration exec_time) {
  const std::string text = time_annotation(exec_time);
  const TimeThresholds limits = time_options_->thresholds_for(entry.kind);
  // The critical limit is tested first because a time that reaches it would normally reach the
  // warning limit too, and would then show yellow instead of red.
  if (limits.reaches_critical(exec_time)) {
    write_colored(*out_, text, Color::red, true);
  } else if (limits.reaches_warn(exec_time)) {
    write_colored(*out_, text, Color::yellow, true);
  } else {
    out_->write(text);
  }
}

bool PrettyWriter::run_finish(const RunTally& tally, const RunResults& results) {
  if (show_output_) write_section(*out_, "successes", results.successes);
  if (tally.failed != 0) {
    // A run can fail through time limits alone, so each list is checked and no empty section is
    // printed.
    if (!results.failures.empty()) write_section(*out_, "failures", results.failures);
    if (!results.time_failures.empty()) {
      write_section(*out_, "failures (time limit exceeded)", results.time_failures);
    }
  }
  write_flaky_section(*out_, results);
  return write_summary(*out_, tally, use_color_);
}

}  // namespace harness
