// The shapes suite: the stack's contract, written once for any element type
// (instantiated in stack_instances_test.cc).
#pragma once

#include "gtest/gtest.h"
#include "shapes.h"

namespace shapes {

// States what a bounded stack must do, as type-parameterised tests that a source file instantiates
// for its own stack types. Such a type must offer value_type, push, pop, empty, size and a static
// capacity.
template <class S>
class StackContractTest : public ::testing::Test {
 protected:
  S stack_;
};

TYPED_TEST_SUITE_P(StackContractTest);

TYPED_TEST_P(StackContractTest, StartsEmpty) {
  // this-> is needed because stack_ lives in a base class that depends on the type parameter.
  EXPECT_TRUE(this->stack_.empty());
  EXPECT_EQ(this->stack_.size(), 0u);
}

TYPED_TEST_P(StackContractTest, PopsInReverse) {
  using T = typename TypeParam::value_type;
  this->stack_.push(T(1));
  this->stack_.push(T(2));
  ASSERT_EQ(this->stack_.size(), 2u);
  EXPECT_EQ(this->stack_.pop(), T(2));
  EXPECT_EQ(this->stack_.pop(), T(1));
  EXPECT_TRUE(this->stack_.empty());
}

TYPED_TEST_P(StackContractTest, StopsAtCapacity) {
  using T = typename TypeParam::value_type;
  // Twenty pushes exceed the capacity of 8, so the last twelve are dropped.
  for (int i = 0; i < 20; ++i) this->stack_.push(T(i));
  EXPECT_EQ(this->stack_.size(), TypeParam::capacity());
}

// A TYPED_TEST_P added above must be listed here too.
REGISTER_TYPED_TEST_SUITE_P(StackContractTest, StartsEmpty, PopsInReverse, StopsAtCapacity);

}  // namespace shapes
