// main() of harness::doctest_main: the executable's tests run with doctest's command line beside
// the harness's own.

#include "harness_front/engine.hpp"

int main(int argc, char** argv) { return harness::front::run_tests(argc, argv, harness::front::Dialect::doctest); }
