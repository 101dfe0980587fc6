#include "harness/run/execution.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/core/capture.hpp"
#include "harness/run/run_stop.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/report/log_file.hpp"
#include "harness/report/output.hpp"
#include "harness/run/retries.hpp"
#include "harness/run/run_test.hpp"
#include "harness/run/termination.hpp"
#include "harness/run/worker_pool.hpp"
#include "harness/report/junit_file.hpp"
#include "harness/report/writer_factory.hpp"
#include "platform/cleanup.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

using Clock = RunContext::Clock;

// What the run keeps of its finished tests besides the report: the log file, the tally and the
// results for the sections at the end of the report.
struct RunRecord {
  LogFile* log_file = nullptr;  // the run's log file, when one was asked for
  bool show_output = false;     // the passing tests' output is kept (--show-output)
  RunTally tally;
  RunResults results;
};

void report_result(FinishedTest&& finished, RunRecord& record, ReportWriter& writer) {
  if (record.log_file != nullptr) {
    record.log_file->write(log_line(finished.entry, finished.outcome, finished.exec_time));
  }
  RunTally& tally = record.tally;
  RunResults& results = record.results;
  writer.test_result(finished, tally);
  switch (finished.outcome.kind) {
    case TestOutcome::Kind::Ok:
      ++tally.passed;
      if (finished.tries > 1) results.flaky.emplace_back(finished.entry, finished.tries);
      // Only the report of --show-output reads the passing tests; without it, keeping them would
      // make the run's memory grow with every test for nothing.
      if (record.show_output) {
        results.successes.emplace_back(finished.entry, std::move(finished.captured_output));
      }
      break;
    case TestOutcome::Kind::Ignored:
      ++tally.ignored;
      results.ignores.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
    case TestOutcome::Kind::Failed:
      ++tally.failed;
      results.failures.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
    case TestOutcome::Kind::FailedWithMessage:
      ++tally.failed;
      // Extended in place: a copy would hold a long output twice.
      finished.captured_output.append("note: ").append(finished.outcome.message);
      results.failures.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
    case TestOutcome::Kind::TimeLimitExceeded:
      ++tally.failed;
      results.time_failures.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
  }
}

bool stops_run(const TestOutcome& outcome, const RunOptions& options) {
  return options.fail_fast && outcome.is_failure();
}

// How many tests the run announces beyond those that can run at once, when the writer shows no
// test starts: a worker that ends a test finds the next one waiting instead of waiting for the
// coordinating thread, and the results of short tests reach it several at a time.
constexpr std::size_t ANNOUNCE_AHEAD = 64;

// How long a test runs on a worker before the operating system is given the test's name for the
// worker's thread. The name is a debugging aid for whoever looks at a test that takes its time; a
// system call for every test would cost more than a short test.
constexpr std::chrono::milliseconds OS_NAME_AFTER{10};

// The run loop's state: the tests announced and not yet reported ("outstanding"), each with a
// job record (ids follow the start order).
class RunLoop {
 public:
  RunLoop(const std::vector<TestEntry>& tests, std::shared_ptr<RunContext> context,
          std::uint64_t concurrency, std::size_t ahead, std::size_t records,
          const ExecutionSettings& settings, RunRecord& record, ReportWriter& writer,
          Clock::time_point started)
      : tests_(tests),
        run_(context->loop_side()),
        concurrency_(concurrency),
        ahead_(ahead),
        settings_(settings),
        record_(record),
        writer_(writer),
        pool_(std::move(context), static_cast<std::size_t>(std::min<std::uint64_t>(concurrency, records))),
        tracked_(records),
        started_(started) {
    for (std::size_t r = records; r-- > 0;) free_records_.push_back(r);
    // With a log file each result's report goes out before the next one's log line, as it always
    // did: a report that fails leaves the log file without the results after it.
    if (record_.log_file == nullptr) held_.emplace();
  }

  // Ends, as far as it can, what a stop left running: no test is reported after a fail-fast
  // stop or an I/O error, but every child process they started is ended and they get a moment to
  // remove their temporary directories.
  ~RunLoop() {
    if (outstanding_ != 0) end_running_tests();
  }
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Runs every test, up to `concurrency` at once. Returns early after a fail-fast stop; throws
  // RunInterrupted, after reporting the tests still running as failed, when a stop request came.
  void run() {
    for (;;) {
      if (next_ == tests_.size() && outstanding_ == 0) {
        flush_output();
        return;
      }
      // The results just reported and the starts announced go out together, before any new
      // test can start and before this thread waits.
      announce();
      flush_output();
      run_.add(staged_);
      staged_.clear();
      start_workers();
      if (run_.stop_requested()) report_stop();
      run_.take_results(batch_, next_wake());
      if (run_.stop_requested()) report_stop();
      const auto now = Clock::now();
      see_starts();
      // Long-running notices only when more than one test runs at a time.
      if (concurrency_ > 1) give_notices(now);
      if (!report_results()) {
        flush_output();
        return;  // tests still running are not reported
      }
      name_long_running_threads(now);
    }
  }

