// The textkit suite: the word index, over a text the suite loads once.
#include <string>
#include <string_view>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "textkit.h"

namespace textkit {
namespace {

// Registered before main, as suites often do.
class TextEnvironment : public ::testing::Environment {
 public:
  // RUN_ALL_TESTS sets up environments before the first test, which EnvironmentIsUp relies on.
  void SetUp() override { ready = true; }
  static inline bool ready = false;
};
::testing::Environment* const text_environment = ::testing::AddGlobalTestEnvironment(new TextEnvironment);

// The index is built once and shared by the suite, so tests here must only read it: an added line
// would change what the others see.
class IndexTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    index_ = new Index;
    // Lines are expected to count from 1, which puts fox on 1 and 3.
    for (const char* line : {"the quick fox", "the lazy dog", "a fox again"}) index_->add_line(line);
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }
  static Index* index_;
};
Index* IndexTest::index_ = nullptr;

TEST_F(IndexTest, EnvironmentIsUp) { EXPECT_TRUE(TextEnvironment::ready); }

TEST_F(IndexTest, FindsWordsOnTheirLines) {
  EXPECT_THAT(index_->lines_of("fox"), ::testing::ElementsAre(1, 3));
  // Expects lookup to ignore case, since the text holds this word only in lower case.
  EXPECT_THAT(index_->lines_of("THE"), ::testing::ElementsAre(1, 2));
  EXPECT_THAT(index_->lines_of("cat"), ::testing::IsEmpty());
  EXPECT_EQ(index_->lines(), 3);
}

// A named function lets EXPECT_PRED1 and EXPECT_PRED2 show the predicate's name in a failure,
// along with the argument values.
bool AllUpper(const std::string& text) { return to_upper(text) == text; }
bool HasPrefix(const std::string& text, const std::string& prefix) { return starts_with(text, prefix); }

TEST_F(IndexTest, Predicates) {
  EXPECT_PRED1(AllUpper, to_upper("fox"));
  EXPECT_PRED2(HasPrefix, "foxes", "fox");
  // IsSubstring takes the needle first, then the text searched.
  EXPECT_PRED_FORMAT2(::testing::IsSubstring, "azy", "the lazy dog");
  EXPECT_PRED_FORMAT2(::testing::IsNotSubstring, "cat", "the lazy dog");
  const ::testing::Matcher<const std::string&> word = ::testing::MatchesRegex("[a-z]+");
  EXPECT_THAT("fox", word);
  // ContainsRegex accepts a match anywhere, where MatchesRegex needs the whole string.
  EXPECT_THAT(std::string("the fox"), ::testing::ContainsRegex("f.x"));
  EXPECT_THAT(split("a b", ' '), ::testing::Each(::testing::Truly([](const std::string& s) { return s.size() == 1; })));
}

TEST_F(IndexTest, SkipsWithoutTheLargeCorpus) {
  // The suite loads three lines, so this skips and returns before the FAIL.
  if (index_->lines() < 1000) GTEST_SKIP() << "the large corpus is not loaded";
  FAIL() << "unreachable with the small text";
}

template <class T>
class StartsWithTest : public ::testing::Test {};
using TextTypes = ::testing::Types<std::string, std::string_view, const char*>;
TYPED_TEST_SUITE(StartsWithTest, TextTypes);

TYPED_TEST(StartsWithTest, AnyTextType) {
  // The literal converts to std::string, std::string_view and const char*, so one body serves all
  // three.
  const TypeParam text = "prefix-rest";
  EXPECT_TRUE(starts_with(text, "prefix"));
  EXPECT_FALSE(starts_with(text, "rest"));
}

TEST(ScopedTraceTest, TraceObjectAndNoFatalFailure) {
  // Attaches its message to failures reported while the object lives, here until the test ends.
  const ::testing::ScopedTrace trace(__FILE__, __LINE__, "checking the helpers");
  EXPECT_NO_FATAL_FAILURE(EXPECT_EQ(trim(" x "), "x"));
  EXPECT_FALSE(::testing::Test::HasFailure());
}

}  // namespace
}  // namespace textkit
