// Not built: compiled by a CTest test that expects the compiler to refuse Append with the reason.

#include <gtest/gtest.h>

namespace {

struct Counting : testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& info) override { (void)info.name(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new Counting);
  return RUN_ALL_TESTS();
}