 private:
  // What the coordinating thread keeps about a job record.
  struct Tracked {
    std::size_t id = 0;
    bool in_use = false;     // the test is outstanding
    bool on_worker = false;  // given to the job queue (else completed by this thread at once)
    bool withdrawn = false;  // taken back from the job queue by a stop: it never ran
  };
  // Something due for test `id` (job record `record`) at `time`.
  struct Due {
    std::size_t record;
    std::size_t id;
    Clock::time_point time;
  };

  bool outstanding(std::size_t record, std::size_t id) const {
    return tracked_[record].in_use && tracked_[record].id == id;
  }

  // Announces tests, in order, while fewer than `concurrency` + `ahead` are outstanding: the
  // writer's test_start, then the job (given to the queue after the output is flushed), or the
  // result at once for a test that is not run and needs no thread.
  void announce() {
    // In a constrained run, tests that must wait do not count against the limit: a free worker
    // finds the next test that may start.
    const std::size_t blocked = run_.blocked();
    while (outstanding_ < concurrency_ + ahead_ + blocked && next_ < tests_.size() &&
           !run_.stop_requested()) {
      const std::size_t id = next_++;
      const TestEntry& entry = tests_[id];
      const std::size_t r = free_records_.back();
      free_records_.pop_back();
      tracked_[r] = Tracked{id, true, false, false};
      run_.reset(r);
      ++outstanding_;
      unseen_starts_.push_back(r);
      writer_.test_start(entry);
      // Announced ahead, a test that is not run still waits for a free worker: it cannot finish
      // before tests that started before it could.
      if (ahead_ == 0 && not_run(entry, run_.options())) {
        run_.complete_now(r, entry);
      } else {
        tracked_[r].on_worker = true;
        ++on_workers_;
        staged_.push_back(Job{id, r, &entry});
      }
    }
  }

  // Creates the workers the outstanding jobs need. When the system cannot create a thread for
  // now, the coordinating thread runs the oldest waiting test itself, under the test's name.
  void start_workers() {
    if (pool_.grow(on_workers_)) return;
    Job job;
    TestEntry entry;
    if (!run_.take_own_job(job, entry)) return;
    const std::string coordinator_name = current_thread_name();
    set_current_thread_name(std::string(entry.name));
    FinishedTest finished = run_with_retries(entry, run_.options());
    run_.end_own_job(job, entry, std::move(finished));
    set_current_thread_name(coordinator_name);
  }

  void flush_output() {
    if (held_) held_->flush();
  }

  // Moves the tests whose start has become known, in start order, to the lists of what is due.
  void see_starts() {
    while (!unseen_starts_.empty()) {
      const std::size_t r = unseen_starts_.front();
      if (tracked_[r].in_use) {
        const std::optional<Clock::time_point> started = run_.started(r);
        if (!started) break;
        const std::size_t id = tracked_[r].id;
        if (concurrency_ > 1) notices_due_.push_back(Due{r, id, *started + settings_.warn_after});
        if (run_.thread_of(r) != 0) names_due_.push_back(Due{r, id, *started + OS_NAME_AFTER});
      }
      unseen_starts_.pop_front();
    }
  }

  // When the wait for results must end at the latest: the first notice or thread name due, and
  // for a test whose start is not known yet, the earliest either could be due.
  std::optional<Clock::time_point> next_wake() {
    see_starts();
    std::optional<Clock::time_point> until;
    const auto consider = [&](Clock::time_point time) {
      if (!until || time < *until) until = time;
    };
    for (auto* due : {&notices_due_, &names_due_}) {
      while (!due->empty() && !outstanding(due->front().record, due->front().id)) due->pop_front();
      if (!due->empty()) consider(due->front().time);
    }
    if (!unseen_starts_.empty()) {
      std::chrono::nanoseconds soonest = OS_NAME_AFTER;
      if (concurrency_ > 1) soonest = std::min(soonest, settings_.warn_after);
      consider(Clock::now() + soonest);
    }
    return until;
  }

