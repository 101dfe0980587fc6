// Tests of a project that uses the harness: one passes, one is ignored.
#include <harness/harness.hpp>

#include <string>

namespace {

HARNESS_TEST(adds_two_numbers) { harness::check_eq(1 + 1, 2); }

HARNESS_TEST(joins_text, harness::kind::unit) { harness::check_eq(std::string("a") + "b", "ab"); }

HARNESS_TEST(not_today, harness::ignore("kept for later")) { harness::fail("an ignored test ran"); }

}  // namespace
