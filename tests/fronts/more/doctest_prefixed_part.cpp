// A file compiled with DOCTEST_CONFIG_NO_SHORT_MACRO_NAMES: only the DOCTEST_ forms are macros, so
// the project's own CHECK and TEST_CASE are its functions.

#define DOCTEST_CONFIG_NO_SHORT_MACRO_NAMES
#include <doctest/doctest.h>

namespace {
int CHECK(int value) { return value + 1; }
int TEST_CASE() { return 3; }
}  // namespace

DOCTEST_TEST_CASE("prefixed: only the DOCTEST_ forms are macros") {
  DOCTEST_CHECK(CHECK(1) == 2);
  DOCTEST_SUBCASE("inside") { DOCTEST_REQUIRE_EQ(TEST_CASE(), 3); }
}
