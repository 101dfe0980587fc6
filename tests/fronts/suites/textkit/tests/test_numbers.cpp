// Numbers and versions: parsing, errors, and means.
#include "catch.hpp"

#include <sstream>

#include "textkit.hpp"

namespace Catch {
// Checks number parsing, version order and means, with the values and errors printed in the tests'
// own words. The specialization turns a version into text such as v1.4.2 for Catch2's reports, and
// a translator does the same for an exception that has no what(). Generators run some cases once
// for each value. Near the end, the tags decide whether a failing check fails the run.
template <>
struct StringMaker<textkit::Version> {
  static std::string convert(const textkit::Version& v) {
    std::ostringstream out;
    out << 'v' << v.major << '.' << v.minor << '.' << v.patch;
    return out.str();
  }
};
}  // namespace Catch

namespace {
// An error type of the tests' own, not a std::exception: the translator gives its text.
struct BadDigit {
  char digit;
};
int strict_digit(char c) {
  if (c < '0' || c > '9') throw BadDigit{c};
  return c - '0';
}
}  // namespace

// Catch2 uses this text for the message matchers as well, so they can check an error that is not a
// std::exception.
CATCH_TRANSLATE_EXCEPTION(const BadDigit& error) { return std::string("bad digit '") + error.digit + "'"; }

TEST_CASE("a bad digit is told by its translator", "[numbers][errors]") {
  CHECK(strict_digit('7') == 7);
  CHECK_THROWS_WITH(strict_digit('x'), "bad digit 'x'");
  CHECK_THROWS_WITH(strict_digit('?'), Catch::Matchers::EndsWith("'?'"));
}

TEST_CASE("parse_int reads decimal integers", "[numbers]") {
  // The range leaves out its end: the body runs seven times, for -3 to 3, and so covers both signs
  // and zero.
  const auto value = GENERATE(range(-3, 4));
  CHECK(textkit::parse_int(std::to_string(value)) == value);
  CHECK_NOTHROW(textkit::parse_int(" " + std::to_string(value) + " "));
}

TEST_CASE("parse_int refuses what is not a number", "[numbers][errors]") {
  REQUIRE_THROWS_AS(textkit::parse_int("12a"), std::invalid_argument);
  REQUIRE_THROWS_WITH(textkit::parse_int(""), "not a number: empty text");
  REQUIRE_THROWS_WITH(textkit::parse_int("seven"), Catch::Matchers::Contains("seven"));
  CHECK_THROWS_AS(textkit::parse_int("99999999999"), std::out_of_range);
  // strtol reads nothing of "--1" and leaves its end pointer at the first '-', which parse_int
  // refuses.
  CHECK_THROWS(textkit::parse_int("--1"));
}

TEST_CASE("versions compare field by field", "[numbers][version]") {
  const textkit::Version v = textkit::parse_version("1.4.2");
  CHECK(v == textkit::Version{1, 4, 2});
  // The parts compare as numbers, so 4 is below 10; as text, "1.10.0" would come first.
  CHECK(v < textkit::parse_version("1.10.0"));
  CHECK(textkit::parse_version("2.0.0") > v);
  CHECK_THROWS_WITH(textkit::parse_version("1.2"), Catch::Matchers::StartsWith("a version has three parts"));
}

TEST_CASE("means are close to what they should be", "[numbers][approx]") {
  CHECK(textkit::mean({1.0, 2.0, 3.0}) == Approx(2.0));
  CHECK(textkit::mean({0.1, 0.2}) == Approx(0.15).epsilon(0.001));
  // Approx's tolerance is relative by default and shrinks to nothing around zero, so a comparison
  // with 0.0 needs an absolute margin.
  CHECK(textkit::mean({1e-9, -1e-9}) == Approx(0.0).margin(1e-12));
  // The mean is 10.05, and the default tolerance near 10 is only about 0.0001.
  CHECK(textkit::mean({10.0, 10.1}) != Approx(10.0));
  CHECK_THROWS_AS(textkit::mean({}), std::domain_error);
}

TEST_CASE("means of generated lists", "[numbers][approx]") {
  // The map turns each count into a list of that many 1.5s, so the mean stays 1.5 whatever the
  // length.
  auto list = GENERATE(map([](int n) { return std::vector<double>(static_cast<std::size_t>(n), 1.5); },
                             values({1, 2, 5})));
  CAPTURE(list.size());
  CHECK(textkit::mean(list) == Approx(1.5));
}

// A version read wrongly on purpose: its report must show the expression and both values.
TEST_CASE("an injected fault shows its expansion", "[numbers][injected]") {
  const textkit::Version v = textkit::parse_version("1.4.2");
  INFO("reading 1.4.2");
  // 1.4.2 was read, so this fails; the StringMaker above gives v1.4.2 and v1.5.0 for the report.
  CHECK(v == textkit::Version{1, 5, 0});
}

// With !mayfail, the failing comparison of 2 with 3 is reported but does not fail the run.
TEST_CASE("rounding is not yet exact", "[numbers][!mayfail]") {
  WARN("rounding of halves is being reworked");
  CHECK(textkit::parse_int("2") == 3);
}

// With !shouldfail the case passes only if something in it fails. FAIL_CHECK does not end the
// case, so SUCCEED is still reached.
TEST_CASE("an empty mean must throw", "[numbers][!shouldfail]") {
  FAIL_CHECK("this check fails, as the test expects");
  SUCCEED("and the run goes on");
}
