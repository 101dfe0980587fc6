/*
 * Records timed slices of a run and writes them as one JSON trace file. start() turns recording on
 * when the environment names a path; from then on slice() appends to a shared list under a mutex,
 * both for direct callers and for commands the platform reports through the observer. finish()
 * turns recording off, builds the JSON in memory and replaces the file. Without a path, slice()
 * and finish() return at once.
 */
#include "harness/report/trace.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "harness/report/json_text.hpp"
#include "platform/error.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

namespace harness::trace {
namespace {

// Name and outcome are copied, since the caller's text may be gone by the time finish() reads
// them; the category stays a view and must remain valid until then.
struct Slice {
  std::string name;
  std::string_view category;  // one of the literals the callers pass
  Clock::time_point begun;
  Clock::time_point ended;
  std::uint64_t thread;
  std::string outcome;
};

struct Trace {
  std::mutex mutex;
  std::string path;
  Clock::time_point origin;
  std::uint64_t coordinator = 0;
  std::vector<Slice> slices;
};

Trace& the_trace() {
  static Trace trace;
  return trace;
}

// A program's own name, without its directory, for its slice.
std::string_view base_name(std::string_view program) {
  // When there is no slash the whole string is the name; both separators count, so "C:\bin/cc"
  // gives "cc".
  const std::size_t slash = program.find_last_of("/\\");
  return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

void observe_command(const std::string& program, Clock::time_point begun, Clock::time_point ended) {
  slice(base_name(program), "process", begun, ended);
}

// Microseconds since the trace began, to the nanosecond.
std::string micros(Clock::time_point at, Clock::time_point origin) {
  // 1234567 ns becomes "1234.567": the remainder is padded to three digits, without which 1005 ns
  // would read as 1.5 instead of 1.005.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at - origin).count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ns / 1000), static_cast<long long>(ns % 1000));
  return text;
}

}  // namespace

void start() {
  const char* path = std::getenv("HARNESS_TRACE");
  if (path == nullptr || *path == '\0') return;
  Trace& trace = the_trace();
  trace.path = path;
  trace.origin = Clock::now();
  trace.coordinator = platform::current_thread_id();
  platform::set_command_observer(&observe_command);
  // Set last, so the path, origin and coordinator are in place before slice() starts recording.
  detail::on.store(true);
}

void slice(std::string_view name, std::string_view category, Clock::time_point begun, Clock::time_point ended,
           std::string_view outcome) {
  if (!enabled()) return;
  // Built before the lock is taken, so the string copies don't hold up other threads.
  Slice recorded{std::string(name), category, begun, ended, platform::current_thread_id(), std::string(outcome)};
  Trace& trace = the_trace();
  std::lock_guard lock(trace.mutex);
  trace.slices.push_back(std::move(recorded));
}

std::string_view outcome_word(const TestOutcome& outcome) {
  switch (outcome.kind) {
    case TestOutcome::Kind::Ok: return "ok";
    case TestOutcome::Kind::Ignored: return "ignored";
    case TestOutcome::Kind::TimeLimitExceeded: return "time limit exceeded";
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage: return "failed";
  }
  return "failed";
}

void finish() {
  if (!enabled()) return;
  // Turned off before anything is written, so a later call to finish() returns at the check above
  // and doesn't replace the file with an empty trace.
  detail::on.store(false);
  platform::set_command_observer(nullptr);
  Trace& trace = the_trace();
  std::lock_guard lock(trace.mutex);
  std::string json = "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n";
  json += "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"tid\":" + std::to_string(trace.coordinator) +
          ",\"args\":{\"name\":\"harness run\"}},\n";
  json += "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":" + std::to_string(trace.coordinator) +
          ",\"args\":{\"name\":\"coordinating thread\"}}";
  for (const Slice& slice : trace.slices) {
    // The comma leads each slice because the two metadata events always come before it, so no
    // trailing comma is left however many slices there are.
    json += ",\n{\"name\":\"" + escape_json_string(slice.name) + "\",\"cat\":\"" + std::string(slice.category) +
            "\",\"ph\":\"X\",\"pid\":1,\"tid\":" + std::to_string(slice.thread) +
            ",\"ts\":" + micros(slice.begun, trace.origin) + ",\"dur\":" + micros(slice.ended, slice.begun) +
            ",\"args\":{";
    if (!slice.outcome.empty()) json += "\"outcome\":\"" + escape_json_string(slice.outcome) + "\"";
    json += "}}";
  }
  json += "\n]}\n";
  trace.slices.clear();
  // A failed write is reported on standard error and not thrown, so a lost trace doesn't end the
  // run with an error.
  if (const std::error_code error = platform::replace_file(trace.path, json)) {
    (void)platform::write_stderr("error: cannot write the trace that HARNESS_TRACE names, " +
                                 platform::debug_quote(trace.path) + ": " + platform::error_debug(error) + "\n");
  }
}

}  // namespace harness::trace
