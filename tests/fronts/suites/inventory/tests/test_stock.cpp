// The stock: adding, taking and what it is worth.
#include "doctest.h"

#include "inventory.hpp"

namespace {

// Checks a stock's counts, value and refusals, mostly on a shelf that holds 2 anvils and 400
// bolts. Doctest builds the fixture anew for each pass through a case, so no subcase sees what
// another took. The last case stands outside the suite block and fails by design.
struct StockedShelf {
  StockedShelf() {
    stock.add({"A-1", "anvil", 120.0}, 2);
    stock.add({"B-7", "bolt", 0.25}, 400);
  }
  inventory::Stock stock;
};

}  // namespace

TEST_SUITE("stock") {
  TEST_CASE("an empty stock is worth nothing") {
    inventory::Stock stock;
    CHECK(stock.empty());
    CHECK_EQ(stock.value(), 0.0);
    CHECK_EQ(stock.count("A-1"), 0);
  }

  TEST_CASE_FIXTURE(StockedShelf, "taking lowers the count") {
    SUBCASE("some") {
      stock.take("B-7", 100);
      CHECK_EQ(stock.count("B-7"), 300);
    }
    SUBCASE("all of one item") {
      stock.take("A-1", 2);
      CHECK_EQ(stock.count("A-1"), 0);
      // The 400 bolts are still there, so using up one item does not make the stock empty.
      CHECK_FALSE(stock.empty());
    }
    SUBCASE("more than there is") {
      CHECK_THROWS_AS(stock.take("A-1", 3), inventory::OutOfStock);
      CHECK_THROWS_WITH(stock.take("A-1", 3), "out of stock: A-1");
      CHECK_THROWS_WITH_AS(stock.take("Z-0", 1), "unknown sku Z-0", std::invalid_argument);
      // Each check above makes its own call to take, and none of the refused calls may lower the
      // count.
      CHECK_EQ(stock.count("A-1"), 2);
    }
  }

  TEST_CASE_FIXTURE(StockedShelf, "a stock's value" * doctest::description("prices times counts")) {
    // 2 anvils at 120 and 400 bolts at 0.25 make 240 + 100 = 340; one bolt less gives 339.75.
    CHECK(stock.value() == doctest::Approx(340.0));
    stock.take("B-7", 1);
    CHECK(stock.value() == doctest::Approx(339.75).epsilon(1e-9));
    CHECK_MESSAGE(stock.value() < 1000, "a shelf of anvils is not that dear");
  }

  TEST_CASE("counts below one are refused") {
    inventory::Stock stock;
    const int count = 0;
    CAPTURE(count);
    // Zero is the highest count refused and one the lowest accepted, so the two calls pin the
    // limit from both sides.
    REQUIRE_THROWS_AS(stock.add({"C-3", "chain", 9.5}, count), std::invalid_argument);
    REQUIRE_NOTHROW(stock.add({"C-3", "chain", 9.5}, 1));
    REQUIRE_UNARY(!stock.empty());
    CHECK_UNARY_FALSE(stock.empty());
  }
}

// Taking 10 of 400 leaves 390, so the check fails and its report carries the INFO text. The
// decorator puts the case in the "faults" suite, where a filter can pick it or leave it out.
TEST_CASE("a stock count that is wrong on purpose" * doctest::test_suite("faults")) {
  StockedShelf shelf;
  INFO("after taking 10 bolts");
  shelf.stock.take("B-7", 10);
  CHECK_EQ(shelf.stock.count("B-7"), 400);
}
