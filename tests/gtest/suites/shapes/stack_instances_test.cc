// The shapes suite: the stack's contract for the stacks the library ships.
#include "stack_test.h"

namespace shapes {
namespace {

using Numeric = ::testing::Types<Stack<int>, Stack<double>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Numeric, StackContractTest, Numeric);
INSTANTIATE_TYPED_TEST_SUITE_P(Char, StackContractTest, Stack<char>);

}  // namespace
}  // namespace shapes
