// The shapes suite: areas by kind and size, as value-parameterised tests.
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "shapes.h"

namespace shapes {

// GoogleTest finds PrintTo in the type's namespace for the parameter's printing.
void PrintTo(Kind kind, std::ostream* out) { *out << name_of(kind); }

namespace {

// A parameter is a kind with a size, and each TEST_P body runs once per pair from the
// instantiation below.
class AreaTest : public ::testing::TestWithParam<std::tuple<Kind, double>> {};

TEST_P(AreaTest, GrowsWithTheSquareOfTheSize) {
  const auto [kind, size] = GetParam();
  // Area is quadratic in size: a square of side 3 has area 9 and one of side 6 has 36, four times
  // as much.
  EXPECT_NEAR(area(kind, 2 * size), 4 * area(kind, size), 1e-9);
}

TEST_P(AreaTest, IsPositive) {
  const Kind kind = std::get<0>(GetParam());
  const double size = std::get<1>(GetParam());
  EXPECT_GT(area(kind, size), 0.0) << name_of(kind) << " of size " << size;
}

// Combine yields every pairing: three kinds times three sizes make nine instances of each test.
INSTANTIATE_TEST_SUITE_P(AllKinds, AreaTest,
                         ::testing::Combine(::testing::Values(Kind::circle, Kind::square, Kind::triangle),
                                            ::testing::Values(0.5, 1.0, 3.0)),
                         [](const ::testing::TestParamInfo<AreaTest::ParamType>& info) {
                           std::string name = name_of(std::get<0>(info.param));
                           // A dot isn't allowed in a test name, so the size is scaled by ten: a
                           // circle of 0.5 becomes circle_5. Sizes must stay distinct after the
                           // cast, because duplicate names are rejected.
                           name += "_" + std::to_string(static_cast<int>(std::get<1>(info.param) * 10));
                           return name;
                         });

struct KnownArea {
  Kind kind;
  double size;
  double expected;
};

// GoogleTest prints the parameter with this, and so does the failure message in MatchesTable.
std::ostream& operator<<(std::ostream& out, const KnownArea& known) {
  return out << name_of(known.kind) << "@" << known.size;
}

class KnownAreaTest : public ::testing::TestWithParam<KnownArea> {};

TEST_P(KnownAreaTest, MatchesTable) {
  const KnownArea& known = GetParam();
  EXPECT_NEAR(area(known.kind, known.size), known.expected, 1e-6) << known;
}

// Expected values are rounded to six decimals, hence the 1e-6 tolerance in the test. A triangle of
// side 2 gives sqrt(3) / 4 * 4, about 1.732051.
const KnownArea kKnownAreas[] = {
    {Kind::square, 3, 9},
    {Kind::circle, 1, 3.141593},
    {Kind::triangle, 2, 1.732051},
};

// Without a name generator the instances are numbered from 0.
INSTANTIATE_TEST_SUITE_P(Table, KnownAreaTest, ::testing::ValuesIn(kKnownAreas));

struct KindName {
  std::string operator()(const ::testing::TestParamInfo<Kind>& info) const { return name_of(info.param); }
};

class KindTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { kind_ = GetParam(); }
  Kind kind_ = Kind::circle;
};

TEST_P(KindTest, HasAName) { EXPECT_STRNE(name_of(kind_), "?"); }
// The circle has the largest unit area of the three, about 3.14.
TEST_P(KindTest, UnitAreaBelowFour) { EXPECT_LT(area(kind_, 1), 4.0); }

INSTANTIATE_TEST_SUITE_P(Each, KindTest, ::testing::Values(Kind::circle, Kind::square, Kind::triangle), KindName());

class SidesTest : public ::testing::TestWithParam<int> {};

TEST_P(SidesTest, EvenOrOdd) { EXPECT_TRUE(GetParam() % 2 == 0 || GetParam() % 2 == 1); }

// Range leaves out its end, so this gives 3, 5 and 7.
INSTANTIATE_TEST_SUITE_P(Small, SidesTest, ::testing::Range(3, 9, 2));
INSTANTIATE_TEST_SUITE_P(, SidesTest, ::testing::Values(12));

// Patterns kept for an instantiation elsewhere, none in this program.
class UnusedPatternTest : public ::testing::TestWithParam<int> {};
TEST_P(UnusedPatternTest, NeverRuns) { FAIL(); }
// Without this, GoogleTest reports a failure for a TEST_P suite that is never instantiated.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UnusedPatternTest);

class FlagsTest : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(FlagsTest, Combines) {
  const bool filled = std::get<0>(GetParam());
  const int sides = std::get<1>(GetParam());
  // The smallest case is three sides unfilled, exactly 3.
  EXPECT_GE(sides + (filled ? 1 : 0), 3);
}

INSTANTIATE_TEST_SUITE_P(Fill, FlagsTest, ::testing::Combine(::testing::Bool(), ::testing::Values(3, 4)));

TEST(PointTest, PrintsWithItsOperator) {
  EXPECT_EQ(::testing::PrintToString(Point{1, 2}), "(1, 2)");
  // The parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ((Point{1, 2}), (Point{1, 2}));
}

}  // namespace
}  // namespace shapes
