// The suite's own main: doctest's context, with the project's defaults before the command line.
#define DOCTEST_CONFIG_IMPLEMENT
#include "doctest.h"

int main(int argc, char** argv) {
  doctest::Context context;
  context.setOption("order-by", "name");
  context.setOption("abort-after", 0);
  context.applyCommandLine(argc, argv);
  const int status = context.run();
  if (context.shouldExit()) return status;
  return status;
}