  // Gives the notices due by `now`, in start order; a test whose result has just arrived is
  // still running at this point.
  void give_notices(Clock::time_point now) {
    while (!notices_due_.empty() && notices_due_.front().time <= now) {
      const Due due = notices_due_.front();
      notices_due_.pop_front();
      if (outstanding(due.record, due.id)) writer_.test_timeout(tests_[due.id]);
    }
  }

  void name_long_running_threads(Clock::time_point now) {
    while (!names_due_.empty() && names_due_.front().time <= now) {
      const Due due = names_due_.front();
      names_due_.pop_front();
      if (outstanding(due.record, due.id)) {
        platform::set_os_thread_name(run_.thread_of(due.record), std::string(tests_[due.id].name));
      }
    }
  }

  // Reports the results taken, in completion order. Returns false after a result that stops
  // the run (fail-fast); the results after it are left unreported.
  bool report_results() {
    for (; batch_next_ < batch_.size(); ++batch_next_) {
      if (run_.stop_requested()) report_stop();
      auto& [r, finished] = batch_[batch_next_];
      // A job that failed after reporting success turns the outcome into a failure.
      if (run_.has_after_handover() && run_.thread_of(r) != 0 && run_.join(r) &&
          finished.outcome.kind == TestOutcome::Kind::Ok) {
        finished.outcome = TestOutcome::failed_with_message("panicked after reporting success");
      }
      release(r);
      const bool stop = stops_run(finished.outcome, run_.options());
      report_result(std::move(finished), record_, writer_);
      if (stop) return false;
    }
    batch_.clear();
    batch_next_ = 0;
    return true;
  }

  void release(std::size_t record) {
    if (tracked_[record].on_worker) --on_workers_;
    tracked_[record].in_use = false;
    free_records_.push_back(record);
    --outstanding_;
  }

  // Ends every child process the outstanding tests started, takes back the jobs no worker has
  // taken, and waits a moment for the tests that run to end (removing their temporary directories
  // on the way), except for one that runs on `frozen_thread` (a thread that crashed, which never
  // ends).
  // Returns the results that arrived, by job record, those taken and not reported included.
  std::map<std::size_t, FinishedTest> end_running_tests(std::uint64_t frozen_thread = 0) {
    platform::stop_children();
    for (const std::size_t r : run_.withdraw()) tracked_[r].withdrawn = true;
    std::map<std::size_t, FinishedTest> arrived;
    for (; batch_next_ < batch_.size(); ++batch_next_) {
      if (tracked_[batch_[batch_next_].first].in_use) arrived.emplace(std::move(batch_[batch_next_]));
    }
    batch_.clear();
    batch_next_ = 0;
    std::size_t expected = 0;
    for (std::size_t r = 0; r < tracked_.size(); ++r) {
      if (!tracked_[r].in_use || tracked_[r].withdrawn) continue;
      const std::uint64_t thread = run_.thread_of(r);
      if (frozen_thread == 0 || thread != frozen_thread) ++expected;
    }
    const auto until = Clock::now() + settings_.stop_wait;
    while (arrived.size() < expected && Clock::now() < until) {
      auto result = run_.next_result(until);
      if (result && tracked_[result->first].in_use) arrived.emplace(std::move(*result));
    }
    if (!run_.stop_requested()) platform::refuse_children(false);
    return arrived;
  }

  // A stop request came: the tests still running are reported as failed with what they captured
  // so far, the report is finished, and RunInterrupted leaves with the request. A test taken
  // back from the job queue never ran: it is reported only when its start was shown.
  [[noreturn]] void report_stop() {
    const platform::StopRequest request = run_.stop_request();
    const bool crash = request.kind == platform::StopRequest::Kind::crash;
    std::map<std::size_t, FinishedTest> arrived = end_running_tests(crash ? request.thread_id : 0);
    struct Running {
      std::size_t id;
      std::size_t record;
      std::uint64_t thread;
    };
    std::vector<Running> running;  // in start order
    for (std::size_t r = 0; r < tracked_.size(); ++r) {
      if (!tracked_[r].in_use || (tracked_[r].withdrawn && ahead_ != 0)) continue;
      running.push_back(Running{tracked_[r].id, r, run_.thread_of(r)});
    }
    std::sort(running.begin(), running.end(),
              [](const Running& a, const Running& b) { return a.id < b.id; });

    RunInterrupted interrupted{request, {}, {}, std::nullopt};
    for (const Running& test : running) {
      if (crash && test.thread != 0 && test.thread == request.thread_id) {
        interrupted.crashed_test = std::string(tests_[test.id].name);
      }
    }
    for (const Running& test : running) interrupted.running.emplace_back(tests_[test.id].name);
    try {
      for (const Running& test : running) {
        const TestEntry& entry = tests_[test.id];
        FinishedTest finished{entry, {}, std::nullopt, {}};
        if (auto found = arrived.find(test.record); found != arrived.end()) {
          finished.captured_output = std::move(found->second.captured_output);
        } else if (test.thread != 0) {
          if (auto so_far = captured_so_far(test.thread)) finished.captured_output = std::move(*so_far);
        }
        finished.outcome =
            TestOutcome::failed_with_message(stop_message(request, entry, interrupted.crashed_test));
        report_result(std::move(finished), record_, writer_);
      }
      record_.tally.exec_time = std::chrono::duration_cast<Duration>(Clock::now() - started_);
      (void)writer_.run_finish(record_.tally, record_.results);
      flush_output();
    } catch (const IoError& error) {
      interrupted.io_error = error;
    }
    for (Tracked& tracked : tracked_) tracked.in_use = false;
    outstanding_ = 0;
    throw interrupted;
  }

