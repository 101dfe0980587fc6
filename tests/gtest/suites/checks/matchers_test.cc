// The checks suite: the project's own matchers, and the rest of gmock's that its tests lean on.
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace {

using ::testing::AllOfArray;
using ::testing::AnyOfArray;
using ::testing::BeginEndDistanceIs;
using ::testing::DoubleEq;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::Gt;
using ::testing::HasSubstr;
using ::testing::IsNan;
using ::testing::IsSubsetOf;
using ::testing::IsSupersetOf;
using ::testing::Lt;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::Pair;
using ::testing::Pointwise;
using ::testing::Ref;
using ::testing::ResultOf;
using ::testing::Throws;
using ::testing::ThrowsMessage;
using ::testing::TypedEq;
using ::testing::UnorderedElementsAreArray;
using ::testing::WhenSorted;

// Defines matchers in three styles, by macro, by MatcherInterface and as a plain class, and uses
// them beside gmock's own on containers, values, callables and structs. A match returns a bool and
// may write an explanation, while the Describe methods supply the wording for a failed assertion.
// Many checks pair a matcher with a Not form or a near miss, so a matcher that accepted everything
// would be noticed.
MATCHER_P2(InRange, low, high, "") { return arg >= low && arg <= high; }
MATCHER_P3(IsSumOf, a, b, c, "is the sum of three values") { return arg == a + b + c; }

// A matcher in gmock's older style, through MatcherInterface and MakeMatcher.
class EvenMatcher : public ::testing::MatcherInterface<int> {
 public:
  // Comparing with 0 also works for negative odd values, whose remainder is -1: -3 % 2 gives -1,
  // which is not even.
  bool MatchAndExplain(int value, ::testing::MatchResultListener* listener) const override {
    *listener << "the remainder is " << value % 2;
    return value % 2 == 0;
  }
  void DescribeTo(std::ostream* out) const override { *out << "is even"; }
};
// MakeMatcher takes ownership of the new object, so nothing here deletes it.
Matcher<int> IsEven() { return ::testing::MakeMatcher(new EvenMatcher); }

// A matcher in gmock's newer style: a plain class that says it is one.
struct IsPositive {
  using is_gtest_matcher = void;
  bool MatchAndExplain(int value, std::ostream* out) const {
    // The stream is null when the caller wants only the verdict, so it must be tested before
    // writing.
    if (out != nullptr) *out << "which is " << value;
    return value > 0;
  }
  void DescribeTo(std::ostream* out) const { *out << "is positive"; }
  // There is no base class to supply a default negation, so this style has to spell out its own.
  void DescribeNegationTo(std::ostream* out) const { *out << "is not positive"; }
};

TEST(ContainerMatchersTest, OrderFreeForms) {
  const std::vector<int> values{3, 1, 2};
  EXPECT_THAT(values, WhenSorted(ElementsAre(1, 2, 3)));
  EXPECT_THAT(values, IsSupersetOf({1, 3}));
  // Each expected item needs an element of its own: values holds a single 1, so the second 1 finds
  // no partner.
  EXPECT_THAT(values, Not(IsSupersetOf({1, 1})));
  EXPECT_THAT(values, IsSubsetOf({1, 2, 3, 4}));
  EXPECT_THAT(values, Not(IsSubsetOf({1, 2})));
  EXPECT_THAT(values, UnorderedElementsAreArray({1, 2, 3}));
  EXPECT_THAT(values, BeginEndDistanceIs(3));
}

TEST(ContainerMatchersTest, PointwiseRelations) {
  const std::vector<int> values{3, 1, 2};
  EXPECT_THAT(values, Pointwise(Eq(), values));
  // Each pair is tested as (element, expected), so this asks 3 < 4, 1 < 2 and 2 < 3. Swapping the
  // two sides would reverse the relation.
  EXPECT_THAT(values, Pointwise(Lt(), std::vector<int>{4, 2, 3}));
  EXPECT_THAT(values, Not(Pointwise(Gt(), std::vector<int>{4, 2, 3})));
  const std::vector<double> measured{1.0, 2.0};
  EXPECT_THAT(measured, Pointwise(DoubleNear(0.01), std::vector<double>{1.001, 1.999}));
  EXPECT_THAT(measured, Pointwise(DoubleEq(), measured));
  const std::map<int, int> squares{{1, 1}, {2, 4}};
  // A std::map iterates in key order, which is what makes the ordered ElementsAre dependable here.
  EXPECT_THAT(squares, ElementsAre(Pair(1, 1), Pair(2, 4)));
}

TEST(OwnMatchersTest, WithParameters) {
  EXPECT_THAT(2, InRange(1, 3));
  EXPECT_THAT(4, Not(InRange(5, 6)));
  EXPECT_THAT(6, IsSumOf(1, 2, 3));
}

TEST(OwnMatchersTest, ClassStyles) {
  EXPECT_THAT(4, IsEven());
  EXPECT_THAT(3, Not(IsEven()));
  EXPECT_THAT(4, IsPositive());
  EXPECT_THAT(-4, Not(IsPositive()));
  const Matcher<int> small = Lt(10);
  // Matches gives a plain bool and records no failure, so a matcher can be used outside
  // EXPECT_THAT.
  EXPECT_TRUE(small.Matches(3));
  EXPECT_FALSE(small.Matches(30));
}

TEST(ValueMatchersTest, OddOnes) {
  EXPECT_THAT(std::string("abc"), ResultOf([](const std::string& s) { return s.size(); }, 3u));
  const int x = 1;
  // Ref compares addresses, not values, so a different variable that also holds 1 would not match.
  EXPECT_THAT(x, Ref(x));
  // NaN is unequal even to itself, so an equality matcher could not do this.
  EXPECT_THAT(0.0 / 0.0, IsNan());
  EXPECT_THAT(5, TypedEq<int>(5));
  EXPECT_THAT(5, AllOfArray({Gt(1), Gt(2)}));
  // Plain values in the array act as equality matchers: 5 fails against 1 and matches 5.
  EXPECT_THAT(5, AnyOfArray(std::vector<int>{1, 5}));
}

TEST(ValueMatchersTest, Throwing) {
  const auto boom = [] { throw std::runtime_error("boom"); };
  // The lambda is passed uncalled, since the matcher itself has to call it to catch the exception.
  EXPECT_THAT(boom, Throws<std::runtime_error>());
  EXPECT_THAT(boom, ThrowsMessage<std::runtime_error>(HasSubstr("oo")));
  // runtime_error and logic_error are siblings under std::exception, so neither is caught as the
  // other.
  EXPECT_THAT(boom, Not(Throws<std::logic_error>()));
}

}  // namespace

