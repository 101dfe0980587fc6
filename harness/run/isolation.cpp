#include "harness/run/isolation.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/core/capture.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/core/running_test.hpp"
#include "harness/run/isolation_scratch.hpp"
#include "harness/run/outcome_memory.hpp"
#include "harness/run/outcome_rules.hpp"
#include "harness/run/process_ending.hpp"
#include "harness/run/run_test.hpp"
#include "harness/run/termination.hpp"
#include "platform/cleanup.hpp"
#include "platform/process.hpp"
#include "platform/stop_signals.hpp"
#include "platform/system.hpp"
#include "platform/temp_dir.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* PROTOCOL_VARIABLE = "HARNESS_CHILD_PROTOCOL";
constexpr const char* TEST_VARIABLE = "HARNESS_CHILD_TEST";
constexpr const char* RESULT_VARIABLE = "HARNESS_CHILD_RESULT";
constexpr std::string_view PROTOCOL = "3";
constexpr std::string_view RECORD_HEAD = "harness isolated test 3\n";
constexpr std::string_view RECORD_END = "end\n";

const char* const KIND_NAMES[] = {"ok", "failed", "failed-with-message", "ignored", "time-limit-exceeded"};

// ---- The record the child writes ---------------------------------------------------------------
//
//   harness isolated test 3
//   <kind> <skipped 0|1> <a failure report came to the backtrace note 0|1> <nanoseconds the test took>
//   <bytes of the skip reason> <bytes of the message> <bytes of the properties>
//   <the reason><the message><the properties>end
//
// The properties, each "<bytes of the name> <bytes of the value>\n<name><value>".
//
// The time is the test's own, as a thread would measure it: the process's start and end are the
// harness's cost, not the test's.

std::string outcome_record(const FinishedTest& finished) {
  const std::string_view reason = finished.skipped ? finished.entry.ignore_message : std::string_view();
  std::string record(RECORD_HEAD);
  record += KIND_NAMES[static_cast<int>(finished.outcome.kind)];
  record += finished.skipped ? " 1" : " 0";
  record += backtrace_note_written() ? " 1 " : " 0 ";
  record += std::to_string(finished.exec_time.value_or(Duration::zero()).count()) + "\n";
  std::string properties;
  for (const auto& [name, value] : finished.properties) {
    properties += std::to_string(name.size()) + " " + std::to_string(value.size()) + "\n" + name + value;
  }
  record += std::to_string(reason.size()) + " " + std::to_string(finished.outcome.message.size()) + " " +
            std::to_string(properties.size()) + "\n";
  record += reason;
  record += finished.outcome.message;
  record += properties;
  record += RECORD_END;
  return record;
}

// The properties of a record, or nothing when `text` is not a whole list of them.
std::optional<TestProperties> parse_properties(std::string_view text) {
  TestProperties properties;
  while (!text.empty()) {
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string_view::npos) return std::nullopt;
    std::istringstream sizes{std::string(text.substr(0, line_end))};
    std::size_t name_size = 0;
    std::size_t value_size = 0;
    if (!(sizes >> name_size >> value_size) || !(sizes >> std::ws).eof()) return std::nullopt;
    text.remove_prefix(line_end + 1);
    if (name_size > text.size() || value_size > text.size() - name_size) return std::nullopt;
    properties.emplace_back(text.substr(0, name_size), text.substr(name_size, value_size));
    text.remove_prefix(name_size + value_size);
  }
  return properties;
}

struct Reported {
  TestOutcome outcome;
  bool skipped = false;
  bool note_written = false;
  Duration exec_time{};
  std::string reason;
  TestProperties properties;
};

