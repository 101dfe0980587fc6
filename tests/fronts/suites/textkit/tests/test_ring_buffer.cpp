// The ring buffer, through a fixture and over several types.
#include "catch.hpp"

#include <string>

#include "textkit.hpp"

namespace {

// Pushes and pops through small ring buffers to check their order, their limit and the refusal
// when empty. The fixture puts 1, 2 and 3 into four slots, leaving one free, and Catch2 builds it
// anew for each section. The test case derives from it, which is how it reaches the protected
// buffer.
class FilledBuffer {
 protected:
  FilledBuffer() {
    for (int i = 1; i <= 3; ++i) buffer.push(i);
  }
  textkit::RingBuffer<int, 4> buffer;
};

}  // namespace

TEST_CASE_METHOD(FilledBuffer, "a filled buffer pops in order", "[ring]") {
  REQUIRE(buffer.size() == 3);
  SECTION("oldest first") {
    CHECK(buffer.pop() == 1);
    CHECK(buffer.pop() == 2);
  }
  SECTION("past the capacity the oldest goes") {
    buffer.push(4);
    // The 4 took the last free slot, so the 5 replaces the 1 and the 2 becomes the oldest.
    buffer.push(5);
    CHECK(buffer.size() == 4);
    CHECK(buffer.pop() == 2);
  }
  SECTION("emptied, it refuses to pop") {
    while (!buffer.empty()) buffer.pop();
    REQUIRE_THROWS_MATCHES(buffer.pop(), std::out_of_range,
                           Catch::Matchers::Message("pop from an empty ring buffer"));
  }
}

TEMPLATE_TEST_CASE("buffers hold any value type", "[ring][template]", int, double, std::string) {
  textkit::RingBuffer<TestType, 2> buffer;
  STATIC_REQUIRE(textkit::RingBuffer<TestType, 2>::capacity() == 2);
  buffer.push(TestType{});
  buffer.push(TestType{});
  // The third push into two slots drops the oldest value and leaves the size at 2.
  buffer.push(TestType{});
  CHECK(buffer.size() == 2);
  CHECK(buffer.pop() == TestType{});
}

TEST_CASE("unscoped messages go with the next check", "[ring]") {
  textkit::RingBuffer<int, 8> buffer;
  for (int i = 0; i < 5; ++i) {
    // A plain INFO would end with each turn of the loop; these messages last until the next check,
    // which can then show all five.
    UNSCOPED_INFO("pushed " << i);
    buffer.push(i);
  }
  CHECK(buffer.size() == 5);
  CHECKED_IF(buffer.size() > 4) { CHECK(buffer.pop() == 0); }
}
