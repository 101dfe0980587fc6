// The 50 tests of realistic_harness.cpp written for doctest, for bench/run_header_bench.py: a
// fixture test is TEST_CASE_FIXTURE, a typed test TEST_CASE_TEMPLATE, and a table test (which
// doctest does not have) a loop over its rows with CAPTURE.

#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "inventory.hpp"

using shop::Inventory;
using shop::Item;
using shop::RingBuffer;

TEST_CASE("trim_removes_spaces_and_tabs") {
  REQUIRE(shop::trim("  apple\t") == "apple");
  REQUIRE(shop::trim("a b") == "a b");
  // Nothing but blanks, so trim leaves through its npos branch and returns an empty string.
  REQUIRE(shop::trim(" \t ") == "");
}

TEST_CASE("trim_of_empty_text_is_empty") {
  REQUIRE(shop::trim("").empty());
  REQUIRE(shop::trim("x").size() == std::size_t{1});
}

TEST_CASE("split_keeps_empty_fields") {
  // The separators sit at 1 and 2, so the middle field is the zero-length piece between them and
  // must not be dropped.
  const auto parts = shop::split("a,,b", ',');
  REQUIRE(parts.size() == std::size_t{3});
  REQUIRE(parts[0] == "a");
  REQUIRE(parts[1] == "");
  REQUIRE(parts[2] == "b");
}

TEST_CASE("split_trims_each_field") {
  const auto parts = shop::split(" pear , 3 ", ',');
  // REQUIRE ends the test case on failure, so the indexing below never runs on a shorter vector;
  // the CHECKs record a failure and carry on.
  REQUIRE(parts.size() == std::size_t{2});
  CHECK(parts[0] == "pear");
  CHECK(parts[1] == "3");
}

TEST_CASE("split_without_separator_is_one_field") {
  const auto parts = shop::split("plum", ';');
  REQUIRE(parts.size() == std::size_t{1});
  REQUIRE(parts.front() == "plum");
}

TEST_CASE("parse_quantity_reads_digits") {
  REQUIRE(shop::parse_quantity("0") == 0);
  REQUIRE(shop::parse_quantity("42") == 42);
  // Nine digits is the longest text parse_quantity accepts.
  REQUIRE(shop::parse_quantity("999999999") == 999999999);
}

TEST_CASE("parse_quantity_refuses_other_text") {
  // The four refusals leave by different conditions: no text, a character below '0', a character
  // above '9', and more than nine characters.
  REQUIRE(!shop::parse_quantity("").has_value());
  REQUIRE(!shop::parse_quantity("-1").has_value());
  REQUIRE(!shop::parse_quantity("1x").has_value());
  REQUIRE_MESSAGE(!shop::parse_quantity("1234567890").has_value(), "ten digits overflow");
}

TEST_CASE("parse_item_reads_three_fields") {
  const Item item = shop::parse_item("apple, 3, 0.5");
  REQUIRE(item.name == "apple");
  REQUIRE(item.quantity == 3);
  // doctest's epsilon is relative: the allowed difference is epsilon * (1 + the larger magnitude),
  // here 1.5e-12.
  CHECK(item.price == doctest::Approx(0.5).epsilon(1e-12));
}

TEST_CASE("parse_item_refuses_a_missing_field") {
  // Both the exception type and its exact text are compared; a wrong field count quotes the whole
  // line.
  REQUIRE_THROWS_WITH_AS(shop::parse_item("apple, 3"), "bad item: apple, 3", std::invalid_argument);
}

TEST_CASE("parse_item_refuses_a_bad_quantity") {
  // The message quotes the field as split left it, "x" without the leading space, and not the
  // whole line.
  REQUIRE_THROWS_WITH_AS(shop::parse_item("apple, x, 1"), "bad quantity: x", std::invalid_argument);
}

TEST_CASE("parse_item_refuses_a_negative_price") {
  // "-2" is read completely and fails on its sign, while "2kg" below fails because std::stod stops
  // after one character.
  REQUIRE_THROWS_AS(shop::parse_item("apple, 1, -2"), std::invalid_argument);
  REQUIRE_THROWS_AS(shop::parse_item("apple, 1, 2kg"), std::invalid_argument);
}