// The outcome in `record`, or nothing when it is not a whole record of this protocol.
std::optional<Reported> parse_record(const std::string& record) {
  if (record.compare(0, RECORD_HEAD.size(), RECORD_HEAD) != 0) return std::nullopt;
  std::istringstream in(record.substr(RECORD_HEAD.size()));
  std::string kind;
  int skipped = -1;
  int note = -1;
  Duration::rep nanoseconds = -1;
  std::size_t reason_size = 0;
  std::size_t message_size = 0;
  std::size_t properties_size = 0;
  if (!(in >> kind >> skipped >> note >> nanoseconds >> reason_size >> message_size >> properties_size) ||
      in.get() != '\n') {
    return std::nullopt;
  }
  if ((skipped != 0 && skipped != 1) || (note != 0 && note != 1) || nanoseconds < 0) return std::nullopt;
  Reported reported;
  bool known = false;
  for (int i = 0; i < static_cast<int>(std::size(KIND_NAMES)); ++i) {
    if (kind == KIND_NAMES[i]) {
      reported.outcome.kind = static_cast<TestOutcome::Kind>(i);
      known = true;
    }
  }
  const std::size_t body = RECORD_HEAD.size() + static_cast<std::size_t>(in.tellg());
  if (!known || reason_size > record.size() || message_size > record.size() || properties_size > record.size() ||
      record.size() != body + reason_size + message_size + properties_size + RECORD_END.size() ||
      record.compare(record.size() - RECORD_END.size(), RECORD_END.size(), RECORD_END) != 0) {
    return std::nullopt;
  }
  reported.skipped = skipped == 1;
  reported.note_written = note == 1;
  reported.exec_time = Duration(nanoseconds);
  reported.reason = record.substr(body, reason_size);
  reported.outcome.message = record.substr(body + reason_size, message_size);
  std::optional<TestProperties> properties =
      parse_properties(std::string_view(record).substr(body + reason_size + message_size, properties_size));
  if (!properties) return std::nullopt;
  reported.properties = std::move(*properties);
  return reported;
}

std::optional<ReportedEnd> reported_end(const std::optional<Reported>& reported) {
  if (!reported) return std::nullopt;
  if (reported->outcome.is_failure()) return ReportedEnd::failed;
  return reported->outcome.kind == TestOutcome::Kind::Ignored ? ReportedEnd::skipped : ReportedEnd::passed;
}

// The command that runs this executable, under the run's wrapper when it has one.
platform::Command own_command(const std::vector<std::string>& wrapper) {
  // Looked up once: the executable a run started from stays the one its tests run from.
  static const std::string executable = platform::path_bytes(platform::current_executable());
  if (wrapper.empty()) return platform::Command(executable);
  platform::Command command(wrapper.front());
  for (std::size_t i = 1; i < wrapper.size(); ++i) command.arg(wrapper[i]);
  command.arg(executable);
  return command;
}

// A failure of the test that names what the run could not do for it.
FinishedTest run_failure(const TestEntry& entry, std::string_view what, std::string_view why) {
  std::string note = "note: ";
  note.append(what).append(": ").append(why).append("\n");
  return FinishedTest{entry, TestOutcome::failed(), std::nullopt, std::move(note)};
}

// The test's scratch directory, in the run's temporary directory; throws std::runtime_error,
// naming that directory and the system's reason, when it cannot be made (TMPDIR missing, a file,
// full): the test then fails with it as a process that could not be started.
IsolationScratch make_scratch() {
  try {
    return IsolationScratch();
  } catch (const std::filesystem::filesystem_error& error) {
    throw std::runtime_error("no scratch directory could be made for it in the temporary directory \"" +
                    platform::path_bytes(platform::scratch_root()) + "\": " + error.code().message());
  }
}

