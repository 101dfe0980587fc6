#include "sandbox_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "harness/check.hpp"
#include "harness/report/json_text.hpp"
#include "platform/error.hpp"
#include "platform/system.hpp"

#ifndef YEX_BUILD_PATH
#error "YEX_BUILD_PATH must name the CLI built for this suite"
#endif

namespace intake {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view CLI_NAME = "yex";
constexpr std::string_view DEADLINE_VARIABLE = "INTAKE_CLI_TIMEOUT";

}  // namespace

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file) file.close();
  if (!file) {
    const std::error_code ec(errno != 0 ? errno : EIO, std::generic_category());
    throw fs::filesystem_error("write file", path, ec);
  }
}

namespace {

void make_directories(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw fs::filesystem_error("create directory", path, ec);
}

// Runs one set-up step; its error fails the test with the error's debug form.
template <typename Step>
auto set_up(std::string_view step, Step&& run,
            harness::SourceLocation location = harness::SourceLocation::current()) {
  try {
    return run();
  } catch (const fs::filesystem_error& error) {
    harness::fail("set-up step `" + std::string(step) + "` failed: " + describe(error), location);
  }
}

// `path` made absolute against the working directory. Throws std::filesystem::filesystem_error.
fs::path absolute_path(const fs::path& path) {
  if (path.is_absolute()) return path;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) throw fs::filesystem_error("make path absolute", path, ec);
  return absolute;
}

// The candidate path of the CLI (locator steps 1 to 3); fails the test when there is none.
fs::path locate_candidate() {
  const std::string variable = "BIN_EXE_" + std::string(CLI_NAME);
  // The path as given, whatever its encoding: a path need not be text.
  if (auto value = platform::get_env_bytes(variable)) return platform::path_from_bytes(*value);

  fs::path dir = platform::current_executable().parent_path();
  if (dir.filename() == "deps") dir = dir.parent_path();
  const fs::path beside = dir / (std::string(CLI_NAME) + std::string(platform::executable_suffix()));
  std::error_code ec;
  if (fs::symlink_status(beside, ec).type() != fs::file_type::not_found && !ec) return beside;

  std::vector<std::string> published;
  for (const auto& [name, value] : platform::environment()) {
    if (name.rfind("BIN_EXE_", 0) == 0) published.push_back(name);
  }
  std::string message = "`" + variable + "` is unset and no `" + std::string(CLI_NAME) +
                        "` was found beside the suite executable\n";
  if (published.empty()) {
    message += "help: `" + variable +
               "` is only published to integration tests; set it to the path of the built CLI";
  } else {
    message += "help: the environment publishes these companion executables:";
    for (const auto& name : published) message += " " + name;
  }
  harness::fail(message);
}

}  // namespace

std::string describe(const fs::filesystem_error& error) {
  std::string inner = platform::error_debug(error.code());
  if (std::string_view(error.what()).find("too many temporary files exist") != std::string_view::npos) {
    inner = R"(Custom { kind: AlreadyExists, error: "too many temporary files exist" })";
  }
  return "PathError { path: " + platform::debug_quote(error.path1().string()) + ", err: " + inner + " }";
}

std::optional<CliDeadline> cli_deadline() {
  const std::optional<std::string> value = platform::get_env_bytes(std::string(DEADLINE_VARIABLE));
  if (!value) return std::nullopt;
  // A plain positive decimal number of seconds: digits, at most one point, no sign or exponent.
  const bool plain = !value->empty() && value->find_first_not_of("0123456789.") == std::string::npos &&
                     std::count(value->begin(), value->end(), '.') <= 1 && *value != ".";
  const double seconds = plain ? std::strtod(value->c_str(), nullptr) : 0;
  // Up to a year: a longer limit is no limit, and its milliseconds must fit.
  if (!(seconds > 0 && seconds <= 365.0 * 24 * 3600)) {
    harness::fail("set-up step `read " + std::string(DEADLINE_VARIABLE) +
                  "` failed: expected a positive number of seconds, got " + platform::debug_quote(*value));
  }
  const auto limit = std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
  return CliDeadline{limit, *value + " s"};
}

platform::ProcessResult run_to_end(const platform::Command& command, harness::SourceLocation location) {
  platform::ProcessResult run = command.run();
  if (run.timed_out) {
    const std::optional<CliDeadline> deadline = cli_deadline();
    harness::fail(std::string(CLI_NAME) + " did not exit within " + (deadline ? deadline->text : "its deadline") +
                      " and was ended with every process it started; set " +
                      std::string(DEADLINE_VARIABLE) + " (seconds) to change the deadline",
                  location);
  }
  return run;
}

platform::TempDir create_sandbox_home() { return platform::TempDir::create(".tmp", 6); }

std::string cli_path_text() {
  std::string path = YEX_BUILD_PATH;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string settings_text(std::string_view cli_path) {
  const std::string p = harness::escape_json_string(cli_path);
  return R"({"env":{"YEX":")" + p + R"(","LIVE":")" + p + R"( live"},"hooks":{}})";
}

platform::Command make_cli_command(const fs::path& home) {
  const fs::path claude = home / ".claude";
  set_up("create .claude", [&] { make_directories(claude); });
  set_up("write settings.json", [&] { write_file(claude / "settings.json", settings_text(cli_path_text())); });
  set_up("write LIVE_AGENT_IDS.json", [&] { write_file(claude / "LIVE_AGENT_IDS.json", REGISTRY_TEXT); });
  const fs::path kvr = home / "kvr";
  set_up("create kvr", [&] { make_directories(kvr); });

  const fs::path candidate = locate_candidate();
  std::error_code ec;
  if (!fs::is_regular_file(candidate, ec)) {
    harness::fail("set-up step `locate " + std::string(CLI_NAME) + "` failed: NotFound { path: " +
                  platform::debug_quote(platform::path_bytes(candidate)) + " }");
  }

  // The file just checked is the one to run. A relative candidate was checked against the working
  // directory, but as the program of a command a bare name would be searched for (PATH, or on
  // Windows beside the suite first), and a runner may search too: made absolute, it names that
  // file alone.
  const std::string program = set_up("locate " + std::string(CLI_NAME),
                                     [&] { return platform::path_bytes(absolute_path(candidate)); });

  std::optional<platform::Command> command;
  if (auto runner = platform::get_env(std::string(platform::target_runner_variable()))) {
    // The runner text is split at every single space, empty pieces included.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t space; (space = runner->find(' ', start)) != std::string::npos; start = space + 1) {
      pieces.push_back(runner->substr(start, space - start));
    }
    pieces.push_back(runner->substr(start));
    command.emplace(pieces.front());
    for (std::size_t i = 1; i < pieces.size(); ++i) command->arg(pieces[i]);
    command->arg(program);
  } else {
    command.emplace(program);
  }
  command->env("HOME", home.string());
  command->env("USERPROFILE", home.string());
  command->env("KVR_HOME", kvr.string());
  if (const std::optional<CliDeadline> deadline = cli_deadline()) command->deadline(deadline->limit);
  return std::move(*command);
}

}  // namespace intake
