// main() for GoogleTest suites on the harness (harness::gtest_main): GoogleTest's flags and the
// harness's options alike.

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
