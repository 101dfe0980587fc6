#include "harness/run/execution.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/core/capture.hpp"
#include "harness/run/crash_handover.hpp"
#include "harness/run/run_stop.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/report/log_file.hpp"
#include "harness/report/output.hpp"
#include "harness/report/trace.hpp"
#include "harness/run/retries.hpp"
#include "harness/run/run_test.hpp"
#include "harness/run/termination.hpp"
#include "harness/run/worker_pool.hpp"
#include "harness/report/junit_file.hpp"
#include "harness/report/observed_writer.hpp"
#include "harness/report/writer_factory.hpp"
#include "platform/cleanup.hpp"
#include "platform/handover.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

using Clock = RunContext::Clock;

// How many tests the run announces beyond those that can run at once, when the writer shows no
// test starts or one test runs at a time: a worker that ends a test finds the next one waiting
// instead of waiting for the coordinating thread, and the results of short tests reach it several
// at a time. The coordinating thread wakes about once per half of these (JobQueue::running_low):
// a wake-up's cost is shared by that many tests.
constexpr std::size_t ANNOUNCE_AHEAD = 256;

// How long every worker must have been in its test, while a job waits, before the run creates
// another worker. Workers are created as the tests need them: tests shorter than this, which one
// worker runs one after the other, never pay for more threads (a hundred microseconds or more each
// to create and end), and tests that take their time get the run's full concurrency this much later.
constexpr std::chrono::microseconds MORE_WORKERS_AFTER{200};

// What is fixed for the whole run loop, decided before the first test is announced.
struct LoopShape {
  const std::vector<TestEntry>& tests;  // in start order; a test's id is its index
  std::uint64_t concurrency = 1;        // the most tests running at once
  std::size_t ahead = 0;                // tests announced beyond those that can run at once
  std::size_t records = 1;              // job records: the most tests outstanding at once
  bool constrained = false;             // some tests must not overlap others
  const ExecutionSettings& settings;   // when notices fall due, how long a stop waits
  bool defer_starts = false;            // announced ahead, a test's start is shown when it is due

  // Long-running notices only when more than one test runs at a time.
  bool gives_notices() const { return concurrency > 1; }
  // The most worker threads the run needs.
  std::size_t workers() const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(concurrency, records));
  }
};

// The shape of the run of `plan` as `writer` reports it: a writer that shows no test starts lets
// the loop announce tests ahead. So does one that shows them when one test runs at a time: the
// tests then end in start order, and each start is shown just before its result, or once the test
// has run for RESULT_BATCH_WAIT, which gives the report the order it has when every start waits
// for the result before it, without a hand-over between the threads for each test.
LoopShape shape_of_run(const RunPlan& plan, const ReportWriter& writer, const ExecutionSettings& settings) {
  const std::vector<TestEntry>& tests = plan.tests;
  const std::uint64_t concurrency = std::max<std::uint64_t>(plan.threads, 1);
  const bool defer_starts = writer.shows_test_start() && concurrency == 1;
  const std::size_t ahead = writer.shows_test_start() && !defer_starts ? 0 : ANNOUNCE_AHEAD;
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
  return LoopShape{tests, concurrency, ahead, records, constrained, settings, defer_starts};
}

// The run's report as the coordinating thread makes it: every event goes to the writer, each
// result to the log file first; the tally counts the results and the run's results keep what the
// end of the report shows.
class RunReport {
 public:
  // `show_output`: the passing tests' output is kept for the end of the report (--show-output).
  RunReport(ReportWriter& writer, LogFile* log_file, bool show_output)
      : writer_(writer), log_file_(log_file), show_output_(show_output) {}

  // The run starts, with the tests of `plan`; `before` is the time an earlier image of the
  // process has already run it for.
  void start(const RunPlan& plan, Duration before = Duration{0}) {
    started_ = Clock::now() - std::chrono::duration_cast<Clock::duration>(before);
    tally_.filtered_out = plan.filtered_out;
    tally_.total = plan.tests.size();
    writer_.run_start(tally_.total, plan.shuffle_seed);
  }

  bool has_log_file() const { return log_file_ != nullptr; }
  void test_start(const TestEntry& entry) { writer_.test_start(entry); }
  void test_timeout(const TestEntry& entry) { writer_.test_timeout(entry); }