// run_isolated past the check for a test not to run; `process_ran` turns true once the test's
// process has run, so that an exception says which side of that it came from.
FinishedTest run_in_a_process(const TestEntry& entry, const RunOptions& options, bool& process_ran) {
  const unsigned timeout_ms = entry.timeout_ms != 0 ? entry.timeout_ms : options.runner.test_timeout_ms;
  const IsolationScratch scratch = make_scratch();
  const OutcomeMemory outcome_memory;
  // What the test makes in temporary directories lands in the run's own, which the run removes
  // however the test's process ends.
  const std::optional<std::filesystem::path> tmp = scratch.tmp();
  platform::Command command = own_command(options.runner.wrapper);
  command.env(PROTOCOL_VARIABLE, std::string(PROTOCOL))
      .env(TEST_VARIABLE, std::string(entry.name))
      .env(RESULT_VARIABLE, outcome_memory.token())
      .share(outcome_memory.shared());
  // Without capture the process writes where a test on a thread would, as it writes: its output to
  // standard output, its failure report to standard error, never in a piece of the run's report.
  if (options.no_capture) {
    command.inherit_output();
  } else {
    command.merge_output().end_with_child();
  }
  if (tmp) {
    for (const char* variable : {"TEST_TMPDIR", "TMPDIR", "TMP", "TEMP"}) command.env(variable, platform::path_bytes(*tmp));
  }
  if (timeout_ms != 0) command.deadline(std::chrono::milliseconds(timeout_ms));
  const auto started = Clock::now();
  platform::ProcessResult result = command.run();
  process_ran = true;
  std::optional<Duration> exec_time;
  if (options.time_options) exec_time = std::chrono::duration_cast<Duration>(Clock::now() - started);

  // Kept where the runner read it: a long output is held once, not once more as a copy.
  CapturedOutput output(std::exchange(result.out, {}));
  std::optional<Reported> reported;
  if (!result.timed_out) reported = parse_record(outcome_memory.take());
  // A test that reported its outcome took the time it measured itself; one that did not, the
  // whole life of its process.
  if (reported && exec_time) exec_time = reported->exec_time;
  const EndingVerdict verdict =
      judge_ending(entry.expected_end, result.status, result.timed_out, reported_end(reported), timeout_ms);
  // The process left the note on backtraces out of its failure report; the run shows it once.
  if (reported && reported->note_written) {
    const std::string note = claim_backtrace_note();
    if (options.no_capture) {
      (void)platform::write_stderr(note);
    } else {
      output.append(note);
    }
  }
  // The run's own note on how the process ended is the report's, shown with the test's failure.
  output.append(verdict.note);
  if (verdict.take == EndingVerdict::Take::failed) {
    // A failure the test reported keeps its message beside the note.
    TestOutcome outcome =
        reported && reported->outcome.is_failure() ? std::move(reported->outcome) : TestOutcome::failed();
    FinishedTest failed{entry, std::move(outcome), exec_time, std::move(output)};
    if (reported) failed.properties = std::move(reported->properties);
    return failed;
  }
  if (verdict.take == EndingVerdict::Take::passed) {
    FinishedTest passed{entry, with_time_check(entry, TestOutcome::ok(), exec_time, options.time_options), exec_time,
                        std::move(output)};
    if (reported) passed.properties = std::move(reported->properties);
    return passed;
  }
  FinishedTest finished{entry, with_time_check(entry, std::move(reported->outcome), exec_time, options.time_options),
                        exec_time, std::move(output)};
  finished.properties = std::move(reported->properties);
  if (reported->skipped && finished.outcome.kind == TestOutcome::Kind::Ignored) {
    finished.entry.has_ignore_message = true;
    finished.entry.ignore_message = intern(std::move(reported->reason));
    finished.skipped = true;
  }
  return finished;
}

// The place of this process's outcome record, mapped before its test runs; a process that cannot
// map it cannot report, and ends before the test with the reason.
OutcomeSlot attach_outcome_slot(const std::string& token) {
  try {
    return OutcomeSlot(token);
  } catch (const std::system_error& error) {
    exit_with_error("cannot map the memory the run gave for the test's outcome: " + std::string(error.what()));
  }
}

}  // namespace