TEST_CASE("parse_item_refuses_an_empty_name") {
  // There are three fields here, so only the empty first one can be the cause of the throw.
  REQUIRE_THROWS_AS(shop::parse_item(", 1, 2"), std::invalid_argument);
}

TEST_CASE("inventory_starts_empty") {
  const Inventory inventory;
  REQUIRE(inventory.empty());
  REQUIRE(inventory.size() == std::size_t{0});
  REQUIRE(inventory.total_value() == 0.0);
}

TEST_CASE("inventory_adds_items") {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  inventory.add({"pear", 2, 0.75});
  REQUIRE(inventory.size() == std::size_t{2});
  REQUIRE(!inventory.empty());
  // 3 * 0.5 + 2 * 0.75 = 1.5 + 1.5 = 3.0.
  CHECK(inventory.total_value() == doctest::Approx(3.0).epsilon(1e-12));
}

TEST_CASE("inventory_merges_items_of_one_name") {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  inventory.add({"apple", 4, 0.5});
  REQUIRE(inventory.size() == std::size_t{1});
  const auto apple = inventory.find("apple");
  REQUIRE(apple.has_value());
  REQUIRE(apple->quantity == 7);
}

TEST_CASE("inventory_find_of_an_unknown_name") {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  REQUIRE(!inventory.find("pear").has_value());
  // The empty name is no wildcard: it is compared like the others and matches nothing here.
  REQUIRE(!inventory.find("").has_value());
}

TEST_CASE("inventory_names_in_order_of_adding") {
  Inventory inventory;
  inventory.add({"pear", 1, 1});
  inventory.add({"apple", 1, 1});
  inventory.add({"fig", 1, 1});
  // The order is that of the add calls; sorted names would start with "apple".
  const std::vector<std::string> want = {"pear", "apple", "fig"};
  REQUIRE(inventory.names() == want);
}

TEST_CASE("inventory_take_refuses_more_than_held") {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  REQUIRE(!inventory.take("apple", 4));
  // A refused take must leave the quantity as it was, not lower it to what is available.
  REQUIRE(inventory.find("apple")->quantity == 3);
  REQUIRE(!inventory.take("pear", 1));
}

TEST_CASE("inventory_take_all_leaves_zero") {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  REQUIRE(inventory.take("apple", 3));
  // Dereferencing find's result relies on the item staying listed at quantity 0.
  REQUIRE(inventory.find("apple")->quantity == 0);
  REQUIRE(inventory.total_value() == 0.0);
}

TEST_CASE("ring_buffer_of_capacity_zero_throws") {
  // The vector of zero slots can be built; the throw comes from the constructor's body, before a
  // later % by zero could happen.
  REQUIRE_THROWS_AS(RingBuffer<int>(0), std::length_error);
}

TEST_CASE("ring_buffer_pops_in_order") {
  RingBuffer<int> ring(3);
  ring.push(1);
  ring.push(2);
  REQUIRE(ring.size() == std::size_t{2});
  REQUIRE(ring.pop() == 1);
  REQUIRE(ring.pop() == 2);
  REQUIRE(ring.size() == std::size_t{0});
}

TEST_CASE("ring_buffer_overwrites_the_oldest") {
  RingBuffer<int> ring(2);
  ring.push(1);
  ring.push(2);
  // The third push lands in slot 0 over the 1 and moves first_ to 1, so the queue reads 2, 3 and
  // its size stays 2.
  ring.push(3);
  REQUIRE(ring.full());
  REQUIRE(ring.front() == 2);
  REQUIRE(ring.pop() == 2);
  REQUIRE(ring.pop() == 3);
}

TEST_CASE("ring_buffer_pop_of_empty_throws") {
  RingBuffer<std::string> ring(1);
  REQUIRE_THROWS_AS(ring.pop(), std::out_of_range);
  // pop checks the size before it changes anything, so the buffer works normally after the
  // exception.
  ring.push("a");
  REQUIRE(ring.pop() == "a");
  REQUIRE_THROWS_AS(ring.pop(), std::out_of_range);
}

TEST_CASE("ring_buffer_holds_strings") {
  RingBuffer<std::string> ring(2);
  ring.push("first");
  ring.push("second");
  REQUIRE(ring.front() == "first");
  REQUIRE(ring.capacity() == 2u);
}

