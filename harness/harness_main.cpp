#include "harness/harness_main.hpp"
#include "harness/front_main.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "harness/core/backtrace_text.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/cli/command_line.hpp"
#include "harness/cli/runner_requests.hpp"
#include "harness/run/crash_handover.hpp"
#include "harness/run/execution.hpp"
#include "harness/run/isolation.hpp"
#include "harness/core/io_error.hpp"
#include "harness/core/running_test.hpp"
#include "harness/core/test_registry.hpp"
#include "harness/report/list_tests.hpp"
#include "harness/report/output.hpp"
#include "harness/report/trace.hpp"
#include "harness/run/run_stop.hpp"
#include "harness/run/termination.hpp"
#include "harness/run/worker_pool.hpp"
#include "platform/backtrace.hpp"
#include "platform/cleanup.hpp"
#include "platform/error.hpp"
#include "platform/file.hpp"
#include "platform/stop_signals.hpp"
#include "platform/system.hpp"
#include "platform/utf8.hpp"

namespace harness {
namespace {

int io_failure(const IoError& error) {
  (void)platform::write_stderr(error.message());
  return 101;
}

// A file that exists while the process runs: created here, removed only by a normal end.
void create_marker(const std::optional<std::string>& path, const char* variable) {
  if (!path) return;
  if (const std::error_code error = platform::touch_file(*path)) {
    fatal_error(std::string("cannot create the file that ") + variable + " names, " +
                platform::debug_quote(*path) + ": " + platform::error_debug(error));
  }
}

// The command line read: the help shown, a usage error or the options. An argument that is not
// valid Unicode ends the process.
ParseResult read_command_line(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (!platform::is_valid_utf8(argument)) {
      fatal_error("argument is not valid Unicode: " + platform::debug_quote(argument));
    }
  }
  return parse_run_options(arguments);
}

// The exit status for what the command line asked: 0 after the help, 101 after a usage error,
// else that of the listing or the run.
int answer(ParseResult& parsed, const RunnerRequests& runner, TestTable table) {
  if (std::holds_alternative<HelpShown>(parsed)) return 0;
  if (auto* usage = std::get_if<UsageError>(&parsed)) {
    (void)platform::write_stderr("error: " + usage->message + "\n");
    return 101;
  }
  RunOptions& options = std::get<RunOptions>(parsed);
  options.runner = runner;
  return run_with_options(options, table);
}

// What a front gives instead of the process's command line (front_main).
struct FrontCommandLine {
  const std::vector<std::string>* arguments = nullptr;
  void (*adjust)(RunnerRequests& runner) = nullptr;
  unsigned repeat = 1;
};

// harness_main over `tests`, already in name order, up to the exit: returns the status to exit
// with, unless the run ends the process itself (an interrupt, a test left running).
int run_main(int argc, char** argv, TestTable tests, const FrontCommandLine& front = {}) {
  platform::init_process();
  run_if_isolated_child(tests);
  set_current_thread_name("main");
  RunnerRequests runner = read_runner_requests();
  if (front.adjust != nullptr) front.adjust(runner);
  create_marker(runner.premature_exit_file, "TEST_PREMATURE_EXIT_FILE");
  // An image that continues a run after a crash: it reads the state handed over first, and says
  // nothing its first image said already.
  take_handover();
  if (continues_a_run()) quiet_command_line_warnings();
  ParseResult parsed =
      read_command_line(front.arguments != nullptr ? *front.arguments : platform::utf8_arguments(argc, argv));
  // Only a run starts what cleans up after it and what hears a stop: a listing, the help or a
  // usage error starts nothing, neither a process nor a thread. The watcher starts as a test first
  // starts a child or makes a temporary directory: a run of tests that do neither starts none.
  // The run's first worker thread starts here too, so that its start overlaps the run's
  // preparation.
  const RunOptions* options = std::get_if<RunOptions>(&parsed);
  const bool runs = options != nullptr && !options->list;
  if (runs) {
    const std::optional<std::string> on_crash = platform::get_env("HARNESS_ON_CRASH");
    const CrashPolicyRead policy = read_crash_policy(on_crash ? on_crash->c_str() : nullptr);
    if (policy.error) fatal_error(*policy.error);
    // A front's repeated run is several runs in one process: a fresh image would not know the round.
    set_crash_policy(front.repeat > 1 ? CrashPolicy::stop : policy.policy);
    remember_arguments(argc, argv);
    platform::arm_watcher("tests still running");
    platform::adopt_orphans();
    watch_run_stops();
    WorkerPool::start_spare();
  }
  int status = 0;
  try {
    status = answer(parsed, runner, tests);
    // A front's repeated run: the same plan again, failed when any round failed.
    for (unsigned round = 2; round <= front.repeat && runs; ++round) {
      (void)platform::write_stdout("\nRepeating all tests (iteration " + std::to_string(round) + ") . . .\n");
      const int again = answer(parsed, runner, tests);
      if (status == 0) status = again;
    }
  } catch (const RunInterrupted& interrupted) {
    if (interrupted.io_error) (void)io_failure(*interrupted.io_error);
    (void)platform::write_stderr(stop_notice(interrupted));
    if (interrupted.request.kind == platform::StopRequest::Kind::crash && interrupted.request.code == EXIT_CALL_CODE) {
      // An exit call from a test: no signal to end by, and never a pass. The thread that called it
      // is still inside exit, so this one must not run the exit handlers again.
      platform::stop_everything();
      platform::dismiss_watcher();
      std::_Exit(101);
    }
    platform::end_by_request(interrupted.request);
  }
  // An interrupt that came as the run ended, too late to stop it, still ends the process by its
  // signal: an interrupted run never reads as an ordinary pass or failure.
  if (const std::optional<platform::StopRequest> interrupt = platform::close_stop_requests()) {
    (void)platform::write_stderr(stop_notice(RunInterrupted{*interrupt, {}, {}, std::nullopt}));
    platform::end_by_request(*interrupt);
  }
  // The run ended as it should, passed or not: the runner must not take it for a crash.
  if (runner.premature_exit_file) (void)platform::remove_file(*runner.premature_exit_file);
  if (detached_tests_running()) {
    // A test that a stop left running and that did not end in time: what it started is ended and
    // its temporary directories removed here, and it must not see the process's statics torn down.
    platform::stop_everything();
    platform::dismiss_watcher();
    std::_Exit(status);
  }
  // What a test's children left running outside their groups (adopted as orphans) ends with the run.
  if (runs) platform::end_adopted_orphans(true);
  destroy_shared_objects();
  platform::dismiss_watcher();
  return status;
}

}  // namespace

