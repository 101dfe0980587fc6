#pragma once
// The sandbox home fixture: a throw-away home directory prepared for the CLI under test, and a
// command for the CLI whose environment points every home-directory lookup into it.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "harness/check.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"

namespace intake {

// A fresh, empty directory ".tmp" + 6 random characters under the system's temporary directory,
// removed with its content when the returned owner ends. Throws
// std::filesystem::filesystem_error.
platform::TempDir create_sandbox_home();

// Writes `.claude/settings.json`, `.claude/LIVE_AGENT_IDS.json` and the empty `kvr` directory
// into `home`, locates the CLI and returns a command for it with HOME, USERPROFILE and KVR_HOME
// pointing into `home` and the deadline of cli_deadline(), if any. A failing step fails the calling test
// with the step's error.
platform::Command make_cli_command(const std::filesystem::path& home);

// The settings file's text for the CLI path text `cli_path`: the path is inserted as a JSON
// string, so ordinary paths appear unchanged.
std::string settings_text(std::string_view cli_path);

// How long one CLI run may take, its streams' end included, before it is ended and its test
// fails: INTAKE_CLI_TIMEOUT (seconds, a positive decimal number) when set; without it the run has
// no deadline, and the harness's notice of a long-running test tells of a hang. `text` is the
// limit as the failure message names it ("2 s").
struct CliDeadline {
  std::chrono::milliseconds limit;
  std::string text;
};
// Reads the deadline; nothing when the variable is unset. A malformed INTAKE_CLI_TIMEOUT (not
// valid UTF-8 included) fails the calling test.
std::optional<CliDeadline> cli_deadline();

// Runs `command` to its end. A run ended at its deadline fails the calling test at `location`
// with a message naming the deadline and how to change it. Throws platform::SpawnError.
platform::ProcessResult run_to_end(const platform::Command& command, harness::SourceLocation location);

// The CLI path text: the build's path of the CLI with every backslash turned into a slash.
std::string cli_path_text();

// The registry file's text (25 bytes).
inline constexpr std::string_view REGISTRY_TEXT = R"({"ids":[],"last_used":""})";

// Creates or truncates `path` and writes `bytes` to it whole. Throws
// std::filesystem::filesystem_error.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The debug form of a file-system error: the failing path and the system's error.
std::string describe(const std::filesystem::filesystem_error& error);

}  // namespace intake
