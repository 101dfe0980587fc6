/*
 * Runs the selected tests and feeds each result to a report writer and a running tally.
 * run_console picks the concurrency and the writer, and run_tests selects and possibly shuffles
 * the tests, then hands them to a serial or a concurrent loop. Both loops start tests through a
 * worker pool, take finished results from the queue in the shared RunContext, join the job, and
 * only then report. Reporting stays on the coordinating thread, so the tally needs no lock here.
 */
#include "harness/execution.hpp"

#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "harness/capture.hpp"
#include "harness/check.hpp"
#include "harness/log_file.hpp"
#include "harness/selection.hpp"
#include "harness/termination.hpp"
#include "harness/worker_pool.hpp"
#include "harness/writer_factory.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// The writer receives the tally as it stood before this test: the counters and lists below change
// only after test_result returns. The captured output is moved into a list last, since the writer
// still reads it.
void report_result(FinishedTest&& finished, RunTally& tally, ReportWriter& writer) {
  if (tally.log_file != nullptr) {
    tally.log_file->write(log_line(finished.entry, finished.outcome, finished.exec_time));
  }
  writer.test_result(finished.entry, finished.outcome, finished.exec_time,
                     finished.captured_output, tally);
  switch (finished.outcome.kind) {
    case TestOutcome::Kind::Ok:
      ++tally.passed;
      // Only the report of --show-output reads the passing tests; without it, keeping them would
      // make the run's memory grow with every test for nothing.
      if (tally.show_output) {
        tally.successes.emplace_back(finished.entry, std::move(finished.captured_output));
      }
      break;
    case TestOutcome::Kind::Ignored:
      ++tally.ignored;
      tally.ignores.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
    case TestOutcome::Kind::Failed:
      ++tally.failed;
      tally.failures.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
    case TestOutcome::Kind::FailedWithMessage:
      ++tally.failed;
      // Extended in place: a copy would hold a long output twice.
      finished.captured_output.append("note: ").append(finished.outcome.message);
      tally.failures.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
    case TestOutcome::Kind::TimeLimitExceeded:
      ++tally.failed;
      // Counts as a failure like the others but goes to its own list, so `failed` can exceed the
      // size of `failures`.
      tally.time_failures.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
  }
}

// Where a started test runs: on a worker of the pool, or on the coordinating thread when no
// worker could be created for now (its result is then already in the queue).
using Runner = std::optional<std::size_t>;

// Without a worker the test runs here and blocks the caller until it ends. The thread takes the
// test's name meanwhile and gets its own back afterwards. The result goes through the queue, so
// callers pop it the same way in both cases.
Runner start_test(std::size_t id, const TestEntry& entry, WorkerPool& pool, RunContext& context) {
  Runner worker = pool.start(id, entry);
  if (!worker) {
    const std::string coordinator_name = current_thread_name();
    set_current_thread_name(std::string(entry.name));
    context.queue.push(id, run_test(entry, context.options));
    set_current_thread_name(coordinator_name);
  }
  return worker;
}

// Waits for the test's job to end; a job that failed after reporting success turns the outcome
// into a failure.
void join_test(WorkerPool& pool, const Runner& worker, FinishedTest& finished) {
  // The order of the conditions matters: a worker is joined whatever the outcome, while only an Ok
  // outcome is replaced, so an earlier failure keeps its own message.
  if (worker && pool.join(*worker) && finished.outcome.kind == TestOutcome::Kind::Ok) {
    finished.outcome = TestOutcome::failed_with_message("panicked after reporting success");
  }
}

bool not_run(const TestEntry& entry, const RunOptions& options) {
  return !options.run_tests || entry.ignore;
}

bool stops_run(const TestOutcome& outcome, const RunOptions& options) {
  return options.fail_fast && outcome.is_failure();
}

void run_serially(const std::vector<TestEntry>& tests, const std::shared_ptr<RunContext>& context,
                  RunTally& tally, ReportWriter& writer) {
  WorkerPool pool(context, 1);
  for (std::size_t id = 0; id < tests.size(); ++id) {
    const TestEntry& entry = tests[id];
    writer.test_start(entry);
    FinishedTest finished;
    if (not_run(entry, context->options)) {
      finished = run_test(entry, context->options);
    } else {
      const Runner worker = start_test(id, entry, pool, *context);
      // At most one test is outstanding, so the popped result must be this one and its id is not
      // compared. With no deadline given, the pop is expected to yield a result.
      finished = std::move(context->queue.pop(std::nullopt)->second);
      join_test(pool, worker, finished);
    }
    const bool stop = stops_run(finished.outcome, context->options);
    report_result(std::move(finished), tally, writer);
    if (stop) return;
  }
}