TEST_CASE("values_compare_as_shown") {
  const int count = 3;
  const double ratio = 0.25;
  CHECK(count + 1 == 4);
  CHECK(ratio < 1.0);
  CHECK(shop::trim(" a ") == "a");
}

// doctest builds a new fixture object for each test case, so what one test takes or adds is not
// seen by the next. The value is 10 * 0.5 + 4 * 0.75 + 0 * 2.0 = 8; the fig is listed but has no
// stock.
struct Stocked {
  Stocked() {
    inventory.add({"apple", 10, 0.5});
    inventory.add({"pear", 4, 0.75});
    inventory.add({"fig", 0, 2.0});
  }
  Inventory inventory;
};

TEST_CASE_FIXTURE(Stocked, "stocked_has_three_items") {
  REQUIRE(inventory.size() == std::size_t{3});
  CHECK(inventory.total_value() == doctest::Approx(8.0).epsilon(1e-12));
}

TEST_CASE_FIXTURE(Stocked, "stocked_take_lowers_the_value") {
  REQUIRE(inventory.take("apple", 2));
  // Two apples fewer at 0.5 each: 8 - 1 = 7.
  CHECK(inventory.total_value() == doctest::Approx(7.0).epsilon(1e-12));
  REQUIRE(inventory.find("apple")->quantity == 8);
}

TEST_CASE_FIXTURE(Stocked, "stocked_fig_is_out") {
  const auto fig = inventory.find("fig");
  REQUIRE(fig.has_value());
  REQUIRE(fig->quantity == 0);
  // The name matches, but 0 >= 1 fails, so take goes through the rest of the list and returns
  // false.
  REQUIRE(!inventory.take("fig", 1));
}

TEST_CASE_FIXTURE(Stocked, "stocked_adding_merges") {
  inventory.add({"pear", 1, 0.75});
  REQUIRE(inventory.size() == std::size_t{3});
  // 4 held + 1 added; the size above stays 3 because the name was already listed.
  REQUIRE(inventory.find("pear")->quantity == 5);
}

TEST_CASE_FIXTURE(Stocked, "stocked_names") {
  const std::vector<std::string> want = {"apple", "pear", "fig"};
  REQUIRE(inventory.names() == want);
}

TEST_CASE_FIXTURE(Stocked, "stocked_price_of_pear") {
  const auto pear = inventory.find("pear");
  REQUIRE(pear.has_value());
  CHECK(pear->price == doctest::Approx(0.75).epsilon(1e-12));
  CHECK(pear->name == "pear");
}

TEST_CASE_FIXTURE(Stocked, "stocked_take_of_unknown") {
  REQUIRE(!inventory.take("plum", 1));
  REQUIRE(inventory.size() == std::size_t{3});
}

// Unlike Stocked it fills the inventory through parse_item, so these tests depend on the parsing
// too, and a bad line would throw from the constructor.
struct Loaded {
  Loaded() {
    for (const char* line : {"apple, 10, 0.5", "pear, 4, 0.75", "kiwi, 7, 0.2"}) inventory.add(shop::parse_item(line));
  }
  Inventory inventory;
};

TEST_CASE_FIXTURE(Loaded, "loaded_from_lines") {
  REQUIRE(inventory.size() == std::size_t{3});
  REQUIRE(inventory.find("kiwi")->quantity == 7);
}

TEST_CASE_FIXTURE(Loaded, "loaded_value") {
  // 10 * 0.5 + 4 * 0.75 + 7 * 0.2 = 5 + 3 + 1.4; 0.2 has no exact binary form, hence a tolerance.
  CHECK(inventory.total_value() == doctest::Approx(9.4).epsilon(1e-9));
}

TEST_CASE_FIXTURE(Loaded, "loaded_take_everything") {
  REQUIRE(inventory.take("apple", 10));
  REQUIRE(inventory.take("pear", 4));
  REQUIRE(inventory.take("kiwi", 7));
  // Exact comparison works here because each quantity is 0 and 0 times a finite price is exactly
  // 0.
  REQUIRE(inventory.total_value() == 0.0);
}