namespace {

struct Row {
  int id;
  std::string name;
  double score;
};

TEST(StructMatchersTest, FieldsConditionsAndAddresses) {
  const Row row{7, "ada", 0.5};
  // FieldsAre matches by position, so reordering or adding members in Row means changing these
  // lists too.
  EXPECT_THAT(row, ::testing::FieldsAre(7, "ada", ::testing::Gt(0.1)));
  EXPECT_THAT(row, Not(::testing::FieldsAre(8, ::testing::_, ::testing::_)));
  const bool strict = true;
  // The condition is true, so the id is matched against 7 and Gt(0) is not consulted.
  EXPECT_THAT(row.id, ::testing::Conditional(strict, 7, Gt(0)));
  EXPECT_THAT(row, ::testing::Address(&row));
  const auto shared = std::make_shared<int>(3);
  EXPECT_THAT(shared, ::testing::Pointer(shared.get()));
  EXPECT_THAT(std::string("abcd"), ResultOf("whose length", [](const std::string& s) { return s.size(); }, 4u));
}

// The virtual destructor makes Shape polymorphic, which dynamic_cast needs to go from Shape to
// Circle.
struct Shape {
  virtual ~Shape() = default;
};
struct Circle : Shape {
  double radius = 2;
};

TEST(StructMatchersTest, DynamicCasts) {
  const Circle circle;
  const Shape* shape = &circle;
  EXPECT_THAT(shape, ::testing::WhenDynamicCastTo<const Circle*>(::testing::Field(&Circle::radius, 2.0)));
  const Shape plain;
  // A failed pointer cast yields null, and that null is what the inner matcher sees.
  EXPECT_THAT(&plain, ::testing::WhenDynamicCastTo<const Circle*>(::testing::IsNull()));
  EXPECT_THAT(*shape, ::testing::WhenDynamicCastTo<const Circle&>(::testing::Field(&Circle::radius, Gt(1.0))));
}

TEST(StructMatchersTest, CountsAndCustomOrder) {
  const std::vector<int> values{1, 3, 3, 2};
  EXPECT_THAT(values, ::testing::Contains(3).Times(2));
  // Three elements exceed 1, namely 3, 3 and 2, which just meets the lower bound.
  EXPECT_THAT(values, ::testing::Contains(Gt(1)).Times(::testing::Ge(3)));
  EXPECT_THAT(values, ::testing::WhenSortedBy(std::greater<int>(), ElementsAre(3, 3, 2, 1)));
}

}  // namespace
