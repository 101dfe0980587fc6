// Orders: shipping them from the stock, cancelling them.
#include "doctest.h"

#include <sstream>

#include "inventory.hpp"

// Ships and cancels small orders against a fresh stock and checks both the counts left and the
// order's status. The helpers come first: a printer for the status, an exception with its
// translator, and a function that builds the stock. The cases below them cover a full shipment, a
// refused one, a cancelled order and a bulk run. Some cases carry decorators that change what a
// failure means, so read the decorator before the body.
TYPE_TO_STRING(inventory::Line);

namespace doctest {
template <>
struct StringMaker<inventory::Status> {
  // Goes through the status's own stream operator, so a failed check shows what that prints. The
  // doctest String built by the return copies the characters before the temporary std::string is
  // gone.
  static String convert(inventory::Status status) {
    std::ostringstream out;
    out << status;
    return out.str().c_str();
  }
};
}  // namespace doctest

namespace {

// A refusal of the tests' own, not a std::exception: the translator gives its text.
struct Refused {
  const char* why;
};

}  // namespace

// Doctest calls this when a Refused escapes into a check, so throwing "closed" reads as "refused:
// closed".
REGISTER_EXCEPTION_TRANSLATOR(Refused& refused) { return doctest::String("refused: ") + refused.why; }

TEST_CASE("a refusal is told by its translator") {
  CHECK_THROWS_WITH(throw Refused{"closed"}, "refused: closed");
  CHECK_THROWS_WITH_AS(throw Refused{"late"}, "refused: late", Refused);
}

namespace {

// Each call builds a new stock of 2 anvils and 10 bolts; the counts expected below start from
// these.
inventory::Stock small_stock() {
  inventory::Stock stock;
  stock.add({"A-1", "anvil", 120.0}, 2);
  stock.add({"B-7", "bolt", 0.25}, 10);
  return stock;
}

}  // namespace

// Doctest runs the body again for each innermost branch, so stock and order are rebuilt and the
// order ships anew before each THEN.
SCENARIO("an order is shipped") {
  GIVEN("a stock and an order it can fill") {
    inventory::Stock stock = small_stock();
    inventory::Order order({{"A-1", 1}, {"B-7", 4}});
    WHEN("it ships") {
      order.ship(stock);
      THEN("the stock is lower and the order shipped") {
        CHECK_EQ(stock.count("A-1"), 1);
        CHECK_EQ(stock.count("B-7"), 6);
        CHECK_EQ(order.status(), inventory::Status::shipped);
      }
      AND_THEN("it cannot be cancelled") { CHECK_THROWS_AS(order.cancel(), std::logic_error); }
    }
  }
  GIVEN("an order the stock cannot fill") {
    inventory::Stock stock = small_stock();
    // The bolts come first and could be filled, the 3 anvils could not. Had shipping taken line by
    // line, 6 bolts would be left instead of 10.
    inventory::Order order({{"B-7", 4}, {"A-1", 3}});
    WHEN("it ships") {
      CHECK_THROWS_AS(order.ship(stock), inventory::OutOfStock);
      THEN("nothing was taken") {
        CHECK_EQ(stock.count("B-7"), 10);
        CHECK_NE(order.status(), inventory::Status::shipped);
      }
    }
  }
}

TEST_SUITE_BEGIN("orders");

TEST_CASE("a cancelled order stays cancelled") {
  inventory::Order order({{"A-1", 1}});
  order.cancel();
  CHECK_EQ(order.status(), inventory::Status::cancelled);
  // This stock could fill the order, so the refusal must come from the cancelled status and not
  // from a shortage.
  inventory::Stock stock = small_stock();
  CHECK_THROWS(order.ship(stock));
}

TEST_CASE_TEMPLATE("counts of any integer type", T, short, int, long) {
  inventory::Stock stock = small_stock();
  const T count = 2;
  stock.take("B-7", static_cast<int>(count));
  // Taking 2 of 10 leaves 8, and the four comparisons hold together for 8 alone.
  CHECK_LE(stock.count("B-7"), 8);
  CHECK_GE(stock.count("B-7"), 8);
  CHECK_GT(stock.count("B-7"), 7);
  CHECK_LT(stock.count("B-7"), 9);
}

TEST_CASE("bulk orders" * doctest::skip()) {
  FAIL("bulk orders are not written yet");
}

// The limit is in seconds and is compared once the body has ended; it does not stop a hanging
// loop. A thousand orders of 10 take 10000 of the 100000 bolts.
TEST_CASE("a large order ships in time" * doctest::timeout(5)) {
  inventory::Stock stock;
  stock.add({"B-7", "bolt", 0.25}, 100000);
  for (int i = 0; i < 1000; ++i) inventory::Order({{"B-7", 10}}).ship(stock);
  CHECK_EQ(stock.count("B-7"), 90000);
}

// The case passes only while a check in it fails: 5 anvils are asked of 2, so ship throws. Once
// such an order ships without throwing, the decorator has to go.
TEST_CASE("partial shipping is not built" * doctest::should_fail()) {
  inventory::Stock stock = small_stock();
  inventory::Order order({{"A-1", 5}});
  REQUIRE_NOTHROW(order.ship(stock));
}

// Failures here are reported without failing the run. WARN_EQ and MESSAGE never count as failures,
// and FAIL_CHECK records one and goes on.
TEST_CASE("returns are being reworked" * doctest::may_fail()) {
  WARN_EQ(1, 2);
  MESSAGE("returns go back to the stock");
  FAIL_CHECK("returns are not counted yet");
}

TEST_SUITE_END();
