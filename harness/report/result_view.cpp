#include "harness/report/result_view.hpp"

#include <string>

namespace harness {
namespace {

// What the reports say of a test's tries: "flaky: passed on try N" for a test that passed after
// failing, "failed on each of N tries" for one that failed every try; empty for a test that ran
// once.
std::string tries_phrase(const FinishedTest& finished) {
  if (finished.tries <= 1) return {};
  const std::string tries = std::to_string(finished.tries);
  if (finished.outcome.kind == TestOutcome::Kind::Ok) return "flaky: passed on try " + tries;
  return "failed on each of " + tries + " tries";
}

}  // namespace

ResultView view_result(const FinishedTest& finished) {
  using Kind = TestOutcome::Kind;
  ResultView view{finished, ResultView::Ending::failed, false, std::nullopt, tries_phrase(finished), false, false};
  switch (finished.outcome.kind) {
    case Kind::Ok:
      view.ending = ResultView::Ending::passed;
      view.flaky = finished.tries > 1;
      break;
    case Kind::Ignored:
      view.ending = ResultView::Ending::ignored;
      view.skipped = finished.skipped;
      if (finished.entry.has_ignore_message) view.message = finished.entry.ignore_message;
      break;
    case Kind::FailedWithMessage:
      view.message = finished.outcome.message;
      break;
    case Kind::TimeLimitExceeded:
      view.over_time_limit = true;
      break;
    case Kind::Failed:
      break;
  }
  return view;
}

}  // namespace harness
