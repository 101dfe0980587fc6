// Integration tests of how `yex new-alarm` takes in the body of a new alarm. Each test runs the
// built CLI in a sandbox home of its own and judges its exit status and standard error.

#include <string>

#include "harness/check.hpp"
#include "harness/harness_main.hpp"
#include "harness/test_entry.hpp"
#include "harness/text.hpp"
#include "sandbox_fixture.hpp"

namespace {

using harness::fail;
using intake::CliRun;

bool contains(const std::string& text, std::string_view marker) {
  return text.find(marker) != std::string::npos;
}

// Runs the command to its end; a CLI that fails to start or outlives its deadline fails the test.
CliRun run_cli(const platform::Command& command,
               harness::SourceLocation location = harness::SourceLocation::current()) {
  try {
    return intake::run_to_end(command, location);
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
  command.arg("new-alarm").arg("test-id").arg("+1h");
  command.input("stdin reminder body");
  const CliRun run = run_cli(command);
  const std::string err = harness::decode_utf8_lossy(run.err);
  const std::string out = harness::decode_utf8_lossy(run.out);
  if (!run.status.success()) {
    fail("expected success; status=" + run.status.debug() + " stdout=" + out + " stderr=" + err);
  }
  if (!contains(err, "NEW-ALARM-SCHEDULED")) fail("expected scheduled status; stderr=" + err);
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
  const CliRun run = run_cli(command);
  const std::string err = harness::decode_utf8_lossy(run.err);
  if (!run.status.success()) fail("expected success; status=" + run.status.debug() + " stderr=" + err);
  if (!contains(err, "NEW-ALARM-SCHEDULED")) fail("expected scheduled status; stderr=" + err);
}

void positional_mangled_body_rejected() {
  const platform::TempDir home = sandbox_home();
  platform::Command command = intake::make_cli_command(home.path());
  command.arg("new-alarm").arg("test-id").arg("+1h").arg("--").arg("C:/Program Files/Git/gsd-plan-phase 19");
  const CliRun run = run_cli(command);
  const std::string err = harness::decode_utf8_lossy(run.err);
  if (run.status.success()) fail("expected non-zero exit; stderr=" + err);
  if (contains(err, "MSYS-mangled")) return;
  if (contains(err, "NEW-ALARM-INVALID")) return;
  fail("expected rejection diagnostic; stderr=" + err);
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
