// Integration tests of how `yex new-alarm` takes in the body of a new alarm. Each test runs the
// built CLI in a sandbox home of its own and judges its exit status and standard error. A failure
// message takes the streams it shows out of the run (`+ std::move(run.err)`): the CLI's output,
// however long, is then released as soon as the message holds it, before the failure is
// reported.

#include <string>
#include <utility>

#include "cli_run.hpp"
#include "harness/core/check.hpp"
#include "harness/harness_main.hpp"
#include "harness/core/test_entry.hpp"
#include "sandbox_fixture.hpp"

namespace {

using harness::fail;
using intake::CliRun;

// Runs the command to its end; a CLI that fails to start or outlives its deadline fails the test.
CliRun run_cli(const platform::Command& command,
               harness::SourceLocation location = harness::SourceLocation::current()) {
  try {
    return intake::cli_run(intake::run_to_end(command, location));
  } catch (const platform::SpawnError& error) {
    fail("spawn yex: " + error.debug(), location);
  }
}

platform::TempDir sandbox_home(harness::SourceLocation location = harness::SourceLocation::current()) {
  try {
    return intake::create_sandbox_home();
  } catch (const std::filesystem::filesystem_error& error) {
    fail("set-up step `create sandbox home` failed: " + intake::describe(error), location);
  }
}

void stdin_body_accepted() {
  const platform::TempDir home = sandbox_home();
  platform::Command command = intake::make_cli_command(home.path());
  command.arg("new-alarm").arg("test-id").arg("+1h").input("stdin reminder body");
  CliRun run = run_cli(command);
  if (!run.status.success()) {
    fail("expected success; status=" + run.status.debug() + " stdout=" + std::move(run.out) +
         " stderr=" + std::move(run.err));
  }
  if (!run.err.contains("NEW-ALARM-SCHEDULED")) {
    fail("expected scheduled status; stderr=" + std::move(run.err));
  }
}

void message_file_body_accepted() {
  const platform::TempDir home = sandbox_home();
  const auto message_file = home.path() / "msg.txt";
  try {
    intake::write_file(message_file, "reminder from file\n");
  } catch (const std::filesystem::filesystem_error& error) {
    fail("set-up step `write msg.txt` failed: " + intake::describe(error));
  }
  platform::Command command = intake::make_cli_command(home.path());
  command.arg("new-alarm").arg("test-id").arg("+1h").arg("--message-file").arg(message_file.string());
  CliRun run = run_cli(command);
  if (!run.status.success()) fail("expected success; status=" + run.status.debug() + " stderr=" +
                                  std::move(run.err));
  if (!run.err.contains("NEW-ALARM-SCHEDULED")) fail("expected scheduled status; stderr=" + std::move(run.err));
}

void positional_mangled_body_rejected() {
  const platform::TempDir home = sandbox_home();
  platform::Command command = intake::make_cli_command(home.path());
  command.arg("new-alarm").arg("test-id").arg("+1h");
  command.arg("--").arg("C:/Program Files/Git/gsd-plan-phase 19");
  CliRun run = run_cli(command);
  if (run.status.success()) fail("expected non-zero exit; stderr=" + std::move(run.err));
  if (run.err.contains("MSYS-mangled")) return;
  if (run.err.contains("NEW-ALARM-INVALID")) return;
  fail("expected rejection diagnostic; stderr=" + std::move(run.err));
}

}  // namespace

// The registered tests, sorted by name. Positions are those of the test functions' names above.
const harness::TestEntry TESTS[] = {
    {.name = "message_file_body_accepted", .source_file = "tests/new_alarm_intake.cpp",
     .start_line = 53, .start_col = 6, .end_line = 53, .end_col = 32,
     .kind = harness::TestKind::integration, .body = harness::test_body<&message_file_body_accepted>},
    {.name = "positional_mangled_body_rejected", .source_file = "tests/new_alarm_intake.cpp",
     .start_line = 69, .start_col = 6, .end_line = 69, .end_col = 38,
     .kind = harness::TestKind::integration, .body = harness::test_body<&positional_mangled_body_rejected>},
    {.name = "stdin_body_accepted", .source_file = "tests/new_alarm_intake.cpp",
     .start_line = 39, .start_col = 6, .end_line = 39, .end_col = 25,
     .kind = harness::TestKind::integration, .body = harness::test_body<&stdin_body_accepted>},
};

int main(int argc, char** argv) { harness::harness_main(argc, argv, TESTS); }
