// Splitting, trimming and joining.
#include "catch.hpp"

#include "textkit.hpp"

using Catch::Matchers::Contains;
using Catch::Matchers::EndsWith;
using Catch::Matchers::Equals;
using Catch::Matchers::StartsWith;
using Catch::Matchers::VectorContains;

// Splits, trims and joins short texts and checks the pieces with Catch2's matchers. Sections and
// generators run a case's body again for each branch or row, so each starts from fresh values. The
// cases lean on split keeping empty pieces, which is what lets join restore the text.
TEST_CASE("split cuts at every separator", "[text][split]") {
  SECTION("between words") {
    const auto pieces = textkit::split("a,b,c", ',');
    REQUIRE(pieces.size() == 3);
    CHECK(pieces[0] == "a");
    CHECK_THAT(pieces, Equals(std::vector<std::string>{"a", "b", "c"}));
  }
  SECTION("keeps empty pieces") {
    // A separator at either end gives an empty piece, so the result is "", "x" and "".
    const auto pieces = textkit::split(",x,", ',');
    CHECK(pieces.size() == 3);
    CHECK_THAT(pieces, VectorContains(std::string("x")));
  }
  SECTION("no separator gives the text") {
    CHECK(textkit::split("whole", ',') == std::vector<std::string>{"whole"});
  }
}

TEST_CASE("trim removes blanks at both ends", "[text]") {
  // The body runs once for each row. Blanks inside the text stay, and a text of blanks alone
  // becomes empty.
  auto [input, expected] = GENERATE(table<std::string, std::string>({
      {"  padded  ", "padded"},
      {"\ttabbed\n", "tabbed"},
      {"inner  space", "inner  space"},
      {"", ""},
      {"   ", ""},
  }));
  CAPTURE(input);
  CHECK(textkit::trim(input) == expected);
}

// It holds because empty pieces are kept: ",," becomes three empty pieces, and two commas between
// them give it back.
TEST_CASE("join is split's inverse", "[text][split]") {
  // The as generator makes each literal a std::string; the body runs for each of the four.
  const std::string text = GENERATE(as<std::string>{}, "a,b", "one", ",,", "x,y,z");
  INFO("joining the pieces of \"" << text << "\"");
  CHECK(textkit::join(textkit::split(text, ','), ",") == text);
}

TEST_CASE("joined text reads well", "[text]") {
  const std::string joined = textkit::join({"alpha", "beta", "gamma"}, ", ");
  CHECK_THAT(joined, StartsWith("alpha") && EndsWith("gamma"));
  CHECK_THAT(joined, Contains("beta") && !Contains("delta"));
  CHECK_THAT(joined, Equals("ALPHA, BETA, GAMMA", Catch::CaseSensitive::No));
  REQUIRE_FALSE(joined.empty());
}

SCENARIO("a configuration line is read", "[text][scenario]") {
  GIVEN("a line with a key and a value") {
    const std::string line = "  name = textkit ";
    WHEN("it is split at '='") {
      const auto parts = textkit::split(line, '=');
      THEN("both sides trim to the key and the value") {
        // REQUIRE ends the case on a wrong count, before parts is indexed.
        REQUIRE(parts.size() == 2);
        CHECK(textkit::trim(parts[0]) == "name");
        CHECK(textkit::trim(parts[1]) == "textkit");
      }
      // Two blanks, "name", " = ", "textkit" and one blank make 2 + 4 + 3 + 7 + 1 = 17.
      AND_THEN("the original line is untouched") { CHECK(line.size() == 17); }
    }
  }
}

// Kept out of ordinary runs: run it by its tag.
TEST_CASE("split of a long text", "[.][slow]") {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "x,";
  // The text ends in a comma, so an empty piece follows the 10000 that hold "x".
  CHECK(textkit::split(text, ',').size() == 10001);
}
