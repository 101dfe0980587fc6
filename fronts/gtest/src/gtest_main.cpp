// main() for GoogleTest suites on the harness (harness::gtest_main): GoogleTest's flags and the
// harness's options alike.

#include <gtest/gtest.h>

#include "fronts/gtest/src/front_state.hpp"

int main(int argc, char** argv) {
  testing::detail::main_is_the_fronts();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
