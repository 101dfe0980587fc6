// The checks suite's own main: a listener that prints a line per failed test and a summary.
#include <cstdio>

#include "gtest/gtest.h"

namespace {

class FailureSummary : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& info) override {
    ++ended_;
    if (info.result()->Failed()) std::printf("listener: %s.%s failed\n", info.test_suite_name(), info.name());
  }
  void OnTestProgramEnd(const ::testing::UnitTest& run) override {
    std::printf("listener: %d tests ended, %d failed\n", ended_, run.failed_test_count());
  }

 private:
  int ended_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FailureSummary);
  return RUN_ALL_TESTS();
}