  // Reports one finished test, the test of place `id` in the run's plan: its log line, the
  // writer's test_result, then its count and, when the end of the report may show it, its output.
  void result(FinishedTest&& finished, std::uint32_t id) {
    // A plain pass costs its id alone.
    if (finished.outcome.kind != TestOutcome::Kind::Ok || finished.exec_time || finished.tries != 0) {
      details_.push_back(Detail{finished.exec_time ? finished.exec_time->count() : NO_TIME,
                                static_cast<std::uint32_t>(reported_.size()),
                                static_cast<std::uint32_t>(finished.outcome.message.size()), finished.tries,
                                static_cast<std::uint8_t>(finished.outcome.kind), finished.skipped});
    }
    if (!finished.properties.empty()) kept_properties_.emplace_back(reported_.size(), finished.properties);
    reported_.push_back(id);
    if (log_file_ != nullptr && !replaying_) {
      log_file_->write(log_line(finished.entry, finished.outcome, finished.exec_time));
    }
    // Shared from here on: a writer that keeps the result (JUnit) and the lists below hold one
    // long output between them, not a copy each.
    finished.captured_output.share();
    writer_.test_result(finished, tally_);
    switch (finished.outcome.kind) {
      case TestOutcome::Kind::Ok:
        ++tally_.passed;
        if (finished.tries > 1) results_.flaky.emplace_back(finished.entry, finished.tries);
        // Only the report of --show-output reads the passing tests; without it, keeping them would
        // make the run's memory grow with every test for nothing.
        if (show_output_) {
          results_.successes.emplace_back(finished.entry, std::move(finished.captured_output));
        } else if (finished.tries > 1) {
          // A flaky test's output is in its JUnit testcase, which a hand-over replays.
          flaky_outputs_.push_back(std::move(finished.captured_output));
        }
        break;
      case TestOutcome::Kind::Ignored:
        ++tally_.ignored;
        results_.ignores.emplace_back(finished.entry, std::move(finished.captured_output));
        break;
      case TestOutcome::Kind::Failed:
        ++tally_.failed;
        results_.failures.emplace_back(finished.entry, std::move(finished.captured_output));
        break;
      case TestOutcome::Kind::FailedWithMessage:
        ++tally_.failed;
        // Extended in place: a copy would hold a long output twice.
        finished.captured_output.append("note: ").append(finished.outcome.message);
        results_.failures.emplace_back(finished.entry, std::move(finished.captured_output));
        break;
      case TestOutcome::Kind::TimeLimitExceeded:
        ++tally_.failed;
        results_.time_failures.emplace_back(finished.entry, std::move(finished.captured_output));
        break;
    }
  }

  // The run is over: its time is taken and the writer finishes the report. Returns what
  // run_finish returned.
  bool finish() {
    tally_.exec_time = std::chrono::duration_cast<Duration>(Clock::now() - started_);
    return writer_.run_finish(tally_, results_);
  }

  // The results an earlier image of the process reported, as `handover` holds them, given to the
  // writers again with standard output muted: every writer then stands where that image's stood.
  // Their log lines are in the log file already. `tests`: the run's plan.
  void replay(const Handover& handover, const std::vector<TestEntry>& tests) {
    replaying_ = true;
    mute_stdout(true);
    for (const HandedResult& handed : handover.results) {
      TestEntry entry = tests[handed.id];
      if (handed.kind == TestOutcome::Kind::Ignored) {
        // A skip's reason; it lives in the hand-over, which lives as long as the process.
        entry.has_ignore_message = handed.has_ignore_message;
        entry.ignore_message = handed.ignore_message;
      }
      std::optional<Duration> exec_time;
      if (handed.exec_ns) exec_time = Duration(*handed.exec_ns);
      FinishedTest finished{entry, TestOutcome{handed.kind, handed.message}, exec_time, CapturedOutput(handed.output)};
      finished.skipped = handed.skipped;
      finished.tries = handed.tries;
      finished.properties = handed.properties;
      result(std::move(finished), handed.id);
    }
    mute_stdout(false);
    replaying_ = false;
  }

  // Every result reported so far, in order, as a fresh image replays them. Taken from what the
  // report keeps anyway: a passing test's output is kept only with --show-output, and then shown.
  std::vector<HandedResult> handed_results() const {
    std::vector<HandedResult> handed;
    handed.reserve(reported_.size());
    std::size_t next_failure = 0, next_time_failure = 0, next_success = 0, next_ignore = 0, next_flaky = 0;
    auto detail = details_.begin();
    auto properties = kept_properties_.begin();
    for (std::size_t at = 0; at < reported_.size(); ++at) {
      HandedResult& result = handed.emplace_back();
      result.id = reported_[at];
      if (properties != kept_properties_.end() && properties->first == at) {
        result.properties = properties->second;
        ++properties;
      }
      std::uint32_t message_size = 0;
      if (detail != details_.end() && detail->at == at) {
        result.kind = static_cast<TestOutcome::Kind>(detail->kind);
        result.skipped = detail->skipped;
        result.tries = detail->tries;
        if (detail->exec_ns != NO_TIME) result.exec_ns = detail->exec_ns;
        message_size = detail->message_size;
        ++detail;
      }
      const TestOutputPair* kept = nullptr;
      switch (result.kind) {
        case TestOutcome::Kind::Ok:
          if (show_output_) {
            kept = &results_.successes[next_success++];
          } else if (result.tries > 1) {
            result.output = flaky_outputs_[next_flaky++].str();
          }
          break;
        case TestOutcome::Kind::Ignored: kept = &results_.ignores[next_ignore++]; break;
        case TestOutcome::Kind::Failed:
        case TestOutcome::Kind::FailedWithMessage: kept = &results_.failures[next_failure++]; break;
        case TestOutcome::Kind::TimeLimitExceeded: kept = &results_.time_failures[next_time_failure++]; break;
      }
      if (kept == nullptr) continue;
      result.has_ignore_message = kept->first.has_ignore_message;
      result.ignore_message = std::string(kept->first.ignore_message);
      result.output = kept->second.str();
      if (result.kind == TestOutcome::Kind::FailedWithMessage) {
        // The failures keep the output with "note: {message}" after it (result above).
        const std::size_t note = std::string_view("note: ").size() + message_size;
        result.message = result.output.substr(result.output.size() - message_size);
        result.output.resize(result.output.size() - note);
      }
    }
    return handed;
  }