int run_harness(const std::vector<std::string>& arguments, TestTable table) {
  return run_harness(arguments, table, RunnerRequests{});
}

int run_harness(const std::vector<std::string>& arguments, TestTable table, const RunnerRequests& runner) {
  ParseResult parsed = read_command_line(arguments);
  return answer(parsed, runner, table);
}

int run_with_options(const RunOptions& options, TestTable table) {
  try {
    if (!options.list && options.runner.shard) {
      create_marker(options.runner.shard_status_file, "TEST_SHARD_STATUS_FILE");
    }
    PreparedRun prepared = prepare_run(options, table);
    if (options.list) {
      // The listing goes out in pieces of HELD_STDOUT_LIMIT bytes, not in a write per test.
      HeldStdout held;
      StdoutStream out;
      list_tests(options, prepared.plan, out, prepared.log());
      held.flush();
      return 0;
    }
    trace::start();
    const bool passed = run_console(options, prepared.plan, prepared.log());
    trace::finish();
    return passed ? 0 : 101;
  } catch (const IoError& error) {
    return io_failure(error);
  }
}

// A table already in name order (as the tests of one file are, and those of files linked in name
// order) is run where it is: no table of pointers is built for it.
void harness_main(int argc, char** argv, TestTable table) {
  // Started as a run's watcher (Windows), the executable watches that run and nothing else.
  platform::run_if_watcher();
  // Before any test throws: the failure report of an exception shows where it was thrown.
  platform::capture_thrown_stacks(backtrace_style() != BacktraceStyle::off);
  if (strictly_ordered(table)) std::exit(run_main(argc, argv, table));
  std::exit(run_main(argc, argv, ordered_tests(table)));
}

void harness_main(int argc, char** argv) { harness_main(argc, argv, declared_tests()); }

void front_main(int argc, char** argv, const std::vector<std::string>& arguments, TestTable table,
                void (*adjust)(RunnerRequests& runner), unsigned repeat) {
  platform::run_if_watcher();
  const FrontCommandLine front{&arguments, adjust, repeat == 0 ? 1 : repeat};
  if (strictly_ordered(table)) std::exit(run_main(argc, argv, table, front));
  std::exit(run_main(argc, argv, ordered_tests(table), front));
}

int front_run(int argc, char** argv, const std::vector<std::string>& arguments, TestTable table,
              void (*adjust)(RunnerRequests& runner)) {
  platform::run_if_watcher();
  platform::capture_thrown_stacks(backtrace_style() != BacktraceStyle::off);
  const FrontCommandLine front{&arguments, adjust, 1};
  if (strictly_ordered(table)) return run_main(argc, argv, table, front);
  return run_main(argc, argv, ordered_tests(table), front);
}

}  // namespace harness
