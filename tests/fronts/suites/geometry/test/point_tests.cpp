/*
 * Tests distances between points and how points print. Floating-point results are compared with a
 * tolerance suited to each case: relative, absolute, in ULPs, or exact where equality is expected.
 * Generators rerun one test over several points, and one test skips itself at run time.
 */
#include <catch2/catch_approx.hpp>
#include <catch2/catch_test_macros.hpp>
#include <catch2/generators/catch_generators.hpp>
#include <catch2/generators/catch_generators_range.hpp>
#include <catch2/matchers/catch_matchers_floating_point.hpp>

#include <limits>
#include <sstream>

#include "geometry.hpp"

using Catch::Approx;
using Catch::Matchers::WithinAbs;
using Catch::Matchers::WithinRel;
using Catch::Matchers::WithinULP;

TEST_CASE("distance is symmetric and zero to itself", "[point]") {
  const geometry::Point a{1, 2};
  const geometry::Point b{4, 6};
  CHECK(geometry::distance(a, b) == Approx(5.0));
  CHECK(geometry::distance(a, b) == geometry::distance(b, a));
  CHECK(geometry::distance(a, a) == 0.0);
  CHECK_THAT(geometry::distance({0, 0}, {1, 1}), WithinRel(1.41421356, 1e-6));
  // Zero ULPs of tolerance accepts only 3.0 itself.
  CHECK_THAT(geometry::distance({0, 0}, {0, 3}), WithinULP(3.0, 0));
}

TEST_CASE("points along a line", "[point]") {
  // range(1, 5) excludes its end, so four steps combine with two factors for eight runs.
  const int step = GENERATE(range(1, 5));
  const double along = GENERATE(0.5, 2.0);
  const geometry::Point p{step * along, 0};
  CAPTURE(step, along);
  CHECK_THAT(geometry::distance({0, 0}, p), WithinAbs(step * along, 1e-12));
}

TEST_CASE("points print as pairs", "[point]") {
  std::ostringstream out;
  out << geometry::Point{1.5, -2};
  CHECK(out.str() == "(1.5, -2)");
}

TEST_CASE("a point at infinity is not measured", "[point]") {
  const geometry::Point far{std::numeric_limits<double>::infinity(), 0};
  // The x coordinate is infinite, so SKIP ends the test here and the check below is not reached.
  if (!std::isfinite(far.x)) SKIP("no distance to a point at infinity");
  CHECK(geometry::distance({0, 0}, far) > 0);
}
