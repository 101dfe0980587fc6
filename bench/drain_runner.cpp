// Drains a child's output through the project's child-process runner and prints the byte count
// (standard output plus standard error). Exit status 1 when the child failed.
//   drain_runner CHILD [ARGS...]

#include <cstdio>

#include "platform/process.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: drain_runner CHILD [ARGS...]\n", stderr);
    return 2;
  }
  platform::Command command(argv[1]);
  for (int i = 2; i < argc; ++i) command.arg(argv[i]);
  const platform::ProcessResult result = command.run();
  std::printf("%zu\n", result.out.size() + result.err.size());
  return result.status.success() ? 0 : 1;
}
