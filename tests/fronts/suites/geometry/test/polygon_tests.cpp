/*
 * Tests polygon measures, vertex lists and unit clamping through Catch2's matchers, generators and
 * typed tests. Most polygons are small enough to work out their area by hand, so expected values
 * are written as literals. HasVertices adds a matcher for Polygon that several tests share, while
 * the standard matchers work on the vertex vector or on exception messages. The last test is
 * tagged so that its failure counts as success.
 */
#include <catch2/catch_approx.hpp>
#include <catch2/catch_template_test_macros.hpp>
#include <catch2/catch_test_macros.hpp>
#include <catch2/generators/catch_generators_adapters.hpp>
#include <catch2/generators/catch_generators_all.hpp>
#include <catch2/matchers/catch_matchers_container_properties.hpp>
#include <catch2/matchers/catch_matchers_exception.hpp>
#include <catch2/matchers/catch_matchers_predicate.hpp>
#include <catch2/matchers/catch_matchers_quantifiers.hpp>
#include <catch2/matchers/catch_matchers_string.hpp>
#include <catch2/matchers/catch_matchers_templated.hpp>
#include <catch2/matchers/catch_matchers_vector.hpp>

#include <numbers>
#include <tuple>

#include "geometry.hpp"

using namespace Catch::Matchers;

namespace {

// A matcher of the project's own: a polygon with the given number of vertices.
struct HasVertices : Catch::Matchers::MatcherGenericBase {
  explicit HasVertices(std::size_t count) : count_(count) {}
  // Catch2 calls match for the verdict and uses describe to word the expectation in its report.
  bool match(const geometry::Polygon& polygon) const { return polygon.vertices().size() == count_; }
  std::string describe() const override { return "has " + std::to_string(count_) + " vertices"; }

 private:
  std::size_t count_;
};

geometry::Polygon unit_square() { return geometry::Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}); }

}  // namespace

// The body runs again from the top for each SECTION, so every section gets a newly built square
// that has already passed the vertex count.
TEST_CASE("a square's measures", "[polygon]") {
  const geometry::Polygon square = unit_square();
  REQUIRE_THAT(square, HasVertices(4));
  SECTION("area") { CHECK(square.area() == Catch::Approx(1.0)); }
  SECTION("perimeter") { CHECK(square.perimeter() == Catch::Approx(4.0)); }
  SECTION("moved, it keeps both") {
    const geometry::Polygon moved = square.translated(10, -3);
    CHECK(moved.area() == Catch::Approx(square.area()));
    CHECK(moved.perimeter() == Catch::Approx(square.perimeter()));
    // Guards against a translated that returns the polygon unmoved, which the two measures above
    // would not notice.
    CHECK_FALSE(moved.vertices() == square.vertices());
  }
}

TEST_CASE("regular polygons approach a circle", "[polygon][generators]") {
  // range(4, 13) stops at 12 and the filter keeps even numbers, so the test runs for 4, 6, 8, 10
  // and 12 sides.
  const int sides = GENERATE(filter([](int n) { return n % 2 == 0; }, range(4, 13)));
  const geometry::Polygon polygon = geometry::regular_polygon(sides, 1.0);
  INFO("with " << sides << " sides");
  CHECK_THAT(polygon, HasVertices(static_cast<std::size_t>(sides)));
  CHECK(polygon.area() < std::numbers::pi);
  // The tolerance is set by the square, the farthest from the circle: its area is 2, about 1.14
  // below pi, and 0.4 * pi allows about 1.26.
  CHECK(polygon.area() == Catch::Approx(std::numbers::pi).epsilon(0.4));
}

TEST_CASE("vertices of a triangle", "[polygon][matchers]") {
  const geometry::Polygon triangle({{0, 0}, {2, 0}, {0, 2}});
  const auto& vertices = triangle.vertices();
  CHECK_THAT(vertices, SizeIs(3) && !IsEmpty());
  // The text given to Predicate becomes its description in a failure report; the lambda itself
  // cannot be printed.
  CHECK_THAT(vertices, AllMatch(Predicate<geometry::Point>([](const geometry::Point& p) { return p.x >= 0; },
                                                         "is right of the axis")));
  CHECK_THAT(vertices, AnyMatch(Predicate<geometry::Point>([](const geometry::Point& p) { return p.y == 2; })));
  CHECK_THAT(vertices, NoneMatch(Predicate<geometry::Point>([](const geometry::Point& p) { return p.x < 0; })));
  // The same three vertices in another order, which UnorderedEquals accepts.
  CHECK_THAT(vertices, UnorderedEquals(std::vector<geometry::Point>{{0, 2}, {0, 0}, {2, 0}}));
  CHECK_THAT(vertices, VectorContains(geometry::Point{2, 0}));
}