// Keeps up to `concurrency` tests in flight and reports them as they finish. With a concurrency of
// 2 and three tests, 0 and 1 start, and 2 starts once either has been reported. Concurrency must
// be at least 1, or nothing would start and the wait for a result would not end; run_tests sends 0
// and 1 to run_serially.
void run_concurrently(const std::vector<TestEntry>& tests,
                      const std::shared_ptr<RunContext>& context, std::uint64_t concurrency,
                      const ExecutionSettings& settings, RunTally& tally, ReportWriter& writer) {
  // Workers still in a test when this returns early (fail-fast stop, I/O error) are left running.
  WorkerPool pool(context, concurrency);
  std::map<std::size_t, Runner> running;
  std::deque<std::pair<std::size_t, Clock::time_point>> deadlines;
  std::size_t next = 0;

  while (next < tests.size() || !running.empty()) {
    while (running.size() < concurrency && next < tests.size()) {
      const std::size_t id = next++;
      const TestEntry& entry = tests[id];
      // Every test gets the same allowance on a steady clock, so `deadlines` is in ascending order
      // and its front is the next to expire.
      const auto deadline = Clock::now() + settings.warn_after;
      writer.test_start(entry);
      if (not_run(entry, context->options)) {
        // Not run: the result is there at once and needs no thread.
        context->queue.push(id, run_test(entry, context->options));
        // The empty Runner tells join_test that there is no worker to join.
        running.emplace(id, Runner{});
      } else {
        running.emplace(id, start_test(id, entry, pool, *context));
      }
      deadlines.emplace_back(id, deadline);
    }

    std::optional<std::pair<std::size_t, FinishedTest>> result;
    // A pop that ends at the deadline brings no result; the loop then issues the warnings due and
    // waits again.
    while (!result) {
      std::optional<Clock::time_point> until;
      if (!deadlines.empty()) until = deadlines.front().second;
      result = context->queue.pop(until);
      const auto now = Clock::now();
      // Finished tests leave their deadlines behind, and the lookup in `running` skips them. Each
      // deadline is removed when it expires, so a test is warned about once at most.
      while (!deadlines.empty() && deadlines.front().second <= now) {
        const std::size_t id = deadlines.front().first;
        deadlines.pop_front();
        // A test whose result has just arrived is still running at this point.
        if (running.count(id) != 0) writer.test_timeout(tests[id]);
      }
    }

    // Results arrive in any order, so the runner is found by id. Extracting it also frees the slot
    // that the next round fills.
    auto node = running.extract(result->first);
    FinishedTest finished = std::move(result->second);
    join_test(pool, node.mapped(), finished);
    const bool stop = stops_run(finished.outcome, context->options);
    report_result(std::move(finished), tally, writer);
    if (stop) return;  // tests still running are neither waited for nor reported
  }
}

}  // namespace

FinishedTest run_test(const TestEntry& entry, const RunOptions& options) {
  if (not_run(entry, options)) {
    return FinishedTest{entry, TestOutcome::ignored(), std::nullopt, {}};
  }
  // Capture starts before the clock and finishes after it, so its cost is not in the test's time.
  std::optional<CaptureScope> capture;
  if (!options.no_capture) capture.emplace();
  std::optional<Clock::time_point> started;
  if (options.time_options) started = Clock::now();
  const BodyEnd end = invoke_body(entry);
  std::optional<Duration> exec_time;
  if (started) exec_time = std::chrono::duration_cast<Duration>(Clock::now() - *started);
  std::string output = capture ? capture->finish() : std::string();
  return FinishedTest{entry, settle_outcome(entry, end, exec_time, options.time_options),
                      exec_time, std::move(output)};
}

bool run_tests(const RunOptions& options, std::span<const TestEntry> table, ReportWriter& writer,
               std::uint64_t concurrency, const ExecutionSettings& settings) {
  install_capture_streams();
  install_terminate_handler();
  std::optional<LogFile> log_file;
  if (options.logfile) log_file.emplace(LogFile::create(*options.logfile));

  RunTally tally;
  tally.log_file = log_file ? &*log_file : nullptr;
  tally.show_output = options.show_output;
  const auto started = Clock::now();

  std::vector<TestEntry> tests = select_tests(options, table);
  // With 10 entries in the table and 7 selected, 3 are filtered out and the total is 7.
  tally.filtered_out = table.size() - tests.size();
  tally.total = tests.size();
  const std::optional<std::uint64_t> seed = choose_seed(options);
  writer.run_start(tally.total, seed);
  // Must come before the loops start, because a test's id is its position in this vector.
  if (seed) shuffle_selection(*seed, tests);

  // Shared ownership, with a copy of the options, lets the context outlive this call when a
  // fail-fast stop leaves workers in their tests.
  auto context = std::make_shared<RunContext>();
  context->options = options;
  context->after_handover = settings.after_handover;
  if (concurrency <= 1) {
    run_serially(tests, context, tally, writer);
  } else {
    run_concurrently(tests, context, concurrency, settings, tally, writer);
  }

  tally.exec_time = std::chrono::duration_cast<Duration>(Clock::now() - started);
  return writer.run_finish(tally);
}

bool run_console(const RunOptions& options, std::span<const TestEntry> table) {
  const std::uint64_t concurrency = options.test_threads ? *options.test_threads : thread_count();
  auto writer = make_run_writer(options, concurrency);
  return run_tests(options, table, *writer, concurrency);
}

bool detached_tests_running() { return WorkerPool::jobs_running(); }

}  // namespace harness