  // How long the run has run, earlier images included.
  Duration elapsed() const { return std::chrono::duration_cast<Duration>(Clock::now() - started_); }

 private:
  // What the run keeps of a result it reported, beyond its test's id, for a hand-over: for every
  // result but a pass without a measured time or tries.
  struct Detail {
    std::int64_t exec_ns;  // NO_TIME when the time was not measured
    std::uint32_t at;      // the result's place in reported_
    std::uint32_t message_size;  // of a FailedWithMessage: its message ends its kept output
    unsigned tries;
    std::uint8_t kind;  // a TestOutcome::Kind
    bool skipped;
  };
  static constexpr std::int64_t NO_TIME = INT64_MIN;

  ReportWriter& writer_;
  LogFile* log_file_;
  bool show_output_;
  Clock::time_point started_;
  RunTally tally_;
  RunResults results_;
  std::vector<CapturedOutput> flaky_outputs_;  // without --show-output: the flaky tests' output
  std::vector<std::uint32_t> reported_;  // the plan ids of the results, in the order reported
  std::vector<Detail> details_;
  // The properties of the results that recorded any (record_property), by place in reported_.
  std::vector<std::pair<std::size_t, TestProperties>> kept_properties_;
  bool replaying_ = false;
};

// The tests announced and not yet reported ("outstanding"), each on a job record, and the records
// free for the next ones.
class Outstanding {
 public:
  // What the coordinating thread keeps about a job record.
  struct Tracked {
    std::size_t id = 0;
    bool in_use = false;     // the test is outstanding
    bool on_worker = false;  // given to the job queue (else completed by this thread at once)
    bool withdrawn = false;  // taken back from the job queue by a stop: it never ran
  };

  explicit Outstanding(std::size_t records) : tracked_(records) {
    for (std::size_t r = records; r-- > 0;) free_records_.push_back(r);
  }

  // Puts test `id` on a free record, which it returns; `on_worker`: the test goes to the job queue.
  std::size_t claim(std::size_t id, bool on_worker) {
    const std::size_t r = free_records_.back();
    free_records_.pop_back();
    tracked_[r] = Tracked{id, true, on_worker, false};
    ++count_;
    if (on_worker) ++on_workers_;
    return r;
  }
  // The test on `record` has been reported: the record is free.
  void release(std::size_t record) {
    if (tracked_[record].on_worker) --on_workers_;
    tracked_[record].in_use = false;
    free_records_.push_back(record);
    --count_;
  }
  // A stop took the job of `record` back from the job queue: it never ran.
  void withdraw(std::size_t record) { tracked_[record].withdrawn = true; }
  // After a stop has reported them: no test is outstanding any more.
  void clear() {
    for (Tracked& tracked : tracked_) tracked.in_use = false;
    count_ = 0;
  }

  // Whether test `id` is still outstanding on `record`.
  bool holds(std::size_t record, std::size_t id) const {
    return tracked_[record].in_use && tracked_[record].id == id;
  }
  bool in_use(std::size_t record) const { return tracked_[record].in_use; }
  const std::vector<Tracked>& by_record() const { return tracked_; }
  std::size_t count() const { return count_; }
  // The outstanding tests given to the job queue.
  std::size_t on_workers() const { return on_workers_; }

 private:
  std::vector<Tracked> tracked_;  // by job record
  std::vector<std::size_t> free_records_;
  std::size_t count_ = 0;
  std::size_t on_workers_ = 0;
};

// What falls due while tests run: the long-running notice of a test, counted from the test's start,
// which becomes known once a thread has taken it. (A worker names its thread for each test itself,
// as the test starts.)
class DueTimes {
 public:
  DueTimes(const LoopShape& shape, RunContext::LoopSide run, const Outstanding& outstanding)
      : shape_(shape), run_(run), outstanding_(outstanding) {}

  // Test `id` has been announced on `record`; its start is not known yet.
  void announced(std::size_t record) { unseen_starts_.push_back(record); }

  // When the wait for results must end at the latest: the first notice due, and for a test whose
  // start is not known yet, the earliest one could be due.
  std::optional<Clock::time_point> next_wake() {
    see_starts();
    std::optional<Clock::time_point> until;
    const auto consider = [&](Clock::time_point time) {
      if (!until || time < *until) until = time;
    };
    while (!notices_due_.empty() && !outstanding_.holds(notices_due_.front().record, notices_due_.front().id)) {
      notices_due_.pop_front();
    }
    if (!notices_due_.empty()) consider(notices_due_.front().time);
    if (!unseen_starts_.empty() && shape_.gives_notices()) consider(Clock::now() + shape_.settings.warn_after);
    return until;
  }

  // Moves the tests whose start has become known, in start order, to the lists of what is due.
  void see_starts() {
    while (!unseen_starts_.empty()) {
      const std::size_t r = unseen_starts_.front();
      if (outstanding_.in_use(r)) {
        const std::optional<Clock::time_point> started = run_.started(r);
        if (!started) break;
        const std::size_t id = outstanding_.by_record()[r].id;
        if (shape_.gives_notices()) notices_due_.push_back(Due{r, id, *started + shape_.settings.warn_after});
      }
      unseen_starts_.pop_front();
    }
  }

