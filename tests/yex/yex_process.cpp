/*
 * Runs the yex program as a child process and collects its result. The constructor prepares the
 * command and starts it on another thread, finish() waits for the outcome, and run_yex does both
 * in one call. YexHome supplies an environment that points HOME and KVR_HOME into its temporary
 * directory.
 */
#include "yex_process.hpp"

#include <algorithm>

namespace yex_test {

YexProcess::YexProcess(const std::vector<std::string>& args, const EnvChanges& env,
                       std::string input) {
  platform::Command command(YEX_EXE);
  for (const std::string& arg : args) command.arg(arg);
  for (const auto& [name, value] : env) {
    if (value) {
      command.env(name, *value);
    } else {
      command.unset_env(name);
    }
  }
  command.input(std::move(input));
  // Command::run blocks until the child ends; a thread per child lets several overlap.
  result_ = std::async(std::launch::async, [command = std::move(command)] { return command.run(); });
}

YexRun YexProcess::finish() {
  // get() empties the future, which is why finish() must not be called twice; an exception thrown
  // by run() comes out here.
  return test_support::program_run(result_.get());
}

YexRun run_yex(const std::vector<std::string>& args, const EnvChanges& env,
               const std::string& input) {
  return YexProcess(args, env, input).finish();
}

EnvChanges YexHome::env() const { return {{"HOME", dir().string()}, {"KVR_HOME", kvr().string()}}; }

YexRun YexHome::run(const std::vector<std::string>& args, const std::string& input) const {
  return run_yex(args, env(), input);
}

std::vector<std::filesystem::path> YexHome::stored_files() const {
  std::vector<std::filesystem::path> files;
  for (const auto& root : {kvr(), dir() / ".kvr"}) {
    // Either root may be absent, and the recursive iterator would throw for a missing one.
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace yex_test
