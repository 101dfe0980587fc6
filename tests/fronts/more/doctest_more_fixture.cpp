// A doctest suite that shows the rarer forms: messages of several parts, WARN_ exception checks,
// exception types written as references, StringMaker and doctest::String, a translator, and
// checks left in a file compiled with DOCTEST_CONFIG_DISABLE.

#include <doctest/doctest.h>

#include <stdexcept>
#include <string>

// In doctest_disabled_part.cpp, whose checks are compiled out.
int doubled(int value);

namespace {

struct Point {
  int x;
  int y;
};
bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

struct Denied {
  std::string who;
};

}  // namespace

namespace doctest {
// Both doctest::toString(Point) and the text of a failed comparison go through this
// specialization, so a point reads "(1, 2)" in either place. It stands above the tests because it
// has to be declared before anything in them instantiates it for Point.
template <>
struct StringMaker<Point> {
  static String convert(const Point& point) {
    return String("(") + toString(point.x) + ", " + toString(point.y) + ")";
  }
};
}  // namespace doctest

// Denied does not derive from std::exception, so its text reaches a report only through this
// translator.
REGISTER_EXCEPTION_TRANSLATOR(const Denied& denied) { return doctest::String(("denied to " + denied.who).c_str()); }

// With live checks, -4 would fail value > 0 inside doubled; compiled out, they leave just 2 * -4.
TEST_CASE("disabled: a compiled-out file's checks cost nothing") { CHECK(doubled(-4) == -8); }

TEST_CASE("strings: doctest::String and toString") {
  const doctest::String text = doctest::toString(Point{1, 2});
  CHECK(std::string(text.c_str()) == "(1, 2)");
  CHECK(doctest::toString(42) == doctest::String("42"));
}

// The thrown std::out_of_range derives from std::logic_error, so naming the base matches too.
TEST_CASE("throws: reference types and the message with the type") {
  REQUIRE_THROWS_AS(throw std::out_of_range("index 9"), std::out_of_range&);
  CHECK_THROWS_AS(throw std::out_of_range("index 9"), const std::logic_error&);
  CHECK_THROWS_WITH_AS(throw std::out_of_range("index 9"), "index 9", std::logic_error&);
}

TEST_CASE("warns: the WARN_ exception checks fail nothing") {
  WARN_THROWS(doubled(1));
  WARN_THROWS_AS(throw std::runtime_error("late"), std::out_of_range);
  WARN_THROWS_WITH(throw std::runtime_error("late"), "early");
  WARN_THROWS_WITH_AS(throw std::out_of_range("index 9"), "index 8", std::out_of_range&);
  WARN_NOTHROW(throw std::runtime_error("late"));
  // This check and the next one hold, so neither has a warning to write.
  WARN_THROWS_AS(throw std::out_of_range("index 9"), std::logic_error);
  WARN_NOTHROW(doubled(1));
}

TEST_CASE("fails: a message of several parts") {
  const int user = 7;
  // Comma-separated parts are joined without separators, giving "user 7 of 9"; the spaces come
  // from the literals.
  INFO("user ", user, " of ", 9);
  INFO("count: " << 3 << "/" << 4);
  CHECK(Point{1, 2} == Point{2, 1});
}

TEST_CASE("fails: the message or the type is not the one named") {
  // Here the type matches and the message differs; in the next check the message matches and the
  // type differs.
  CHECK_THROWS_WITH_AS(throw std::out_of_range("index 9"), "index 8", std::out_of_range&);
  CHECK_THROWS_WITH_AS(throw std::runtime_error("index 9"), "index 9", std::out_of_range);
}

TEST_CASE("fails: a translated exception escapes") { throw Denied{"guest"}; }
