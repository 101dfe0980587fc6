// The shapes suite: the vector type for every element type, as typed tests.
#include <cstdint>
#include <string>
#include <type_traits>

#include "gtest/gtest.h"
#include "shapes.h"

namespace shapes {
namespace {

// Runs the same Vec checks for int, double and std::int64_t, with the type names supplied by
// ElementNames. The fixture builds the vector of ones that the dot and addition tests start from.
// A separate one-type suite checks plain multiplication.
template <class T>
class VecTest : public ::testing::Test {
 protected:
  using Vec3 = Vec<T, 3>;
  Vec3 MakeOnes() {
    Vec3 v;
    for (std::size_t i = 0; i < Vec3::size(); ++i) v[i] = T(1);
    return v;
  }
  T zero_{};
};

class ElementNames {
 public:
  template <class T>
  static std::string GetName(int) {
    // The branches all return strings, so a plain if compiles for every type.
    if (std::is_same_v<T, int>) return "int";
    if (std::is_same_v<T, double>) return "double";
    if (std::is_same_v<T, std::int64_t>) return "int64";
    return "other";
  }
};

using Elements = ::testing::Types<int, double, std::int64_t>;
TYPED_TEST_SUITE(VecTest, Elements, ElementNames);

TYPED_TEST(VecTest, StartsAtZero) {
  typename TestFixture::Vec3 v;
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], this->zero_);
}

TYPED_TEST(VecTest, DotOfOnesIsSize) {
  const auto ones = this->MakeOnes();
  // Three products of 1 sum to 3; the assertion below also fixes the result's type at compile
  // time.
  EXPECT_EQ(ones.dot(ones), TypeParam(3));
  ::testing::StaticAssertTypeEq<decltype(ones.dot(ones)), TypeParam>();
}

TYPED_TEST(VecTest, AddsElementwise) {
  const auto twos = this->MakeOnes() + this->MakeOnes();
  EXPECT_EQ(twos[2], TypeParam(2));
}

template <class T>
class SquareTest : public ::testing::Test {};
// A single type can be given without a Types list.
TYPED_TEST_SUITE(SquareTest, int);

TYPED_TEST(SquareTest, OfTwo) { EXPECT_EQ(TypeParam(2) * TypeParam(2), TypeParam(4)); }

}  // namespace
}  // namespace shapes
