// Integration tests of how `yex new-alarm` takes in the body of a new alarm. Each test runs the
// built CLI in a sandbox home of its own and judges its exit status and standard error. A failure
// message takes the streams it shows out of the run (`+ std::move(run.err)`): the CLI's output,
// however long, is then released as soon as the message holds it, before the failure is
// reported.

#include <filesystem>
#include <string>
#include <utility>

#include "cli_run.hpp"
#include "harness/harness.hpp"
#include "sandbox_fixture.hpp"

// Two helpers that fail the calling test on a set-up error, then the three tests.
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

HARNESS_TEST(stdin_body_accepted, harness::kind::integration) {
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

HARNESS_TEST(message_file_body_accepted, harness::kind::integration) {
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

HARNESS_TEST(positional_mangled_body_rejected, harness::kind::integration) {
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

// The three tests run under harness::main, which gathers them into one table in name order.
