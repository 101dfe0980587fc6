#pragma once
// Test helpers: run the built yex binary as a child process in a throw-away home directory.

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/program_run.hpp"

namespace yex_test {

// How one run of yex ended.
using YexRun = test_support::ProgramRun;

// Environment changes on top of the test process's own: a value sets the variable, nothing
// removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A started yex child, run to completion by platform::Command on a thread of its own. Start
// many, then finish each, to run them at the same time.
class YexProcess {
 public:
  // Starts yex with `args`; `input` is written to its standard input, which is then closed.
  YexProcess(const std::vector<std::string>& args, const EnvChanges& env, std::string input);
  YexProcess(const YexProcess&) = delete;
  YexProcess& operator=(const YexProcess&) = delete;
  // Waits for a run that was never finished.
  ~YexProcess() = default;

  // Waits for the run to end and returns what it produced; rethrows platform::SpawnError when
  // yex could not be started. Call at most once.
  YexRun finish();

 private:
  std::future<platform::ProcessResult> result_;
};

// Runs yex to completion.
YexRun run_yex(const std::vector<std::string>& args, const EnvChanges& env,
               const std::string& input = "");

// A throw-away home for yex: HOME is the temporary directory, KVR_HOME its "kvr" subdirectory
// (not created beforehand).
class YexHome {
 public:
  // HOME and KVR_HOME pointing into this home.
  EnvChanges env() const;
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path kvr() const { return dir_.path() / "kvr"; }
  std::filesystem::path alarm_file(const std::string& id) const {
    return kvr() / "alarms" / (id + ".json");
  }
  // Runs yex with this home's environment.
  YexRun run(const std::vector<std::string>& args, const std::string& input = "") const;
  // Every regular file below KVR_HOME and HOME/.kvr, sorted.
  std::vector<std::filesystem::path> stored_files() const;

 private:
  platform::TempDir dir_ = platform::TempDir::create("yex-test-");
};

}  // namespace yex_test
