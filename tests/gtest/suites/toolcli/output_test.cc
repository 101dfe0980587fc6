// The toolcli suite: what the tool prints, and the files it reads.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tool.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Checks which stream the tool writes to and how it counts the lines of a file. The stream tests
// start GoogleTest's capture before the call and fetch the text after it. The file tests share a
// fixture that names a file after the running test, fills it on request and removes it at the end.
TEST(ToolOutputTest, ReportGoesToStdout) {
  ::testing::internal::CaptureStdout();
  tool::report({"alpha", "beta"});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "2 words\n- alpha\n- beta\n");
}

TEST(ToolOutputTest, WarningGoesToStderr) {
  ::testing::internal::CaptureStderr();
  tool::warn("disk almost full");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, StartsWith("warning: "));
  EXPECT_THAT(err, HasSubstr("almost full"));
}

class ToolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A name per test keeps the fixture's tests off each other's files. TempDir() is joined
    // without adding a separator.
    path_ = ::testing::TempDir() + "toolcli_" + info->name() + ".txt";
  }
  // The result is ignored, since a test may never have created the file.
  void TearDown() override { std::remove(path_.c_str()); }
  // A failed ASSERT returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well. The stream closes on return, before the file is read.
  void Write(const std::string& text) {
    std::ofstream out(path_);
    ASSERT_TRUE(out.good()) << "cannot write " << path_;
    out << text;
  }
  std::string path_;
};

TEST_F(ToolFilesTest, CountsLines) {
  ASSERT_NO_FATAL_FAILURE(Write("one\ntwo\nthree\n"));
  EXPECT_EQ(tool::count_lines(path_), 3);
}

TEST_F(ToolFilesTest, EmptyFileHasNoLines) {
  ASSERT_NO_FATAL_FAILURE(Write(""));
  EXPECT_EQ(tool::count_lines(path_), 0);
}

TEST_F(ToolFilesTest, MissingFileIsMinusOne) { EXPECT_EQ(tool::count_lines(path_ + ".missing"), -1); }

TEST(ToolTempDirTest, EndsWithSeparator) {
  const std::string dir = ::testing::TempDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
}

}  // namespace
