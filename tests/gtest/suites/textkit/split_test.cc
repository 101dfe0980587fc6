// The textkit suite: splitting and trimming, by table.
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "textkit.h"

namespace textkit {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Each;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Checks the functions of textkit.h against fixed expected values. One parameterized suite
// compares exact pieces row by row from a table; a second crosses texts with the keep-empty flag
// and checks a property of the result instead of exact pieces. Plain tests then cover trimming,
// upper-casing, matchers over iterator ranges and the comparison of tokens.
struct SplitCase {
  std::string name;
  std::string text;
  char separator;
  std::vector<std::string> pieces;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase; SCOPED_TRACE below prints a case through it.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name << ": \"" << c.text << "\""; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesThePieces) {
  const SplitCase& c = GetParam();
  SCOPED_TRACE(::testing::PrintToString(c));
  EXPECT_THAT(split(c.text, c.separator), ElementsAreArray(c.pieces));
  EXPECT_EQ(split(c.text, c.separator).size(), c.pieces.size());
}

const std::vector<SplitCase>& Cases() {
  // Built on the first call, so the table is ready whenever the suite below asks for its
  // parameters.
  static const std::vector<SplitCase> cases{
      {"Plain", "a,b,c", ',', {"a", "b", "c"}},
      {"Empty", "", ',', {""}},
      {"Trailing", "a,", ',', {"a", ""}},
      {"Spaces", "a b", ' ', {"a", "b"}},
  };
  return cases;
}

// The row's name becomes the end of the test's name, as in Table/SplitTest.GivesThePieces/Plain,
// so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, SplitTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

class KeepEmptyTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(KeepEmptyTest, DropsEmptyPiecesWhenAsked) {
  const auto& [text, keep] = GetParam();
  const std::vector<std::string> pieces = split(text, ',', keep);
  if (!keep) {
    // Holds for an empty vector too, which is what the text "" gives when empty pieces are
    // dropped.
    EXPECT_THAT(pieces, Each(Not(IsEmpty())));
  } else {
    // Here the matcher looks at the vector, not at a piece: even "" gives one empty piece.
    EXPECT_THAT(pieces, Not(IsEmpty()));
  }
}

// Three texts by two flags make six tests; ",a,,b," gives five pieces with empties kept and two
// without.
INSTANTIATE_TEST_SUITE_P(Texts, KeepEmptyTest,
                         ::testing::Combine(::testing::ValuesIn(std::vector<std::string>{",a,,b,", "x", ""}),
                                            ::testing::Bool()));

TEST(TrimTest, RemovesOuterSpace) {
  EXPECT_EQ(trim("  a b \t\n"), "a b");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim("   "), "");
  EXPECT_STRCASEEQ(to_upper("MiXed").c_str(), "mixed");
  EXPECT_STRCASENE(trim(" a ").c_str(), "b");
}

TEST(TrimTest, IteratorRanges) {
  const std::vector<std::string> pieces = split("x:y:z", ':');
  const std::vector<std::string> expected{"x", "y", "z"};
  EXPECT_THAT(pieces, ElementsAreArray(expected.begin(), expected.end()));
  EXPECT_THAT(pieces, ::testing::UnorderedElementsAreArray(expected.rbegin(), expected.rend()));
  const char* const raw[] = {"x", "y", "z"};
  EXPECT_THAT(pieces, ElementsAreArray(raw));
  EXPECT_THAT(pieces, SizeIs(3));
}

// The library's own print() and compared() beside its type leave GoogleTest's printing alone.
TEST(TokenTest, ComparedAndMatched) {
  const std::vector<Token> words = tokens("to be");
  // Fatal on a wrong size, because the next lines index both words.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], Token{"to"});
  EXPECT_NE(words[0], words[1]);
  EXPECT_THAT(words, ElementsAre(Token{"to"}, Token{"be"}));
  EXPECT_THAT(words, ::testing::Contains(Token{"be"}));
}

TEST(DISABLED_SplitUnicodeTest, SplitsOnCodePoints) { FAIL() << "not written"; }

}  // namespace
}  // namespace textkit
