#include "harness/run/execution.hpp"

#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "harness/core/capture.hpp"
#include "harness/run/run_stop.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/report/log_file.hpp"
#include "harness/run/run_test.hpp"
#include "harness/cli/selection.hpp"
#include "harness/run/termination.hpp"
#include "harness/run/worker_pool.hpp"
#include "harness/report/writer_factory.hpp"
#include "platform/cleanup.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

void report_result(FinishedTest&& finished, RunTally& tally, ReportWriter& writer) {
  if (tally.log_file != nullptr) {
    tally.log_file->write(log_line(finished.entry, finished.outcome, finished.exec_time));
  }
  writer.test_result(finished, tally);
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
      tally.time_failures.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
  }
}

// Where a started test runs: on a worker of the pool, or on the coordinating thread when no
// worker could be created for now (its result is then already in the queue).
using Runner = std::optional<std::size_t>;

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
  if (worker && pool.join(*worker) && finished.outcome.kind == TestOutcome::Kind::Ok) {
    finished.outcome = TestOutcome::failed_with_message("panicked after reporting success");
  }
}

bool stops_run(const TestOutcome& outcome, const RunOptions& options) {
  return options.fail_fast && outcome.is_failure();
}

// The run loop's state: the tests started and not yet reported, by id (ids follow the start
// order), with the worker each runs on.
class RunLoop {
 public:
  RunLoop(const std::vector<TestEntry>& tests, std::shared_ptr<RunContext> context,
          std::uint64_t concurrency, const ExecutionSettings& settings, RunTally& tally,
          ReportWriter& writer, Clock::time_point started)
      : tests_(tests),
        context_(std::move(context)),
        concurrency_(concurrency),
        settings_(settings),
        tally_(tally),
        writer_(writer),
        pool_(context_, concurrency),
        started_(started) {}

  // Ends, as far as it can, what a stop left running: no test is reported after a fail-fast
  // stop or an I/O error, but every CLI they started is ended and they get a moment to remove
  // their sandbox homes.
  ~RunLoop() {
    if (!running_.empty()) end_running_tests();
  }
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Runs every test, up to `concurrency` at once. Returns early after a fail-fast stop; throws
  // RunInterrupted, after reporting the tests still running as failed, when a stop request came.
  void run() {
    // Long-running notices only when more than one test runs at a time.
    const bool notices = concurrency_ > 1;
    while (next_ < tests_.size() || !running_.empty()) {
      while (running_.size() < concurrency_ && next_ < tests_.size() && !context_->stop_requested()) {
        start_next(notices);
      }
      if (context_->stop_requested()) report_stop(std::nullopt);
      std::optional<std::pair<std::size_t, FinishedTest>> result;
      while (!result) {
        std::optional<Clock::time_point> until;
        if (!deadlines_.empty()) until = deadlines_.front().second;
        result = context_->queue.pop(until);
        if (context_->stop_requested()) report_stop(std::move(result));
        const auto now = Clock::now();
        while (!deadlines_.empty() && deadlines_.front().second <= now) {
          const std::size_t id = deadlines_.front().first;
          deadlines_.pop_front();
          // A test whose result has just arrived is still running at this point.
          if (running_.count(id) != 0) writer_.test_timeout(tests_[id]);
        }
      }
      auto node = running_.extract(result->first);
      FinishedTest finished = std::move(result->second);
      join_test(pool_, node.mapped(), finished);
      const bool stop = stops_run(finished.outcome, context_->options);
      report_result(std::move(finished), tally_, writer_);
      if (stop) return;  // tests still running are not reported
    }
  }

 private:
  void start_next(bool notices) {
    const std::size_t id = next_++;
    const TestEntry& entry = tests_[id];
    const auto deadline = Clock::now() + settings_.warn_after;
    writer_.test_start(entry);
    if (not_run(entry, context_->options)) {
      // Not run: the result is there at once and needs no thread.
      context_->queue.push(id, run_test(entry, context_->options));
      running_.emplace(id, Runner{});
    } else {
      running_.emplace(id, start_test(id, entry, pool_, *context_));
    }
    if (notices) deadlines_.emplace_back(id, deadline);
  }