TEST_CASE("vertex coordinates are close to the circle's", "[polygon][matchers]") {
  const geometry::Polygon square = geometry::regular_polygon(4, 1.0);
  std::vector<double> xs;
  for (const geometry::Point& p : square.vertices()) xs.push_back(p.x);
  // Approx here is the vector matcher from Catch::Matchers, not Catch::Approx. The margin is
  // needed because cos(pi / 2) comes out as a tiny nonzero number, and a relative tolerance around
  // 0 allows nothing.
  CHECK_THAT(xs, Approx(std::vector<double>{1, 0, -1, 0}).margin(1e-12));
  CHECK_THAT(xs, !Approx(std::vector<double>{1, 0, -1, 0.5}).margin(1e-12));
  // A vector of another length does not match, even though the shared elements agree.
  CHECK_THAT(xs, !Approx(std::vector<double>{1, 0, -1}));
}

TEST_CASE("too few vertices are refused", "[polygon][errors]") {
  // Building a polygon with two vertices succeeds; the refusal comes when it is measured.
  const geometry::Polygon line({{0, 0}, {1, 1}});
  CHECK_THROWS_AS(line.area(), std::invalid_argument);
  CHECK_THROWS_WITH(line.perimeter(), ContainsSubstring("needs 3 vertices") && EndsWith("not 2"));
  // regular_polygon checks its own argument, so it throws before any Polygon exists.
  CHECK_THROWS_MATCHES(geometry::regular_polygon(2, 1.0), std::invalid_argument,
                       MessageMatches(StartsWith("a regular polygon")));
  CHECK_NOTHROW(unit_square().area());
}

TEMPLATE_TEST_CASE("clamping to the unit interval", "[clamp][template]", float, double, long double) {
  CHECK(geometry::clamp_to_unit(TestType(-1)) == TestType(0));
  CHECK(geometry::clamp_to_unit(TestType(0.25)) == TestType(0.25));
  CHECK(geometry::clamp_to_unit(TestType(7)) == TestType(1));
}

using Integers = std::tuple<int, long, unsigned>;
// No negative input here: with unsigned, TestType(-1) would wrap to the largest value and clamp to
// 1, not 0.
TEMPLATE_LIST_TEST_CASE("clamping integers", "[clamp][template]", Integers) {
  STATIC_CHECK(std::is_integral_v<TestType>);
  CHECK(geometry::clamp_to_unit(TestType(5)) == TestType(1));
}

TEMPLATE_PRODUCT_TEST_CASE("vertex containers", "[template]", (std::vector), (geometry::Point, int)) {
  // Parentheses ask for three value-initialized elements; braces would give std::vector<int> a
  // single element, 3.
  TestType container(3);
  CHECK(container.size() == 3);
}

// Each row is a separate run. The clockwise square's cross products sum to -2, so its row depends
// on area taking the absolute value.
TEST_CASE("areas of a table of polygons", "[polygon][generators]") {
  auto [name, polygon, area] = GENERATE(table<const char*, geometry::Polygon, double>({
      {"square", geometry::Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), 4.0},
      {"triangle", geometry::Polygon({{0, 0}, {4, 0}, {0, 3}}), 6.0},
      {"clockwise", geometry::Polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), 1.0},
  }));
  DYNAMIC_SECTION("the " << name) { CHECK(polygon.area() == Catch::Approx(area)); }
}

// The three points lie on one line, so there are enough to measure but the area is 0. The check
// fails, and [!shouldfail] turns that into a pass.
TEST_CASE("a degenerate polygon has no area", "[polygon][!shouldfail]") {
  const geometry::Polygon flat({{0, 0}, {1, 0}, {2, 0}});
  CHECK(flat.area() > 0);
}