  // Gives the notices due by `now`, in start order; a test whose result has just arrived is
  // still running at this point.
  void give_notices(Clock::time_point now, RunReport& report) {
    while (!notices_due_.empty() && notices_due_.front().time <= now) {
      const Due due = notices_due_.front();
      notices_due_.pop_front();
      if (outstanding_.holds(due.record, due.id)) report.test_timeout(shape_.tests[due.id]);
    }
  }

 private:
  // Something due for test `id` (job record `record`) at `time`.
  struct Due {
    std::size_t record;
    std::size_t id;
    Clock::time_point time;
  };

  const LoopShape& shape_;
  RunContext::LoopSide run_;
  const Outstanding& outstanding_;
  std::deque<std::size_t> unseen_starts_;  // job records in start order, start not seen yet
  std::deque<Due> notices_due_;
};

// Where the tests of the run loop stand in the run's plan: all of it in a first image; in an image
// that continues a run after a crash, the tests not yet reported.
struct RunSpan {
  std::vector<std::uint32_t> plan_ids;  // by the loop's test id; empty: the same ids
  std::uint32_t plan_id(std::size_t id) const { return plan_ids.empty() ? static_cast<std::uint32_t>(id) : plan_ids[id]; }
  std::uint64_t plan_size = 0;
  std::optional<std::uint64_t> seed;
  const Handover* resumed = nullptr;  // the run handed over to this image, if any
};

// Thrown by the stop after a crash with --fail-fast, once the crashed test is reported: the run
// ends as at any fail-fast stop.
struct FailFastAfterCrash {};

// The run loop on the coordinating thread: announces the tests in order, gives their jobs to the
// workers, takes the results and reports them, and handles a stop.
class RunLoop {
 public:
  RunLoop(const LoopShape& shape, std::shared_ptr<RunContext> context, RunReport& report, const RunSpan& span)
      : shape_(shape),
        run_(context->loop_side()),
        report_(report),
        span_(span),
        pool_(std::move(context), shape.workers()),
        outstanding_(shape.records),
        due_(shape, run_, outstanding_),
        shown_before_(span.resumed != nullptr ? shape.tests.size() : 0, 0) {
    if (span_.resumed != nullptr) {
      // The starts the image before reported for tests it did not report are not shown again.
      std::vector<std::int64_t> loop_id(span_.plan_size, -1);
      for (std::size_t id = 0; id < span_.plan_ids.size(); ++id) loop_id[span_.plan_ids[id]] = static_cast<std::int64_t>(id);
      for (const std::uint32_t shown : span_.resumed->starts_shown) {
        if (loop_id[shown] >= 0) shown_before_[static_cast<std::size_t>(loop_id[shown])] = 1;
      }
    }
    // With a log file each result's report goes out before the next one's log line, as it always
    // did: a report that fails leaves the log file without the results after it.
    if (!report_.has_log_file()) held_.emplace();
  }

  // Ends, as far as it can, what a stop left running: no test is reported after a fail-fast
  // stop or an I/O error, but every child process they started is ended and they get a moment to
  // remove their temporary directories.
  ~RunLoop() {
    if (outstanding_.count() != 0) end_running_tests();
  }
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Runs every test, up to `concurrency` at once. Returns early after a fail-fast stop; throws
  // RunInterrupted, after reporting the tests still running as failed, when a stop request came.
  void run() {
    try {
      loop();
    } catch (const FailFastAfterCrash&) {
      flush_output();
    }
  }

 private:
  void loop() {
    for (;;) {
      if (next_ == shape_.tests.size() && outstanding_.count() == 0) {
        flush_output();
        return;
      }
      // The results just reported and the starts announced go out together, before any new
      // test can start and before this thread waits.
      announce();
      flush_output();
      run_.add(staged_);
      staged_.clear();
      if (next_ == shape_.tests.size()) run_.close_jobs();
      start_workers();
      if (run_.stop_requested()) report_stop();
      run_.take_results(batch_, next_wake());
      if (run_.stop_requested()) report_stop();
      const auto now = Clock::now();
      show_due_start(now);
      due_.see_starts();
      if (shape_.gives_notices()) due_.give_notices(now, report_);
      const bool traced = trace::enabled() && batch_next_ < batch_.size();
      const Clock::time_point reporting = traced ? Clock::now() : Clock::time_point{};
      const bool go_on = report_results();
      if (traced) trace::slice("report", "report", reporting, Clock::now());
      if (!go_on) {
        flush_output();
        return;  // tests still running are not reported
      }
    }
  }

  // Announces tests, in order, while fewer than `concurrency` + `ahead` are outstanding: the
  // writer's test_start, then the job (given to the queue after the output is flushed), or the
  // result at once for a test that is not run and needs no thread.
  void announce() {
    // In a constrained run, tests that must wait do not count against the limit: a free worker
    // finds the next test that may start.
    const std::size_t blocked = run_.blocked();
    while (outstanding_.count() < shape_.concurrency + shape_.ahead + blocked &&
           next_ < shape_.tests.size() && !run_.stop_requested()) {
      const std::size_t id = next_++;
      const TestEntry& entry = shape_.tests[id];
      // Announced ahead, a test that is not run still waits for a free worker: it cannot finish
      // before tests that started before it could.
      const bool at_once = shape_.ahead == 0 && not_run(entry, run_.options());
      const std::size_t r = outstanding_.claim(id, !at_once);
      run_.reset(r);
      due_.announced(r);
      if (shape_.defer_starts) {
        unshown_.push_back(r);
      } else {
        show_start(id);
      }
      if (at_once) {
        run_.complete_now(r, entry);
      } else {
        staged_.push_back(Job{id, r, &entry});
      }
    }
  }

