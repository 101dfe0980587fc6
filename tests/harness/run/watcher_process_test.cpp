// What is left when a harness process dies outright, as SIGKILL or TerminateProcess end it: its
// watcher removes the temporary directories it held and says how it ended and what was running.
// On Windows as on POSIX.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/process.hpp"

namespace {

TEST(WatcherProcess, RemovesTheDirectoriesOfAProcessKilledOutrightAndNamesTheRunningTest) {
  platform::Command command(FIXTURE_EXE);
  command.arg("--exact").arg("dies_holding_a_temp_dir");
  // The command's output ends when the watcher, which holds standard error, has gone.
  const platform::ProcessResult result = command.run();
  const std::string err = result.err.str();
#ifdef _WIN32
  EXPECT_EQ(result.status.code, 9) << result.status.debug();
  const std::string ending = "exited with status 9";
#else
  EXPECT_EQ(result.status.signal, SIGKILL) << result.status.debug();
  const std::string ending = "was ended by SIGKILL";
#endif
  const std::string named = "temporary directory: ";
  const std::size_t at = err.find(named);
  ASSERT_NE(at, std::string::npos) << err;
  const std::size_t end = err.find('\n', at);
  const std::filesystem::path dir = err.substr(at + named.size(), end - at - named.size());
  EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
  EXPECT_EQ(err.substr(end + 1), "error: the process " + ending +
                                     " before it could clean up; tests still running: "
                                     "dies_holding_a_temp_dir; what it left has been ended and removed\n");
}

}  // namespace