  // Ends every CLI the running tests started and waits a moment for the tests to end (removing
  // their sandbox homes on the way), except for one that runs on `frozen_thread` (a thread that
  // crashed, which never ends); returns the results that arrived, by id.
  std::map<std::size_t, FinishedTest> end_running_tests(std::uint64_t frozen_thread = 0,
                                                        std::size_t already_arrived = 0) {
    platform::refuse_children(true);
    platform::end_children();
    std::size_t expected = 0;
    for (const auto& [id, worker] : running_) {
      if (frozen_thread == 0 || !worker || pool_.thread_id(*worker) != frozen_thread) ++expected;
    }
    std::map<std::size_t, FinishedTest> arrived;
    const auto until = Clock::now() + settings_.stop_wait;
    while (arrived.size() + already_arrived < expected && Clock::now() < until) {
      auto result = context_->queue.pop(until);
      if (result && running_.count(result->first) != 0) arrived.emplace(std::move(*result));
    }
    if (!context_->stop_requested()) platform::refuse_children(false);
    return arrived;
  }

  // A stop request came: the tests still running are reported as failed with what they captured
  // so far (`popped`: a result taken from the queue as the request came), the report is
  // finished, and RunInterrupted leaves with the request.
  [[noreturn]] void report_stop(std::optional<std::pair<std::size_t, FinishedTest>> popped) {
    const platform::StopRequest request = context_->stop_request();
    std::vector<std::pair<std::size_t, std::uint64_t>> threads;  // id, thread of each running test
    for (const auto& [id, worker] : running_) {
      threads.emplace_back(id, worker ? pool_.thread_id(*worker) : 0);
    }
    const bool crash = request.kind == platform::StopRequest::Kind::crash;
    std::map<std::size_t, FinishedTest> arrived;
    if (popped) arrived.emplace(std::move(*popped));
    arrived.merge(end_running_tests(crash ? request.thread_id : 0, arrived.size()));

    RunInterrupted interrupted{request, {}, {}, std::nullopt};
    for (const auto& [id, thread] : threads) {
      if (crash && thread == request.thread_id) {
        interrupted.crashed_test = std::string(tests_[id].name);
      }
    }
    for (const auto& [id, thread] : threads) interrupted.running.emplace_back(tests_[id].name);
    try {
      for (const auto& [id, thread] : threads) {
        const TestEntry& entry = tests_[id];
        FinishedTest finished{entry, {}, std::nullopt, {}};
        if (auto found = arrived.find(id); found != arrived.end()) {
          finished.captured_output = std::move(found->second.captured_output);
        } else if (auto so_far = captured_so_far(thread)) {
          finished.captured_output = std::move(*so_far);
        }
        finished.outcome =
            TestOutcome::failed_with_message(stop_message(request, entry, interrupted.crashed_test));
        report_result(std::move(finished), tally_, writer_);
      }
      tally_.exec_time = std::chrono::duration_cast<Duration>(Clock::now() - started_);
      (void)writer_.run_finish(tally_);
    } catch (const IoError& error) {
      interrupted.io_error = error;
    }
    running_.clear();
    throw interrupted;
  }

  const std::vector<TestEntry>& tests_;
  std::shared_ptr<RunContext> context_;
  std::uint64_t concurrency_;
  const ExecutionSettings& settings_;
  RunTally& tally_;
  ReportWriter& writer_;
  WorkerPool pool_;
  std::map<std::size_t, Runner> running_;
  std::deque<std::pair<std::size_t, Clock::time_point>> deadlines_;
  std::size_t next_ = 0;
  Clock::time_point started_;
};

}  // namespace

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
  tally.filtered_out = table.size() - tests.size();
  tally.total = tests.size();
  const std::optional<std::uint64_t> seed = choose_seed(options);
  writer.run_start(tally.total, seed);
  if (seed) shuffle_selection(*seed, tests);

  auto context = std::make_shared<RunContext>();
  context->options = options;
  context->after_handover = settings.after_handover;
  const ActiveRun active(*context);
  {
    RunLoop loop(tests, context, std::max<std::uint64_t>(concurrency, 1), settings, tally, writer,
                 started);
    loop.run();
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