  // Creates the workers the outstanding jobs need, one at a time: the first at once, each next
  // one when a job waits and every worker has been in its test for MORE_WORKERS_AFTER; until
  // then this thread looks again at that time. When the system cannot create a thread for now,
  // the coordinating thread runs the oldest waiting test itself, under the test's name.
  void start_workers() {
    more_workers_at_.reset();
    // A stop under way starts nothing (after a crash, a new thread could meet the state the
    // crashed one left).
    if (run_.stop_requested()) return;
    const std::size_t needed = std::min(outstanding_.on_workers(), shape_.workers());
    if (pool_.size() >= needed || (pool_.size() != 0 && !run_.jobs_waiting())) return;
    if (pool_.size() != 0) {
      const auto now = Clock::now();
      const std::optional<Clock::time_point> busy_since = pool_.all_busy_since();
      // A worker between tests, or still starting, takes the job; look again a little later.
      const Clock::time_point due = (busy_since ? *busy_since : now) + MORE_WORKERS_AFTER;
      if (!busy_since || now < due) {
        more_workers_at_ = due;
        return;
      }
    }
    if (pool_.add_worker()) {
      if (pool_.size() < needed) more_workers_at_ = Clock::now() + MORE_WORKERS_AFTER;
      return;
    }
    Job job;
    TestEntry entry;
    if (!run_.take_own_job(job, entry)) return;
    const std::string_view coordinator_name = current_thread_name_view();
    set_current_thread_name(entry.name);
    const Clock::time_point begun = trace::enabled() ? Clock::now() : Clock::time_point{};
    FinishedTest finished = run_with_retries(entry, run_.options());
    if (trace::enabled()) trace::slice(entry.name, "test", begun, Clock::now(), trace::outcome_word(finished.outcome));
    run_.end_own_job(job, entry, std::move(finished));
    set_current_thread_name(coordinator_name);
  }

  // When the wait for results must end at the latest: what falls due for the running tests, or
  // the time to create another worker.
  std::optional<Clock::time_point> next_wake() {
    std::optional<Clock::time_point> until = due_.next_wake();
    if (more_workers_at_ && (!until || *more_workers_at_ < *until)) until = more_workers_at_;
    if (const std::optional<Clock::time_point> start = start_due(); start && (!until || *start < *until)) {
      until = start;
    }
    return until;
  }

  // With deferred starts: when the start of the oldest test not reported is to be shown, unless
  // it has been; for a test no thread has taken yet, the earliest that can be.
  std::optional<Clock::time_point> start_due() const {
    if (unshown_.empty() || front_shown_) return std::nullopt;
    const std::optional<Clock::time_point> started = run_.started(unshown_.front());
    return (started ? *started : Clock::now()) + RESULT_BATCH_WAIT;
  }

  // Shows the start of the oldest test not reported once it has run for RESULT_BATCH_WAIT by
  // `now`: a test that takes its time is named while it runs.
  void show_due_start(Clock::time_point now) {
    if (unshown_.empty() || front_shown_) return;
    const std::optional<Clock::time_point> started = run_.started(unshown_.front());
    if (!started || now < *started + RESULT_BATCH_WAIT) return;
    show_start(outstanding_.by_record()[unshown_.front()].id);
    front_shown_ = true;
    flush_output();
  }

  // With deferred starts, before the test of `record` is reported: its start, unless shown.
  void start_before_result(std::size_t record) {
    if (!shape_.defer_starts) return;
    // The tests end in start order: `record` is the oldest one not reported.
    if (!front_shown_) show_start(outstanding_.by_record()[record].id);
    if (!unshown_.empty() && unshown_.front() == record) unshown_.pop_front();
    front_shown_ = false;
  }

  void flush_output() {
    if (held_) held_->flush();
  }

  // Reports the start of test `id`, unless an image before this one did.
  void show_start(std::size_t id) {
    if (!shown_before_.empty() && shown_before_[id] != 0) return;
    report_.test_start(shape_.tests[id]);
  }

