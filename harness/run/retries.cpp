#include "harness/run/retries.hpp"

#include <chrono>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "harness/run/isolation.hpp"

namespace harness {
namespace {

// Adds one try's output under the line that names the try, ending it with a line feed so that
// the next try's line starts a line of its own.
void append_try(std::string& outputs, unsigned tried, unsigned most, const CapturedOutput& output) {
  outputs += "try " + std::to_string(tried) + " of " + std::to_string(most) + ":\n";
  const std::size_t before = outputs.size();
  for (const std::string_view piece : output.pieces()) outputs += piece;
  if (outputs.size() != before && outputs.back() != '\n') outputs += '\n';
}

FinishedTest run_each_try(const TestEntry& entry, const RunOptions& options) {
  const unsigned retries = retries_for(entry, options);
  FinishedTest finished = run_in_its_mode(entry, options);
  if (retries == 0 || finished.outcome.kind == TestOutcome::Kind::Ignored) return finished;
  const unsigned most = retries + 1;
  unsigned tried = 1;
  std::string outputs;
  while (finished.outcome.is_failure() && tried < most) {
    if (!options.no_capture) append_try(outputs, tried, most, finished.captured_output);
    finished = run_in_its_mode(entry, options);
    ++tried;
  }
  if (tried > 1 && !options.no_capture) {
    append_try(outputs, tried, most, finished.captured_output);
    finished.captured_output = std::move(outputs);
  }
  finished.tries = tried;
  return finished;
}

}  // namespace

unsigned retries_for(const TestEntry& entry, const RunOptions& options) {
  return entry.retries != 0 ? entry.retries : options.runner.retries;
}

FinishedTest run_with_retries(const TestEntry& entry, const RunOptions& options) {
  try {
    return run_each_try(entry, options);
  } catch (const std::bad_alloc&) {
    // Thrown out of a worker it would end the run unreported, and the crash be laid on the test.
    // A test's own bad_alloc never comes here: it fails the test inside run_test.
  }
  // Under a limit on memory most of it goes to other threads' process starts, which give it back
  // within milliseconds: the note's few bytes are waited for, up to about two seconds.
  for (int refused = 0; refused < 2000; ++refused) {
    try {
      return FinishedTest{entry, TestOutcome::failed(), std::nullopt,
                          "note: the run ran out of memory around this test (std::bad_alloc)\n"};
    } catch (const std::bad_alloc&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return FinishedTest{entry, TestOutcome::failed(), std::nullopt, {}};
}

}  // namespace harness
