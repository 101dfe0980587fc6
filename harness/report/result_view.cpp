#include "harness/report/result_view.hpp"

namespace harness {

ResultView view_result(const FinishedTest& finished) {
  using Kind = TestOutcome::Kind;
  ResultView view{finished, ResultView::Ending::failed, false, std::nullopt, tries_phrase(finished), false};
  switch (finished.outcome.kind) {
    case Kind::Ok:
      view.ending = ResultView::Ending::passed;
      view.flaky = finished.tries > 1;
      break;
    case Kind::Ignored:
      view.ending = ResultView::Ending::ignored;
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