  // Reports the result of test `id`.
  void report_result(FinishedTest&& finished, std::size_t id) { report_.result(std::move(finished), span_.plan_id(id)); }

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
      start_before_result(r);
      const std::size_t id = outstanding_.by_record()[r].id;
      outstanding_.release(r);
      const bool stop = run_.options().fail_fast && finished.outcome.is_failure();
      report_result(std::move(finished), id);
      if (stop) return false;
    }
    batch_.clear();
    batch_next_ = 0;
    return true;
  }

  // Ends every child process the outstanding tests started, takes back the jobs no worker has
  // taken, and waits a moment for the tests that run to end (removing their temporary directories
  // on the way), except for one that runs on `frozen_thread` (a thread that crashed, which never
  // ends).
  // Returns the results that arrived, by job record, those taken and not reported included.
  std::map<std::size_t, FinishedTest> end_running_tests(std::uint64_t frozen_thread = 0) {
    platform::stop_children();
    for (const std::size_t r : run_.withdraw()) outstanding_.withdraw(r);
    std::map<std::size_t, FinishedTest> arrived;
    for (; batch_next_ < batch_.size(); ++batch_next_) {
      if (outstanding_.in_use(batch_[batch_next_].first)) arrived.emplace(std::move(batch_[batch_next_]));
    }
    batch_.clear();
    batch_next_ = 0;
    std::size_t expected = 0;
    const std::vector<Outstanding::Tracked>& tracked = outstanding_.by_record();
    for (std::size_t r = 0; r < tracked.size(); ++r) {
      if (!tracked[r].in_use || tracked[r].withdrawn) continue;
      const std::uint64_t thread = run_.thread_of(r);
      if (frozen_thread == 0 || thread != frozen_thread) ++expected;
    }
    const auto until = Clock::now() + shape_.settings.stop_wait;
    while (arrived.size() < expected && Clock::now() < until) {
      auto result = run_.next_result(until);
      if (result && outstanding_.in_use(result->first)) arrived.emplace(std::move(*result));
    }
    if (!run_.stop_requested()) platform::refuse_children(false);
    return arrived;
  }

  // A test crashed the process (`request`, with `note`) and the run goes on: the results handed over
  // before the crash are reported, then the crashed test's failure, and a fresh image of the
  // executable takes the run over with every test not reported; the tests that were running beside
  // the crash run again there from their start. With --fail-fast the run ends here instead, as at
  // any failure. Returns only when the run cannot go on (an interrupt came meanwhile, the fresh
  // image could not start), the crashed test reported as `crashed_name`: the stop then ends the run
  // by `request`, which becomes the interrupt that came.
  void go_on_after_crash(platform::StopRequest& request, const std::optional<std::string>& note,
                         std::string& crashed_name) {
    if (!platform::fresh_image_supported()) return;
    // A test that keeps crashing in every image would never let the run end.
    if (span_.resumed != nullptr && span_.resumed->generation > span_.plan_size + 1) return;
    platform::stop_children();
    for (const std::size_t r : run_.withdraw()) outstanding_.withdraw(r);
    std::vector<ResultQueue::Item> arrived;
    for (; batch_next_ < batch_.size(); ++batch_next_) arrived.push_back(std::move(batch_[batch_next_]));
    batch_.clear();
    batch_next_ = 0;
    while (std::optional<ResultQueue::Item> item = run_.next_result(Clock::now())) arrived.push_back(std::move(*item));
    // A result handed over after the crash may come of the stop (a child ended under its test): that
    // test runs again.
    const std::vector<Outstanding::Tracked>& tracked = outstanding_.by_record();
    std::vector<char> stands(tracked.size(), 0);
    std::vector<ResultQueue::Item> standing;
    for (ResultQueue::Item& item : arrived) {
      if (!outstanding_.in_use(item.first) || item.second.after_stop) continue;
      stands[item.first] = 1;
      standing.push_back(std::move(item));
    }
    std::optional<std::size_t> crashed;  // the crashed test's record
    std::vector<std::size_t> running;    // the records of the other tests that had started
    for (std::size_t r = 0; r < tracked.size(); ++r) {
      if (!tracked[r].in_use || tracked[r].withdrawn || stands[r] != 0 || !run_.started(r)) continue;
      if (run_.thread_of(r) != 0 && run_.thread_of(r) == request.thread_id) {
        crashed = r;
      } else {
        running.push_back(r);
      }
    }
    // A crash on a thread a test started: the test, when it ran alone; otherwise each of those that
    // ran runs alone in the next image, where a crash names its test.
    if (!crashed && running.size() == 1) crashed = running.front();
    std::vector<std::uint32_t> suspects;
    if (!crashed) {
      for (const std::size_t r : running) suspects.push_back(span_.plan_id(tracked[r].id));
    }
    const bool fail_fast = run_.options().fail_fast;
    try {
      for (auto& [r, finished] : standing) {
        start_before_result(r);
        const std::size_t id = tracked[r].id;
        const bool failed = finished.outcome.is_failure();
        outstanding_.release(r);
        report_result(std::move(finished), id);
        if (fail_fast && failed) throw FailFastAfterCrash{};
      }
      if (crashed) {
        const std::size_t id = tracked[*crashed].id;
        const TestEntry& entry = shape_.tests[id];
        FinishedTest finished{entry, TestOutcome::failed_with_message(crash_message(request, note)), std::nullopt, {}};
        if (auto so_far = captured_so_far(run_.thread_of(*crashed))) finished.captured_output = std::move(*so_far);
        crashed_name = std::string(entry.name);
        start_before_result(*crashed);
        outstanding_.release(*crashed);
        report_result(std::move(finished), id);
        if (fail_fast) throw FailFastAfterCrash{};
      }
      flush_output();
    } catch (const IoError&) {
      return;  // the stop reports what it can, and ends the run with the error
    }
    if (const std::optional<platform::StopRequest> interrupt = platform::hand_stops_over()) {
      request = *interrupt;
      return;
    }
    Handover handover = handover_after_crash(std::move(suspects));
    // Nothing of this image outlives it: its children, what they left, its temporary directories
    // and its watcher end here; the fresh image starts its own.
    platform::stop_everything();
    platform::dismiss_watcher();
    // A thread that takes the stop signals unblocked (one a sanitizer's runtime started before main)
    // may have taken one meanwhile.
    if (const std::optional<platform::StopRequest> interrupt = platform::hand_stops_over()) {
      request = *interrupt;
      return;
    }
    const std::string failure = continue_in_fresh_image(handover);
    (void)platform::write_stderr("error: the run cannot go on after the crash: " + failure + "\n");
  }

  // The run as it stands after a crash, for the fresh image: every result reported (by this image
  // and those before it), the starts reported of the tests not reported, and the tests under
  // suspicion (`suspects` and those still unrun of the image before).
  Handover handover_after_crash(std::vector<std::uint32_t> suspects) const {
    Handover handover;
    handover.generation = (span_.resumed != nullptr ? span_.resumed->generation : 0) + 1;
    handover.test_count = span_.plan_size;
    handover.seed = span_.seed;
    handover.elapsed_ns = report_.elapsed().count();
    handover.backtrace_note_written = backtrace_note_written();
    handover.results = report_.handed_results();
    std::vector<char> reported(span_.plan_size, 0);
    for (const HandedResult& result : handover.results) reported[result.id] = 1;
    // Shown here: every test announced and not reported, its start shown as it was announced; with
    // deferred starts only the oldest one's, when it has been. Shown before: as handed over.
    const std::vector<Outstanding::Tracked>& tracked = outstanding_.by_record();
    for (std::size_t r = 0; r < tracked.size(); ++r) {
      if (!tracked[r].in_use) continue;
      const bool shown = !shape_.defer_starts || (front_shown_ && !unshown_.empty() && unshown_.front() == r);
      if (shown) handover.starts_shown.push_back(span_.plan_id(tracked[r].id));
    }
    for (std::size_t id = 0; id < shown_before_.size(); ++id) {
      if (shown_before_[id] != 0) handover.starts_shown.push_back(span_.plan_id(id));
    }
    std::sort(handover.starts_shown.begin(), handover.starts_shown.end());
    handover.starts_shown.erase(std::unique(handover.starts_shown.begin(), handover.starts_shown.end()),
                                handover.starts_shown.end());
    std::erase_if(handover.starts_shown, [&](std::uint32_t id) { return reported[id] != 0; });
    if (span_.resumed != nullptr) {
      for (const std::uint32_t id : span_.resumed->one_at_a_time) {
        if (reported[id] == 0) suspects.push_back(id);
      }
    }
    std::sort(suspects.begin(), suspects.end());
    suspects.erase(std::unique(suspects.begin(), suspects.end()), suspects.end());
    handover.one_at_a_time = std::move(suspects);
    return handover;
  }

  // A stop request came: the tests still running are reported as failed with what they captured
  // so far, the report is finished, and RunInterrupted leaves with the request. A test taken
  // back from the job queue never ran: it is reported only when its start was shown.
  [[noreturn]] void report_stop() {
    platform::StopRequest request = run_.stop_request();
    std::optional<std::string> crash_note;
    std::string crashed_name;
    if (request.kind == platform::StopRequest::Kind::crash) {
      crash_note = take_crash_note(request.thread_id);
      if (crash_policy() == CrashPolicy::go_on) go_on_after_crash(request, crash_note, crashed_name);
    }
    const bool crash = request.kind == platform::StopRequest::Kind::crash;
    std::map<std::size_t, FinishedTest> arrived = end_running_tests(crash ? request.thread_id : 0);
    struct Running {
      std::size_t id;
      std::size_t record;
      std::uint64_t thread;
    };
    std::vector<Running> running;  // in start order
    const std::vector<Outstanding::Tracked>& tracked = outstanding_.by_record();
    for (std::size_t r = 0; r < tracked.size(); ++r) {
      if (!tracked[r].in_use || (tracked[r].withdrawn && shape_.ahead != 0)) continue;
      running.push_back(Running{tracked[r].id, r, run_.thread_of(r)});
    }
    std::sort(running.begin(), running.end(),
              [](const Running& a, const Running& b) { return a.id < b.id; });
    std::vector<std::size_t> ended;  // records of tests reported as they ended, in start order
    if (shape_.defer_starts) {
      // Announced ahead, tests that had ended before the stop are reported as they ended, as
      // their results would have been had each start waited for them: with one test at a time,
      // every test before the last one started.
      std::size_t last_started = 0;
      for (std::size_t i = 0; i < running.size(); ++i) {
        if (run_.started(running[i].record)) last_started = i;
      }
      for (; last_started > 0 && arrived.count(running.front().record) != 0; --last_started) {
        ended.push_back(running.front().record);
        running.erase(running.begin());
      }
    }

    RunInterrupted interrupted{request, {}, crashed_name, std::nullopt, crash ? crash_note : std::nullopt};
    for (const Running& test : running) {
      if (crash && test.thread != 0 && test.thread == request.thread_id) {
        interrupted.crashed_test = std::string(shape_.tests[test.id].name);
      }
    }
    for (const Running& test : running) interrupted.running.emplace_back(shape_.tests[test.id].name);
    try {
      for (const std::size_t r : ended) {
        start_before_result(r);
        report_result(std::move(arrived.at(r)), tracked[r].id);
      }
      for (const Running& test : running) {
        const TestEntry& entry = shape_.tests[test.id];
        FinishedTest finished{entry, {}, std::nullopt, {}};
        if (auto found = arrived.find(test.record); found != arrived.end()) {
          finished.captured_output = std::move(found->second.captured_output);
        } else if (test.thread != 0) {
          if (auto so_far = captured_so_far(test.thread)) finished.captured_output = std::move(*so_far);
        }
        const bool crashed = crash && entry.name == interrupted.crashed_test;
        finished.outcome = TestOutcome::failed_with_message(
            crashed ? crash_message(request, crash_note) : stop_message(request, entry, interrupted.crashed_test));
        start_before_result(test.record);
        report_result(std::move(finished), test.id);
      }
      (void)report_.finish();
      flush_output();
    } catch (const IoError& error) {
      interrupted.io_error = error;
    }
    outstanding_.clear();
    throw interrupted;
  }

  const LoopShape& shape_;
  RunContext::LoopSide run_;
  RunReport& report_;
  const RunSpan& span_;
  std::optional<HeldStdout> held_;  // the report's output, sent before this thread waits
  WorkerPool pool_;
  Outstanding outstanding_;
  DueTimes due_;
  // In an image that continues a run, by test id: its start was reported by an image before.
  std::vector<char> shown_before_;
  std::size_t next_ = 0;     // the id of the next test to announce
  std::vector<Job> staged_;  // announced, given to the job queue once the output is flushed
  ResultQueue::Batch batch_;  // results taken from the queue, reported up to batch_next_
  std::size_t batch_next_ = 0;
  std::optional<Clock::time_point> more_workers_at_;  // when a job still waits, another worker
  // With deferred starts: the records of the tests not reported, in start order, and whether the
  // first one's start has been shown.
  std::deque<std::size_t> unshown_;
  bool front_shown_ = false;
};

}  // namespace

