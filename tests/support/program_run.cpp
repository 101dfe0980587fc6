/*
 * Runs a program through platform::Command and turns its result into a ProgramRun.
 */
#include "tests/support/program_run.hpp"

namespace test_support {

ProgramRun program_run(const platform::ProcessResult& result) {
  // A missing exit code becomes -1, so it cannot pass for status 0.
  return ProgramRun{result.status.code.value_or(-1), result.out.str(), result.err.str()};
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args, const EnvList& env) {
  platform::Command command(program);
  for (const auto& arg : args) command.arg(arg);
  for (const auto& [name, value] : env) command.env(name, value);
  return program_run(command.run());
}

}  // namespace test_support
