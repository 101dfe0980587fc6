/*
 * Words the retry note: empty for 0 or 1 tries, "flaky: passed on try 3" for Ok after 3.
 */
#include "harness/core/outcome.hpp"

namespace harness {

std::string tries_phrase(const FinishedTest& finished) {
  if (finished.tries <= 1) return {};
  const std::string tries = std::to_string(finished.tries);
  if (finished.outcome.kind == TestOutcome::Kind::Ok) return "flaky: passed on try " + tries;
  return "failed on each of " + tries + " tries";
}

}  // namespace harness
