// The ledger suite's own main: GoogleTest's flags, then the suite's, and a global environment.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace {

// Whether the suite was asked for its verbose mode (--ledger_verbose), read after GoogleTest's flags.
bool verbose = false;
// Set by the environment before the first test.
bool environment_ready = false;

class LedgerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (verbose) std::printf("ledger environment up\n");
    environment_ready = true;
  }
  void TearDown() override {
    if (verbose) std::printf("ledger environment down\n");
  }
};

}  // namespace

TEST(LedgerEnvironmentTest, EnvironmentIsUp) { EXPECT_TRUE(environment_ready); }

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ledger_verbose") == 0) verbose = true;
  }
  ::testing::AddGlobalTestEnvironment(new LedgerEnvironment);
  return RUN_ALL_TESTS();
}
