// A file compiled with DOCTEST_CONFIG_DISABLE: its tests are compiled out and its checks, in the
// project's own code, are nothing.

#define DOCTEST_CONFIG_DISABLE
#include <doctest/doctest.h>

#include <stdexcept>

int doubled(int value) {
  CHECK(value > 0);
  REQUIRE_MESSAGE(value > 0, "a positive value");
  INFO("value: " << value);
  return 2 * value;
}

namespace {
struct Shelf {
  int items = 0;
};
}  // namespace

TEST_CASE("disabled: a test compiled out") { FAIL("compiled out, never run"); }

TEST_SUITE("disabled") {
  TEST_CASE_FIXTURE(Shelf, "disabled: a fixture compiled out") {
    SUBCASE("empty") { CHECK(items == 1); }
  }
}

TEST_SUITE_BEGIN("disabled between");
TEST_CASE("disabled: a test between BEGIN and END compiled out") { CHECK(false); }
TEST_SUITE_END();

TEST_CASE_TEMPLATE("disabled: a template compiled out", T, int, char) { CHECK(sizeof(T) == 0); }

TEST_CASE_TEMPLATE_DEFINE("disabled: a defined template compiled out", T, disabled_template) { CHECK(sizeof(T) == 0); }
TEST_CASE_TEMPLATE_INVOKE(disabled_template, int);

REGISTER_EXCEPTION_TRANSLATOR(const std::out_of_range& error) { return error.what(); }
