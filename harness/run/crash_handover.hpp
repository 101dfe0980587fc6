#pragma once
// A run that goes on after a test crashed the process: the policy that asks for it, what the
// crashed image hands to the fresh image of the same executable that continues the run, and the
// note a crash leaves for its test's failure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/core/outcome.hpp"

namespace harness {

// What a crash of the process in thread mode does to the run (HARNESS_ON_CRASH).
enum class CrashPolicy {
  go_on,  // "continue", the default: the run goes on in a fresh image
  stop,   // "stop": the run ends at the crash, its report finished
};

// HARNESS_ON_CRASH's value read: unset, empty or "continue" goes on, "stop" stops; anything else
// is refused with the reason as `error`.
struct CrashPolicyRead {
  CrashPolicy policy = CrashPolicy::go_on;
  std::optional<std::string> error;
};
CrashPolicyRead read_crash_policy(const char* value);

// The policy of this process's runs; go_on until set.
void set_crash_policy(CrashPolicy policy);
CrashPolicy crash_policy();

// One result the run had reported before the hand-over, as the fresh image replays it.
struct HandedResult {
  std::uint32_t id = 0;  // the test's place in the run's plan
  TestOutcome::Kind kind = TestOutcome::Kind::Ok;
  bool skipped = false;
  unsigned tries = 0;
  std::optional<std::int64_t> exec_ns;
  std::string message;  // a FailedWithMessage's message
  // A skip's reason (it replaces the declared one).
  bool has_ignore_message = false;
  std::string ignore_message;
  std::string output;  // the captured output, as the writers were given it
  TestProperties properties;  // what the test recorded (record_property)
};

// The state of a run handed from a crashed image to the next one.
struct Handover {
  std::uint32_t generation = 0;  // how many images have handed the run over, this one included
  std::uint64_t test_count = 0;  // the tests of the plan, to check that the fresh image plans the same run
  std::optional<std::uint64_t> seed;
  std::int64_t elapsed_ns = 0;  // the run's time until the hand-over
  bool backtrace_note_written = false;  // the once-per-run note of failure reports
  std::vector<HandedResult> results;        // in the order they were reported
  std::vector<std::uint32_t> starts_shown;  // tests whose start was reported and whose result was not
  std::vector<std::uint32_t> one_at_a_time;  // tests under suspicion: each runs alone
};

// The bytes of `handover`, and back; decode_handover returns nothing for bytes it did not make.
std::string encode_handover(const Handover& handover);
std::optional<Handover> decode_handover(std::string_view bytes);

// Reads the run handed over to this image, when it was started to continue one: called once at
// start-up, before the run. Ends the process with status 101 when the hand-over cannot be read.
void take_handover();
// The run handed over to this image, or nullptr; it lives as long as the process. Once the run
// has taken it (take_resumed_run, as it starts), nullptr: a later run of the process is its own.
const Handover* resumed_run();
const Handover* take_resumed_run();
// Whether this image was started to continue a run (taken or not).
bool continues_a_run();

// Keeps the process's arguments for the fresh image. Called once at start-up.
void remember_arguments(int argc, char** argv);

// Replaces the process with a fresh image that continues the run from `handover`. Returns only
// when that fails, with the reason.
std::string continue_in_fresh_image(const Handover& handover);

// What ended the process, beyond a signal, for the failure of the test on thread `thread_id`:
// std::terminate's reason, or an exit call. Kept until taken; the last one given wins.
void leave_crash_note(std::uint64_t thread_id, std::string note);
// The note left for thread `thread_id`, if any.
std::optional<std::string> take_crash_note(std::uint64_t thread_id);

}  // namespace harness
