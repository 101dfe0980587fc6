#include "harness/execution.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "harness/capture.hpp"
#include "harness/check.hpp"
#include "harness/log_file.hpp"
#include "harness/selection.hpp"
#include "harness/termination.hpp"
#include "harness/writer_factory.hpp"
#include "platform/error.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> live_test_threads{0};

// Ends the count of a live test thread, which starts before the thread is created so that no
// thread can be missed by detached_tests_running.
struct LiveThreadMark {
  LiveThreadMark() = default;
  ~LiveThreadMark() { --live_test_threads; }
  LiveThreadMark(const LiveThreadMark&) = delete;
  LiveThreadMark& operator=(const LiveThreadMark&) = delete;
};

// Results handed from test threads to the coordinating thread, in the order they finish.
class ResultQueue {
 public:
  void push(std::size_t id, FinishedTest test) {
    {
      std::lock_guard lock(mutex_);
      items_.emplace_back(id, std::move(test));
    }
    ready_.notify_one();
  }

  // The next result, waiting at most until `deadline` when one is given.
  std::optional<std::pair<std::size_t, FinishedTest>> pop(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    if (deadline) {
      ready_.wait_until(lock, *deadline, [&] { return !items_.empty(); });
    } else {
      ready_.wait(lock, [&] { return !items_.empty(); });
    }
    if (items_.empty()) return std::nullopt;
    auto item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<std::size_t, FinishedTest>> items_;
};

// A test's thread as the coordinating thread holds it, and whether the thread failed after
// handing over its result. Dropping it unjoined (fail-fast stop, I/O error) leaves the thread to
// finish unobserved; everything it uses is shared with it or copied into it.
struct TestThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> failed_after_result;

  TestThread() = default;
  TestThread(std::thread t, std::shared_ptr<std::atomic<bool>> failed)
      : thread(std::move(t)), failed_after_result(std::move(failed)) {}
  TestThread(TestThread&&) = default;
  TestThread& operator=(TestThread&&) = delete;
  ~TestThread() {
    if (thread.joinable()) thread.detach();
  }
};

// What every test thread shares with the coordinating thread; outlives the run when a stop
// leaves threads running.
struct RunContext {
  RunOptions options;
  std::function<void(const TestEntry&)> after_handover;
  ResultQueue queue;
};

void report_result(FinishedTest&& finished, RunTally& tally, ReportWriter& writer) {
  if (tally.log_file != nullptr) {
    tally.log_file->write(log_line(finished.entry, finished.outcome, finished.exec_time));
  }
  writer.test_result(finished.entry, finished.outcome, finished.exec_time,
                     finished.captured_output, tally);
  switch (finished.outcome.kind) {
    case TestOutcome::Kind::Ok:
      ++tally.passed;
      tally.successes.emplace_back(finished.entry, std::move(finished.captured_output));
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
      tally.failures.emplace_back(finished.entry,
                                  finished.captured_output + "note: " + finished.outcome.message);
      break;
    case TestOutcome::Kind::TimeLimitExceeded:
      ++tally.failed;
      tally.time_failures.emplace_back(finished.entry, std::move(finished.captured_output));
      break;
  }
}

// The body of a test thread: runs the test, hands the result over, then marks a failure that
// happens after an Ok result was handed over.
void test_thread_main(std::size_t id, const TestEntry& entry, RunContext& context,
                      std::atomic<bool>& failed_after) {
  const LiveThreadMark live;
  set_current_thread_name(std::string(entry.name));
  FinishedTest finished = run_test(entry, context.options);
  const bool passed = finished.outcome.kind == TestOutcome::Kind::Ok;
  context.queue.push(id, std::move(finished));
  try {
    if (context.after_handover) context.after_handover(entry);
  } catch (...) {
    if (passed) failed_after.store(true);
  }
}

