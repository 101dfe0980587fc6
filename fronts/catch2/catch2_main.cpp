// main() of harness::catch2_main: the executable's tests run with Catch2's command line beside the
// harness's own.

#include "harness_front/engine.hpp"

int main(int argc, char* argv[]) { return harness::front::run_tests(argc, argv, harness::front::Dialect::catch2); }