bool runs_isolated(const TestEntry& entry, const RunOptions& options) {
  return entry.isolated || entry.timeout_ms != 0 || options.runner.isolate_all;
}

FinishedTest run_isolated(const TestEntry& entry, const RunOptions& options) {
  if (not_run(entry, options)) return FinishedTest{entry, TestOutcome::ignored(), std::nullopt, {}};
  // Whatever the run fails to do for one test (memory refused, no descriptor, no thread, no
  // scratch directory) fails that test alone: thrown out of a worker, it would end the run
  // unreported and look like the test's crash.
  bool process_ran = false;
  const std::string_view what = "the test's process could not be started";
  const RecordedTask task(entry.name);
  try {
    return run_in_a_process(entry, options, process_ran);
  } catch (const platform::SpawnError& error) {
    return run_failure(entry, process_ran ? "the run could not judge the test's process" : what, error.debug());
  } catch (const std::bad_alloc&) {
    return run_failure(entry, process_ran ? "the run could not judge the test's process" : what,
                       "out of memory (std::bad_alloc)");
  } catch (const std::exception& error) {
    return run_failure(entry, process_ran ? "the run could not judge the test's process" : what, error.what());
  }
}

FinishedTest run_in_its_mode(const TestEntry& entry, const RunOptions& options) {
  return runs_isolated(entry, options) ? run_isolated(entry, options) : run_test(entry, options);
}

void run_if_isolated_child(TestTable tests) {
  const std::optional<std::string> protocol = platform::get_env(PROTOCOL_VARIABLE);
  if (!protocol) return;
  const std::string name = platform::get_env(TEST_VARIABLE).value_or("");
  const std::optional<std::string> result_token = platform::get_env(RESULT_VARIABLE);
  // Not for the processes the test starts, which may be harness executables themselves.
  for (const char* variable : {PROTOCOL_VARIABLE, TEST_VARIABLE, RESULT_VARIABLE}) {
    platform::unset_env(variable);
  }
  if (*protocol != PROTOCOL || !result_token) {
    exit_with_error("this test executable runs isolated tests by protocol " + std::string(PROTOCOL) + ", not \"" +
                    *protocol + "\"");
  }
  const TestEntry* entry = nullptr;
  for (const TestEntry& candidate : tests) {
    if (candidate.name == name) entry = &candidate;
  }
  if (entry == nullptr) {
    exit_with_error("no test is named \"" + name + "\"");
  }
  OutcomeSlot outcome_slot = attach_outcome_slot(*result_token);
  // A crash ends what the test started and removes its temporary directories before the process
  // dies by its signal, which the run reads from its status.
  platform::end_at_stop_requests();
  platform::prepare_thread_for_crashes();
  // The test's writes to std::cout and std::cerr reach the descriptors as they are made, in
  // order with everything else the process writes; a terminate is reported as in a run.
  install_capture_streams();
  install_terminate_handler();
  // The run shows the note on backtraces once, for whichever of its tests comes to it first.
  defer_backtrace_note();
  RunOptions options;
  options.no_capture = true;  // the run reads the process's own streams
  // Timed for the record; the run applies its own time limits to the time.
  options.time_options = TimeOptions{};
  platform::set_os_thread_name(entry->name);
  set_report_thread_name(entry->name);
  // The run that started this process chose to run the test: an ignored test that --ignored or
  // --include-ignored (or a front's explicit selection) asked for runs here too.
  TestEntry chosen = *entry;
  chosen.ignore = false;
  const FinishedTest finished = run_test(chosen, options);
  // A stop signal the test raised at its own thread waits there, blocked: the process still ends
  // by it, before it reports an outcome.
  if (const std::optional<platform::StopRequest> raised = platform::close_stop_requests()) {
    platform::end_by_request(*raised);
  }
  const bool written = outcome_slot.deliver(outcome_record(finished));
  destroy_shared_objects();
  std::exit(written ? 0 : 101);
}

}  // namespace harness