// Runs `entry` on a thread of its own named after the test; the result goes to the context's
// queue. When the system cannot create more threads for now, the test runs on the calling
// thread instead and the returned TestThread holds no thread.
TestThread start_test(std::size_t id, const TestEntry& entry,
                      const std::shared_ptr<RunContext>& context) {
  auto failed_after = std::make_shared<std::atomic<bool>>(false);
  try {
    ++live_test_threads;
    std::thread thread([id, entry, context, failed_after] {
      test_thread_main(id, entry, *context, *failed_after);
    });
    return TestThread{std::move(thread), failed_after};
  } catch (const std::system_error& error) {
    --live_test_threads;
    if (error.code() != std::errc::resource_unavailable_try_again) {
      fatal_error("failed to spawn thread to run test: " + platform::error_debug(error.code()));
    }
  }
  const std::string coordinator_name = current_thread_name();
  set_current_thread_name(std::string(entry.name));
  context->queue.push(id, run_test(entry, context->options));
  set_current_thread_name(coordinator_name);
  return TestThread{};
}

// Waits for the test's thread to end; a thread that failed after reporting success turns its
// outcome into a failure.
void join_test(TestThread& test, FinishedTest& finished) {
  if (test.thread.joinable()) test.thread.join();
  if (test.failed_after_result && test.failed_after_result->load() &&
      finished.outcome.kind == TestOutcome::Kind::Ok) {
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
  for (std::size_t id = 0; id < tests.size(); ++id) {
    const TestEntry& entry = tests[id];
    writer.test_start(entry);
    FinishedTest finished;
    if (not_run(entry, context->options)) {
      finished = run_test(entry, context->options);
    } else {
      TestThread thread = start_test(id, entry, context);
      finished = std::move(context->queue.pop(std::nullopt)->second);
      join_test(thread, finished);
    }
    const bool stop = stops_run(finished.outcome, context->options);
    report_result(std::move(finished), tally, writer);
    if (stop) return;
  }
}

void run_concurrently(const std::vector<TestEntry>& tests,
                      const std::shared_ptr<RunContext>& context, std::uint64_t concurrency,
                      const ExecutionSettings& settings, RunTally& tally, ReportWriter& writer) {
  // Threads still in here when this returns early (fail-fast stop, I/O error) are left running.
  std::map<std::size_t, TestThread> running;
  std::deque<std::pair<std::size_t, Clock::time_point>> deadlines;
  std::size_t next = 0;

  while (next < tests.size() || !running.empty()) {
    while (running.size() < concurrency && next < tests.size()) {
      const std::size_t id = next++;
      const TestEntry& entry = tests[id];
      const auto deadline = Clock::now() + settings.warn_after;
      writer.test_start(entry);
      if (not_run(entry, context->options)) {
        // Not run: the result is there at once and needs no thread.
        context->queue.push(id, run_test(entry, context->options));
        running.emplace(id, TestThread{});
      } else {
        running.emplace(id, start_test(id, entry, context));
      }
      deadlines.emplace_back(id, deadline);
    }

    std::optional<std::pair<std::size_t, FinishedTest>> result;
    while (!result) {
      std::optional<Clock::time_point> until;
      if (!deadlines.empty()) until = deadlines.front().second;
      result = context->queue.pop(until);
      const auto now = Clock::now();
      while (!deadlines.empty() && deadlines.front().second <= now) {
        const std::size_t id = deadlines.front().first;
        deadlines.pop_front();
        // A test whose result has just arrived is still running at this point.
        if (running.count(id) != 0) writer.test_timeout(tests[id]);
      }
    }

    auto node = running.extract(result->first);
    FinishedTest finished = std::move(result->second);
    join_test(node.mapped(), finished);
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
  tally.filtered_out = table.size() - tests.size();
  tally.total = tests.size();
  const std::optional<std::uint64_t> seed = choose_seed(options);
  writer.run_start(tally.total, seed);
  if (seed) shuffle_selection(*seed, tests);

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

bool detached_tests_running() { return live_test_threads.load() > 0; }

}  // namespace harness
