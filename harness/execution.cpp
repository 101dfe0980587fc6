#include "harness/execution.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "harness/capture.hpp"
#include "harness/check.hpp"
#include "harness/failure_value.hpp"
#include "harness/selection.hpp"
#include "harness/writer_factory.hpp"
#include "platform/error.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> live_test_threads{0};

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

// What the coordinating thread keeps of a test thread: the thread itself and whether it failed
// after handing over its result.
struct TestThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> failed_after_result;
};

void report_result(FinishedTest&& finished, RunTally& tally, ReportWriter& writer) {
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

// Runs `entry` on a thread of its own named after the test; the result goes to `queue`. When
// the system cannot create more threads for now, the test runs on the calling thread instead.
// Returns the thread, or an empty TestThread when the test ran inline.
TestThread start_test(std::size_t id, const TestEntry& entry,
                      const std::shared_ptr<const RunOptions>& options,
                      const std::shared_ptr<ResultQueue>& queue) {
  auto failed_after = std::make_shared<std::atomic<bool>>(false);
  try {
    ++live_test_threads;
    std::thread thread([id, entry, options, queue, failed_after] {
      set_current_thread_name(std::string(entry.name));
      FinishedTest finished = run_test(entry, *options);
      const bool passed = finished.outcome.kind == TestOutcome::Kind::Ok;
      try {
        queue->push(id, std::move(finished));
      } catch (...) {
        if (passed) failed_after->store(true);
      }
      --live_test_threads;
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
  queue->push(id, run_test(entry, *options));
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

bool stops_run(const TestOutcome& outcome, const RunOptions& options) {
  return options.fail_fast && outcome.is_failure();
}

void run_serially(const std::vector<TestEntry>& tests,
                  const std::shared_ptr<const RunOptions>& options, RunTally& tally,
                  ReportWriter& writer) {
  auto queue = std::make_shared<ResultQueue>();
  for (std::size_t id = 0; id < tests.size(); ++id) {
    const TestEntry& entry = tests[id];
    writer.test_start(entry);
    FinishedTest finished;
    if (!options->run_tests || entry.ignore) {
      finished = run_test(entry, *options);
    } else {
      TestThread thread = start_test(id, entry, options, queue);
      finished = std::move(queue->pop(std::nullopt)->second);
      join_test(thread, finished);
    }
    const bool stop = stops_run(finished.outcome, *options);
    report_result(std::move(finished), tally, writer);
    if (stop) return;
  }
}

void run_concurrently(const std::vector<TestEntry>& tests,
                      const std::shared_ptr<const RunOptions>& options, std::uint64_t concurrency,
                      const ExecutionSettings& settings, RunTally& tally, ReportWriter& writer) {
  auto queue = std::make_shared<ResultQueue>();
  std::map<std::size_t, TestThread> running;
  std::deque<std::pair<std::size_t, Clock::time_point>> deadlines;
  std::size_t next = 0;

  while (next < tests.size() || !running.empty()) {
    while (running.size() < concurrency && next < tests.size()) {
      const std::size_t id = next++;
      const TestEntry& entry = tests[id];
      const auto deadline = Clock::now() + settings.warn_after;
      writer.test_start(entry);
      if (!options->run_tests || entry.ignore) {
        // Not run: the result is there at once and needs no thread.
        queue->push(id, run_test(entry, *options));
        running.emplace(id, TestThread{});
      } else {
        running.emplace(id, start_test(id, entry, options, queue));
      }
      deadlines.emplace_back(id, deadline);
    }

    std::optional<std::pair<std::size_t, FinishedTest>> result;
    while (!result) {
      std::optional<Clock::time_point> until;
      if (!deadlines.empty()) until = deadlines.front().second;
      result = queue->pop(until);
      const auto now = Clock::now();
      while (!deadlines.empty() && deadlines.front().second <= now) {
        const std::size_t id = deadlines.front().first;
        deadlines.pop_front();
        if (running.count(id) != 0) writer.test_timeout(tests[id]);
      }
    }

    auto node = running.extract(result->first);
    FinishedTest finished = std::move(result->second);
    join_test(node.mapped(), finished);
    const bool stop = stops_run(finished.outcome, *options);
    report_result(std::move(finished), tally, writer);
    if (stop) {
      // Tests still running are neither waited for nor reported.
      for (auto& [id, test] : running) {
        if (test.thread.joinable()) test.thread.detach();
      }
      return;
    }
  }
}

}  // namespace

BodyEnd invoke_body(const TestEntry& entry) {
  try {
    const int status = entry.body();
    if (status == 0) return {};
    return BodyEnd{true,
                   "the test returned a termination value with a non-zero status code (" +
                       std::to_string(status) + ") which indicates a failure",
                   {}};
  } catch (const TestFailure& failure) {
    return BodyEnd{true, failure.message(), {}};
  } catch (...) {
    return foreign_failure(entry, std::current_exception());
  }
}

TestOutcome settle_outcome(const TestEntry& entry, const BodyEnd& end,
                           std::optional<Duration> exec_time,
                           const std::optional<TimeOptions>& time_options) {
  TestOutcome outcome;
  switch (entry.should_panic) {
    case ShouldPanicMode::no:
      outcome = end.failed ? TestOutcome::failed() : TestOutcome::ok();
      break;
    case ShouldPanicMode::yes:
    case ShouldPanicMode::yes_with_message:
      if (!end.failed) {
        std::string location;
        if (!entry.source_file.empty()) {
          location = " at " + std::string(entry.source_file) + ":" +
                     std::to_string(entry.start_line) + ":" + std::to_string(entry.start_col);
        }
        outcome = TestOutcome::failed_with_message("test did not panic as expected" + location);
      } else if (entry.should_panic == ShouldPanicMode::yes) {
        outcome = TestOutcome::ok();
      } else if (end.text) {
        if (end.text->find(entry.expected_panic_message) != std::string::npos) {
          outcome = TestOutcome::ok();
        } else {
          outcome = TestOutcome::failed_with_message(
              "panic did not contain expected string\n      panic message: " +
              platform::debug_quote(*end.text) +
              "\n expected substring: " + platform::debug_quote(entry.expected_panic_message));
        }
      } else {
        outcome = TestOutcome::failed_with_message(
            "expected panic with string value,\n found non-string value: `" + end.type_name +
            "`\n     expected substring: " + platform::debug_quote(entry.expected_panic_message));
      }
      break;
  }
  if (outcome.kind == TestOutcome::Kind::Ok && time_options && time_options->ensure_time &&
      exec_time && *exec_time >= time_options->thresholds_for(entry.kind).critical) {
    outcome = TestOutcome::time_limit_exceeded();
  }
  return outcome;
}

FinishedTest run_test(const TestEntry& entry, const RunOptions& options) {
  if (!options.run_tests || entry.ignore) {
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
  RunTally tally;
  tally.show_output = options.show_output;
  const auto started = Clock::now();

  std::vector<TestEntry> tests = select_tests(options, table);
  tally.filtered_out = table.size() - tests.size();
  tally.total = tests.size();
  const std::optional<std::uint64_t> seed = choose_seed(options);
  writer.run_start(tally.total, seed);
  if (seed) shuffle_selection(*seed, tests);

  auto shared_options = std::make_shared<const RunOptions>(options);
  if (concurrency <= 1) {
    run_serially(tests, shared_options, tally, writer);
  } else {
    run_concurrently(tests, shared_options, concurrency, settings, tally, writer);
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
