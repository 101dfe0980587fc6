// Declarations in a second file of the same executable (see test_registry_test.cpp).

#include "harness/harness.hpp"

namespace {

HARNESS_TEST(registry_z_last_elsewhere) {}
HARNESS_TEST(registry_a_first_elsewhere) {}

}  // namespace
