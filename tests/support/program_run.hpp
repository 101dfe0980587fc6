#pragma once
// Running a program from a test to its end, with what it wrote as text.

#include <string>
#include <utility>
#include <vector>

#include "platform/process.hpp"

namespace test_support {

// How a run of a program ended, and both of its outputs.
struct ProgramRun {
  int status = -1;  // the exit code; -1 when the program did not exit by itself (a signal ended it)
  std::string out;
  std::string err;
};

// `result` with its outputs as text.
ProgramRun program_run(const platform::ProcessResult& result);

// Variables set for a child on top of the test process's environment; for a name given twice the
// later value wins.
using EnvList = std::vector<std::pair<std::string, std::string>>;

// Runs `program` with `args` and `env` to its end. Throws platform::SpawnError when it cannot
// start.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const EnvList& env = {});

}  // namespace test_support