struct TrimCase {
  const char* name;
  const char* in;
  const char* want;
};
constexpr TrimCase trim_cases[] = {
    {"plain", "a", "a"}, {"leading", "  a", "a"}, {"trailing", "a\t", "a"}, {"inner", " a b ", "a b"}, {"blank", " \t", ""},
};

TEST_CASE("trim_row") {
  for (const auto& c : trim_cases) {
    // The captured values are printed only when an assertion in this scope fails; they tell which
    // row it was, since a failing REQUIRE also ends the loop and leaves the later rows unrun.
    CAPTURE(c.name);
    CAPTURE(c.in);
    REQUIRE(shop::trim(c.in) == c.want);
  }
}

// `want` counts only when `valid` is true; the refused rows carry 0 there as filler.
struct QuantityCase {
  const char* name;
  const char* in;
  int want;
  bool valid;
};
constexpr QuantityCase quantity_cases[] = {
    {"zero", "0", 0, true},       {"one", "1", 1, true},     {"big", "123456789", 123456789, true},
    {"empty", "", 0, false},      {"sign", "+1", 0, false},  {"space", " 1", 0, false},
};

TEST_CASE("quantity_row") {
  for (const auto& c : quantity_cases) {
    CAPTURE(c.name);
    const auto got = shop::parse_quantity(c.in);
    REQUIRE(got.has_value() == c.valid);
    // Dereferencing an empty optional is undefined, so the refused rows must stop at has_value.
    if (c.valid) REQUIRE(*got == c.want);
  }
}

struct ItemCase {
  const char* name;
  const char* line;
  const char* item;
  int quantity;
  double price;
};
// "spaced" needs the trimming of all three fields, "free" shows that a price of 0 is accepted, and
// "whole" a price without a decimal point.
constexpr ItemCase item_cases[] = {
    {"apple", "apple, 3, 0.5", "apple", 3, 0.5},
    {"spaced", "  pear ,  2 , 1.25 ", "pear", 2, 1.25},
    {"free", "leaflet, 100, 0", "leaflet", 100, 0.0},
    {"whole", "box, 1, 12", "box", 1, 12.0},
};

TEST_CASE("item_row") {
  for (const auto& c : item_cases) {
    CAPTURE(c.name);
    const Item item = shop::parse_item(c.line);
    CHECK(item.name == c.item);
    CHECK(item.quantity == c.quantity);
    CHECK(item.price == doctest::Approx(c.price).epsilon(1e-12));
  }
}

struct BadLine {
  const char* name;
  const char* line;
};
// The first three rows fail on the field count ("" splits into one empty field), "no_name" on the
// empty name, and "bad_price" inside std::stod, whose own exception has the same type.
constexpr BadLine bad_lines[] = {
    {"empty", ""}, {"two_fields", "a, 1"}, {"four_fields", "a, 1, 2, 3"}, {"no_name", ", 1, 2"}, {"bad_price", "a, 1, x"},
};

TEST_CASE("bad_line_row") {
  for (const auto& c : bad_lines) {
    CAPTURE(c.name);
    REQUIRE_THROWS_AS(shop::parse_item(c.line), std::invalid_argument);
  }
}

struct SplitCase {
  const char* name;
  const char* in;
  std::size_t parts;
};
// The expected count is the number of commas plus one, also for empty text and for a comma at the
// end.
constexpr SplitCase split_cases[] = {
    {"one", "a", 1}, {"two", "a,b", 2}, {"empty", "", 1}, {"trailing", "a,", 2}, {"only_commas", ",,", 3},
};

TEST_CASE("split_row") {
  for (const auto& c : split_cases) {
    CAPTURE(c.name);
    REQUIRE(shop::split(c.in, ',').size() == c.parts);
  }
}

const std::vector<int> capacities = {1, 2, 3, 8, 64};

TEST_CASE("ring_capacity_row") {
  for (const auto& capacity : capacities) {
    CAPTURE(capacity);
    RingBuffer<int> ring(static_cast<std::size_t>(capacity));
    // Pushes 0 to capacity, one value more than fits, so just the 0 is lost and the front is 1 for
    // every capacity. With capacity 1 that 1 is also the only element.
    for (int i = 0; i < capacity + 1; ++i) ring.push(i);
    REQUIRE(ring.full());
    REQUIRE(ring.front() == 1);
  }
}