bool run_tests(const RunOptions& options, const RunPlan& plan, ReportWriter& writer, LogFile* log_file,
               const ExecutionSettings& settings) {
  RunReport report(writer, log_file, options.show_output);
  RunSpan span{{}, plan.tests.size(), plan.shuffle_seed, take_resumed_run()};
  // In an image that continues a run: the tests not yet reported, those under suspicion one at a
  // time; the writers first stand where the image before left them.
  RunPlan continued;
  const RunPlan* loop_plan = &plan;
  if (span.resumed != nullptr) {
    if (span.resumed->test_count != plan.tests.size()) {
      exit_with_error("the run cannot go on after a crash: this image plans " + std::to_string(plan.tests.size()) +
                      " tests, the run had " + std::to_string(span.resumed->test_count));
    }
    mute_stdout(true);
    report.start(plan, Duration(span.resumed->elapsed_ns));
    report.replay(*span.resumed, plan.tests);
    std::vector<char> remaining(plan.tests.size(), 1);
    for (const HandedResult& result : span.resumed->results) remaining[result.id] = 0;
    std::vector<char> alone(plan.tests.size(), 0);
    for (const std::uint32_t id : span.resumed->one_at_a_time) alone[id] = 1;
    continued.filtered_out = plan.filtered_out;
    continued.shuffle_seed = plan.shuffle_seed;
    continued.threads = plan.threads;
    for (std::uint32_t id = 0; id < plan.tests.size(); ++id) {
      if (remaining[id] == 0) continue;
      span.plan_ids.push_back(id);
      continued.tests.push_back(plan.tests[id]);
      if (alone[id] != 0) continued.tests.back().serial = true;
    }
    loop_plan = &continued;
  } else {
    report.start(plan);
  }
  const LoopShape shape = shape_of_run(*loop_plan, writer, settings);
  auto context =
      std::make_shared<RunContext>(options, shape.records, settings.after_handover, shape.constrained,
                                   shape.concurrency == 1);
  const ActiveRun active(*context);
  {
    RunLoop loop(shape, context, report, span);
    loop.run();
  }
  // The end of the report goes out in one write, not in one per piece of the summary line.
  HeldStdout held;
  const bool passed = report.finish();
  held.flush();
  return passed;
}

