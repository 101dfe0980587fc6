// The three intake checks as a GoogleTest executable: the peer that the harness is compared with.
// It uses the suite's own fixture and child-process runner, so the difference is the harness.
//
//   BIN_EXE_yex=/path/to/yex gtest_intake

#include <gtest/gtest.h>

#include <string>

#include "harness/core/text.hpp"
#include "sandbox_fixture.hpp"

namespace {

// Each test creates a sandbox home, builds a CLI command for it, runs it and checks the exit
// status before searching the decoded standard error for a marker. An ASSERT that fails returns
// from the test, so the marker is examined only when the status was as expected. The home is
// declared before the command and so is destroyed after it.
bool has(const std::string& text, const char* marker) { return text.find(marker) != std::string::npos; }

TEST(NewAlarmIntake, message_file_body_accepted) {
  const platform::TempDir home = intake::create_sandbox_home();
  const auto message_file = home.path() / "msg.txt";
  // The file has to exist before run(), since the command line passes only its path.
  intake::write_file(message_file, "reminder from file\n");
  platform::Command command = intake::make_cli_command(home.path());
  command.arg("new-alarm").arg("test-id").arg("+1h").arg("--message-file").arg(message_file.string());
  const platform::ProcessResult run = command.run();
  const std::string err = harness::decode_utf8_lossy(run.err);
  ASSERT_TRUE(run.status.success()) << "expected success; status=" << run.status.debug() << " stderr=" << err;
  ASSERT_TRUE(has(err, "NEW-ALARM-SCHEDULED")) << "expected scheduled status; stderr=" << err;
}

TEST(NewAlarmIntake, positional_mangled_body_rejected) {
  const platform::TempDir home = intake::create_sandbox_home();
  platform::Command command = intake::make_cli_command(home.path());
  command.arg("new-alarm").arg("test-id").arg("+1h").arg("--").arg("C:/Program Files/Git/gsd-plan-phase 19");
  const platform::ProcessResult run = command.run();
  const std::string err = harness::decode_utf8_lossy(run.err);
  // A non-zero exit alone would also fit a crash or an unrelated error, so the next check asks for
  // one of two diagnostics.
  ASSERT_FALSE(run.status.success()) << "expected non-zero exit; stderr=" << err;
  ASSERT_TRUE(has(err, "MSYS-mangled") || has(err, "NEW-ALARM-INVALID")) << "expected rejection diagnostic; stderr=" << err;
}

TEST(NewAlarmIntake, stdin_body_accepted) {
  const platform::TempDir home = intake::create_sandbox_home();
  platform::Command command = intake::make_cli_command(home.path());
  command.arg("new-alarm").arg("test-id").arg("+1h");
  command.input("stdin reminder body");
  const platform::ProcessResult run = command.run();
  const std::string err = harness::decode_utf8_lossy(run.err);
  // Standard output is decoded only for the failure message; it has no part in the verdict.
  const std::string out = harness::decode_utf8_lossy(run.out);
  ASSERT_TRUE(run.status.success()) << "expected success; status=" << run.status.debug() << " stdout=" << out
                                    << " stderr=" << err;
  ASSERT_TRUE(has(err, "NEW-ALARM-SCHEDULED")) << "expected scheduled status; stderr=" << err;
}

}  // namespace