struct TakeCase {
  const char* name;
  int quantity;
  bool taken;
};
// Measured against the 10 apples of Stocked: 10 is the largest amount that can be taken, 11 the
// first refused.
constexpr TakeCase take_cases[] = {{"none", 0, true}, {"some", 3, true}, {"all", 10, true}, {"too_many", 11, false}};

TEST_CASE("stocked_take_row") {
  for (const auto& c : take_cases) {
    CAPTURE(c.name);
    // Built anew for each row; with one shared fixture the row "all" would find only 7 apples
    // after "some".
    Stocked fixture;
    auto& inventory = fixture.inventory;
    REQUIRE(inventory.take("apple", c.quantity) == c.taken);
    REQUIRE(inventory.find("apple")->quantity == (c.taken ? 10 - c.quantity : 10));
  }
}

TEST_CASE("loaded_find_row") {
  // The table only supplies four named repetitions; quantity and taken are not read.
  for (const auto& c : take_cases) {
    CAPTURE(c.name);
    Loaded fixture;
    auto& inventory = fixture.inventory;
    REQUIRE_MESSAGE(inventory.find("apple").has_value(), c.name);
    REQUIRE(inventory.find("apple")->name == "apple");
  }
}

struct ValueCase {
  const char* name;
  int apples;
  double want;
};
// Apples at 0.5 each, so 1000 of them give 500.0.
constexpr ValueCase value_cases[] = {{"none", 0, 0.0}, {"one", 1, 0.5}, {"many", 1000, 500.0}};

TEST_CASE("value_row") {
  for (const auto& c : value_cases) {
    CAPTURE(c.name);
    Inventory inventory;
    inventory.add({"apple", c.apples, 0.5});
    CHECK(inventory.total_value() == doctest::Approx(c.want).epsilon(1e-9));
  }
}

TEST_CASE_TEMPLATE("ring_of_type_pops_what_was_pushed", T, int, long, double, std::string) {
  RingBuffer<T> ring(2);
  // T{} is 0 for the numbers and an empty string for std::string, so one body serves all four
  // types.
  ring.push(T{});
  REQUIRE(ring.size() == std::size_t{1});
  REQUIRE(ring.pop() == T{});
}

TEST_CASE_TEMPLATE("ring_of_type_is_full_at_capacity", T, int, std::string) {
  RingBuffer<T> ring(1);
  REQUIRE(!ring.full());
  ring.push(T{});
  REQUIRE(ring.full());
  REQUIRE(ring.capacity() == std::size_t{1});
}

TEST_CASE_TEMPLATE("vector_of_type_grows", T, char, int, double) {
  // The parentheses matter: braces would make a vector with the single element 3 for the number
  // types.
  std::vector<T> values(3);
  values.push_back(T{1});
  REQUIRE(values.size() == std::size_t{4});
  REQUIRE(values.back() == T{1});
}

TEST_CASE_TEMPLATE("ring_of_type_front", T, short, unsigned) {
  RingBuffer<T> ring(3);
  // Braces refuse narrowing, but the constant 7 is known to fit both short and unsigned.
  ring.push(T{7});
  ring.push(T{8});
  REQUIRE(ring.front() == T{7});
}

template <class T>
struct Ring {
  // A default member initializer allows braces but not parentheses, and this form may call the
  // explicit constructor.
  RingBuffer<T> ring{4};
};

TEST_CASE_TEMPLATE("ring_fixture_wraps", T, int, std::string) {
  Ring<T> fixture;
  // Five pushes into four slots: the last one overwrites the first, so the size stops at 4.
  for (int i = 0; i < 5; ++i) fixture.ring.push(T{});
  REQUIRE(fixture.ring.full());
  REQUIRE(fixture.ring.size() == std::size_t{4});
}

TEST_CASE("inventory_value_of_many_items") {
  Inventory inventory;
  // Each name is new, so no add merges and the list grows to 100 in order, ending with "item99".
  for (int i = 0; i < 100; ++i) inventory.add({"item" + std::to_string(i), 1, 1.0});
  REQUIRE(inventory.size() == std::size_t{100});
  CHECK(inventory.total_value() == doctest::Approx(100.0).epsilon(1e-9));
  REQUIRE(inventory.names().back() == "item99");
}