PreparedRun prepare_run(const RunOptions& options, TestTable table) {
  install_capture_streams();
  install_terminate_handler();
  if (const Handover* resumed = resumed_run(); resumed != nullptr && !options.list) {
    // The run goes on: the same plan, shuffled by the seed the run started with, and the same log.
    RunOptions continued = options;
    continued.shuffle_seed = resumed->seed;
    return PreparedRun{plan_run(continued, table), LogFile::continue_if_asked(options.logfile)};
  }
  RunPlan plan = options.list ? plan_listing(options, table) : plan_run(options, table);
  return PreparedRun{std::move(plan), LogFile::create_if_asked(options.logfile)};
}

bool run_tests(const RunOptions& options, TestTable table, ReportWriter& writer, std::uint64_t concurrency,
               const ExecutionSettings& settings) {
  RunOptions planned = options;
  planned.test_threads = concurrency;
  PreparedRun prepared = prepare_run(planned, table);
  return run_tests(options, prepared.plan, writer, prepared.log(), settings);
}

bool run_console(const RunOptions& options, const RunPlan& plan, LogFile* log_file) {
  std::unique_ptr<ReportWriter> writer = make_run_writer(options, plan.threads);
  if (options.runner.junit_file) {
    writer = with_junit_file(std::move(writer), *options.runner.junit_file, options.show_output);
  }
  if (options.runner.observer != nullptr) writer = with_observer(std::move(writer), *options.runner.observer);
  return run_tests(options, plan, *writer, log_file);
}

bool detached_tests_running() { return WorkerPool::jobs_running(); }

}  // namespace harness