  const std::vector<TestEntry>& tests_;
  RunContext::LoopSide run_;
  std::uint64_t concurrency_;
  std::size_t ahead_;
  const ExecutionSettings& settings_;
  RunRecord& record_;
  ReportWriter& writer_;
  std::optional<HeldStdout> held_;  // the report's output, sent before this thread waits
  WorkerPool pool_;
  std::vector<Tracked> tracked_;  // by job record
  std::vector<std::size_t> free_records_;
  std::size_t outstanding_ = 0;
  std::size_t on_workers_ = 0;  // outstanding tests given to the job queue
  std::size_t next_ = 0;
  std::vector<Job> staged_;  // announced, given to the job queue once the output is flushed
  std::deque<std::size_t> unseen_starts_;  // job records in start order, start not seen yet
  std::deque<Due> notices_due_;
  std::deque<Due> names_due_;
  ResultQueue::Batch batch_;  // results taken from the queue, reported up to batch_next_
  std::size_t batch_next_ = 0;
  Clock::time_point started_;
};

}  // namespace

bool run_tests(const RunOptions& options, const RunPlan& plan, ReportWriter& writer, LogFile* log_file,
               const ExecutionSettings& settings) {
  RunRecord record;
  record.log_file = log_file;
  record.show_output = options.show_output;
  RunTally& tally = record.tally;
  const auto started = Clock::now();
  const std::vector<TestEntry>& tests = plan.tests;
  tally.filtered_out = plan.filtered_out;
  tally.total = tests.size();
  writer.run_start(tally.total, plan.shuffle_seed);

  const std::uint64_t concurrency = std::max<std::uint64_t>(plan.threads, 1);
  const std::size_t ahead = writer.shows_test_start() ? 0 : ANNOUNCE_AHEAD;
  // Tests that must not overlap others matter only when tests run at once.
  const bool constrained = concurrency > 1 && std::any_of(tests.begin(), tests.end(), [](const TestEntry& entry) {
                             return entry.serial || !entry.exclusive.empty();
                           });
  // Enough job records for every test that can be outstanding at once; in a constrained run every
  // test may be, each waiting for its turn.
  const std::size_t records =
      constrained ? tests.size()
                  : static_cast<std::size_t>(std::min<std::uint64_t>(
                        std::min<std::uint64_t>(concurrency, tests.size()) + ahead, std::max<std::size_t>(tests.size(), 1)));
  auto context = std::make_shared<RunContext>(options, records, settings.after_handover, constrained);
  const ActiveRun active(*context);
  {
    RunLoop loop(tests, context, concurrency, ahead, records, settings, record, writer, started);
    loop.run();
  }

  tally.exec_time = std::chrono::duration_cast<Duration>(Clock::now() - started);
  return writer.run_finish(tally, record.results);
}

bool run_tests(const RunOptions& options, TestTable table, ReportWriter& writer, std::uint64_t concurrency,
               const ExecutionSettings& settings) {
  install_capture_streams();
  install_terminate_handler();
  std::optional<LogFile> log_file = LogFile::create_if_asked(options.logfile);
  RunOptions planned = options;
  planned.test_threads = concurrency;
  return run_tests(options, plan_run(planned, table), writer, log_file ? &*log_file : nullptr, settings);
}

bool run_console(const RunOptions& options, const RunPlan& plan, LogFile* log_file) {
  std::unique_ptr<ReportWriter> writer = make_run_writer(options, plan.threads);
  if (options.runner.junit_file) writer = with_junit_file(std::move(writer), *options.runner.junit_file, options.show_output);
  return run_tests(options, plan, *writer, log_file);
}

bool detached_tests_running() { return WorkerPool::jobs_running(); }

}  // namespace harness
