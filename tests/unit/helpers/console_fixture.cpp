// A small suite for the terminal tests of the console report: one test passes, one fails, one is
// ignored. It takes the harness's own command line (run it with --test-threads 1 for a fixed
// order).

#include "harness/harness.hpp"

namespace {

HARNESS_TEST(fails, harness::kind::unit) { harness::fail("fails on purpose"); }
HARNESS_TEST(ignored, harness::kind::unit, harness::ignore("not today")) {}
HARNESS_TEST(passes, harness::kind::unit) {}

}  // namespace
