// The suite's own main: Catch2's session, with the project's set-up before the run.
#define CATCH_CONFIG_RUNNER
#include "catch.hpp"

#include <clocale>

int main(int argc, char* argv[]) {
  std::setlocale(LC_ALL, "C");
  Catch::Session session;
  const int status = session.applyCommandLine(argc, argv);
  if (status != 0) return status;
  return session.run();
}
