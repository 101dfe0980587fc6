// Expressions that HARNESS_CHECK cannot take apart, one per REFUSE_* macro: each must stop the
// compile with the static_assert that says why (tests/harness/CMakeLists.txt compiles this file
// once per macro, and once with none, which must compile).

#include "harness/expression.hpp"

namespace {

[[maybe_unused]] void refusals(bool c, const int* p, int x) {
  HARNESS_CHECK((c && p != nullptr));
  HARNESS_CHECK((c ? x : 1) == 1);
#if defined(REFUSE_AND)
  HARNESS_CHECK(c && p != nullptr);
#elif defined(REFUSE_OR)
  HARNESS_CHECK(c || p != nullptr);
#elif defined(REFUSE_CONDITIONAL)
  HARNESS_CHECK(c ? x : 1);
#elif defined(REFUSE_CHAIN)
  HARNESS_CHECK(0 < x < 10);
#elif defined(REFUSE_ASSIGNMENT)
  HARNESS_CHECK(x = 1);
#elif defined(REFUSE_MESSAGE_ARGUMENT)
  HARNESS_CHECK(x == 1, "why");
#elif defined(REFUSE_NOT_A_CONDITION)
  struct Thing {} thing;
  HARNESS_CHECK(thing);
#endif
}

}  // namespace
