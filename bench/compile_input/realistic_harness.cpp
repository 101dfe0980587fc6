// A realistic file of 50 test declarations on the harness (plain tests, fixtures, table tests,
// typed tests, several checks each), for bench/run_header_bench.py; realistic_doctest.cpp holds
// the same tests written for doctest.

#include <harness/harness.hpp>

#include <string>
#include <vector>

#include "inventory.hpp"

using shop::Inventory;
using shop::Item;
using shop::RingBuffer;

HARNESS_TEST(trim_removes_spaces_and_tabs) {
  // Blanks are cut at both ends only; the next check has one in the middle, which must survive.
  harness::check_eq(shop::trim("  apple\t"), "apple");
  harness::check_eq(shop::trim("a b"), "a b");
  harness::check_eq(shop::trim(" \t "), "");
}

HARNESS_TEST(trim_of_empty_text_is_empty) {
  // Empty text has no non-blank character, so trim returns before it looks for a last one.
  HARNESS_CHECK(shop::trim("").empty());
  harness::check_eq(shop::trim("x").size(), std::size_t{1});
}

HARNESS_TEST(split_keeps_empty_fields) {
  // split pushes "a", then the piece from 2 of length 0, then the rest from 3, so two adjacent
  // commas still give a field.
  const auto parts = shop::split("a,,b", ',');
  harness::check_eq(parts.size(), std::size_t{3});
  harness::check_eq(parts[0], "a");
  harness::check_eq(parts[1], "");
  harness::check_eq(parts[2], "b");
}

HARNESS_TEST(split_trims_each_field) {
  // " pear " and " 3 " lose their blanks inside split, which is why parse_item need not trim
  // again.
  const auto parts = shop::split(" pear , 3 ", ',');
  harness::check_eq(parts.size(), std::size_t{2});
  harness::expect_eq(parts[0], "pear");
  harness::expect_eq(parts[1], "3");
}

HARNESS_TEST(split_without_separator_is_one_field) {
  // find returns npos at once, so the first pass pushes the whole text and returns.
  const auto parts = shop::split("plum", ';');
  harness::check_eq(parts.size(), std::size_t{1});
  harness::check_eq(parts.front(), "plum");
}

HARNESS_TEST(parse_quantity_reads_digits) {
  harness::check_eq(shop::parse_quantity("0"), 0);
  // The result is an optional, which equals a plain int only when it holds that value; "42" builds
  // up as 4, then 4 * 10 + 2.
  harness::check_eq(shop::parse_quantity("42"), 42);
  harness::check_eq(shop::parse_quantity("999999999"), 999999999);
}

HARNESS_TEST(parse_quantity_refuses_other_text) {
  HARNESS_CHECK(!shop::parse_quantity("").has_value());
  HARNESS_CHECK(!shop::parse_quantity("-1").has_value());
  HARNESS_CHECK(!shop::parse_quantity("1x").has_value());
  // Refused by its length alone, before a digit is read.
  harness::check(!shop::parse_quantity("1234567890").has_value(), "ten digits overflow");
}

HARNESS_TEST(parse_item_reads_three_fields) {
  const Item item = shop::parse_item("apple, 3, 0.5");
  harness::check_eq(item.name, "apple");
  harness::check_eq(item.quantity, 3);
  harness::expect_near(item.price, 0.5, 1e-12);
}

HARNESS_TEST(parse_item_refuses_a_missing_field) {
  // check_throws hands back the caught exception, so its message can be examined after the lambda
  // has ended.
  const auto error = harness::check_throws<std::invalid_argument>([] { shop::parse_item("apple, 3"); });
  harness::check_eq(std::string(error.what()), "bad item: apple, 3");
}

HARNESS_TEST(parse_item_refuses_a_bad_quantity) {
  const auto error = harness::check_throws<std::invalid_argument>([] { shop::parse_item("apple, x, 1"); });
  // parse_item checks the quantity before the price, and the message holds the trimmed field
  // alone.
  harness::check_eq(std::string(error.what()), "bad quantity: x");
}

HARNESS_TEST(parse_item_refuses_a_negative_price) {
  // Two ways for a price to fail: a complete number below zero, and a number followed by other
  // characters.
  harness::check_throws<std::invalid_argument>([] { shop::parse_item("apple, 1, -2"); });
  harness::check_throws<std::invalid_argument>([] { shop::parse_item("apple, 1, 2kg"); });
}

HARNESS_TEST(parse_item_refuses_an_empty_name) {
  // The name is tested after trimming, together with the field count, so neither 1 nor 2 gets
  // parsed.
  harness::check_throws<std::invalid_argument>([] { shop::parse_item(", 1, 2"); });
}

HARNESS_TEST(inventory_starts_empty) {
  const Inventory inventory;
  HARNESS_CHECK(inventory.empty());
  harness::check_eq(inventory.size(), std::size_t{0});
  // The sum starts at 0 and no item is added to it, so exact equality is fine.
  harness::check_eq(inventory.total_value(), 0.0);
}

HARNESS_TEST(inventory_adds_items) {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  inventory.add({"pear", 2, 0.75});
  harness::check_eq(inventory.size(), std::size_t{2});
  HARNESS_CHECK(!inventory.empty());
  // Apples 1.5 plus pears 1.5.
  harness::expect_near(inventory.total_value(), 3.0, 1e-12);
}

HARNESS_TEST(inventory_merges_items_of_one_name) {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  inventory.add({"apple", 4, 0.5});
  // The second add finds the name and returns before push_back, so there is one entry with 3 + 4 =
  // 7.
  harness::check_eq(inventory.size(), std::size_t{1});
  const auto apple = inventory.find("apple");
  HARNESS_CHECK(apple.has_value());
  harness::check_eq(apple->quantity, 7);
}

HARNESS_TEST(inventory_find_of_an_unknown_name) {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  HARNESS_CHECK(!inventory.find("pear").has_value());
  HARNESS_CHECK(!inventory.find("").has_value());
}

HARNESS_TEST(inventory_names_in_order_of_adding) {
  Inventory inventory;
  inventory.add({"pear", 1, 1});
  inventory.add({"apple", 1, 1});
  inventory.add({"fig", 1, 1});
  // names() walks the vector from the front, and add appends new names at the back, so the first
  // added comes first.
  const std::vector<std::string> want = {"pear", "apple", "fig"};
  harness::check_eq(inventory.names(), want);
}

HARNESS_TEST(inventory_take_refuses_more_than_held) {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  // take gives all or nothing: asked for 4 of 3, it hands out none.
  HARNESS_CHECK(!inventory.take("apple", 4));
  harness::check_eq(inventory.find("apple")->quantity, 3);
  HARNESS_CHECK(!inventory.take("pear", 1));
}

HARNESS_TEST(inventory_take_all_leaves_zero) {
  Inventory inventory;
  inventory.add({"apple", 3, 0.5});
  HARNESS_CHECK(inventory.take("apple", 3));
  // Nothing erases the emptied entry, so find still returns it.
  harness::check_eq(inventory.find("apple")->quantity, 0);
  harness::check_eq(inventory.total_value(), 0.0);
}

HARNESS_TEST(ring_buffer_of_capacity_zero_throws) {
  // A named object inside the lambda is enough, since the constructor throws before the object
  // exists.
  harness::check_throws<std::length_error>([] { RingBuffer<int> ring(0); });
}

HARNESS_TEST(ring_buffer_pops_in_order) {
  RingBuffer<int> ring(3);
  ring.push(1);
  ring.push(2);
  // Two of three slots are used, so nothing is overwritten and values leave in the order they
  // came.
  harness::check_eq(ring.size(), std::size_t{2});
  harness::check_eq(ring.pop(), 1);
  harness::check_eq(ring.pop(), 2);
  harness::check_eq(ring.size(), std::size_t{0});
}

HARNESS_TEST(ring_buffer_overwrites_the_oldest) {
  RingBuffer<int> ring(2);
  ring.push(1);
  ring.push(2);
  // The buffer is full here: (0 + 2) % 2 = 0, so 3 replaces 1 and the oldest value is now the 2 in
  // slot 1.
  ring.push(3);
  HARNESS_CHECK(ring.full());
  harness::check_eq(ring.front(), 2);
  harness::check_eq(ring.pop(), 2);
  harness::check_eq(ring.pop(), 3);
}

HARNESS_TEST(ring_buffer_pop_of_empty_throws) {
  RingBuffer<std::string> ring(1);
  // Captured by reference because pop changes the ring and the same object is used again below.
  harness::check_throws<std::out_of_range>([&] { ring.pop(); });
  ring.push("a");
  harness::check_eq(ring.pop(), "a");
  // One push and one pop bring the size back to 0, so the third pop must throw like the first.
  harness::check_throws<std::out_of_range>([&] { ring.pop(); });
}

HARNESS_TEST(ring_buffer_holds_strings) {
  RingBuffer<std::string> ring(2);
  ring.push("first");
  ring.push("second");
  HARNESS_CHECK(ring.front() == "first");
  HARNESS_CHECK(ring.capacity() == 2u);
}

HARNESS_TEST(values_compare_as_shown) {
  const int count = 3;
  const double ratio = 0.25;
  HARNESS_EXPECT(count + 1 == 4);
  HARNESS_EXPECT(ratio < 1.0);
  HARNESS_EXPECT(shop::trim(" a ") == "a");
}

// Starting point for the tests named after it: apples worth 5, pears worth 3 and a fig entry with
// quantity 0, in that order. Tests rely on these numbers, so a change here means new expected
// values below.
struct Stocked {
  Stocked() {
    inventory.add({"apple", 10, 0.5});
    inventory.add({"pear", 4, 0.75});
    inventory.add({"fig", 0, 2.0});
  }
  Inventory inventory;
};

HARNESS_TEST_F(Stocked, stocked_has_three_items) {
  harness::check_eq(inventory.size(), std::size_t{3});
  harness::expect_near(inventory.total_value(), 8.0, 1e-12);
}

HARNESS_TEST_F(Stocked, stocked_take_lowers_the_value) {
  HARNESS_CHECK(inventory.take("apple", 2));
  // 8 apples at 0.5 and 4 pears at 0.75 make 4 + 3 = 7.
  harness::expect_near(inventory.total_value(), 7.0, 1e-12);
  harness::check_eq(inventory.find("apple")->quantity, 8);
}

HARNESS_TEST_F(Stocked, stocked_fig_is_out) {
  const auto fig = inventory.find("fig");
  HARNESS_CHECK(fig.has_value());
  harness::check_eq(fig->quantity, 0);
  // An entry with quantity 0 can be found but not taken from.
  HARNESS_CHECK(!inventory.take("fig", 1));
}

HARNESS_TEST_F(Stocked, stocked_adding_merges) {
  inventory.add({"pear", 1, 0.75});
  harness::check_eq(inventory.size(), std::size_t{3});
  // The pear entry grows from 4 to 5 without a fourth entry appearing.
  harness::check_eq(inventory.find("pear")->quantity, 5);
}

HARNESS_TEST_F(Stocked, stocked_names) {
  const std::vector<std::string> want = {"apple", "pear", "fig"};
  harness::check_eq(inventory.names(), want);
}

HARNESS_TEST_F(Stocked, stocked_price_of_pear) {
  const auto pear = inventory.find("pear");
  HARNESS_CHECK(pear.has_value());
  harness::expect_near(pear->price, 0.75, 1e-12);
  harness::expect_eq(pear->name, "pear");
}

HARNESS_TEST_F(Stocked, stocked_take_of_unknown) {
  HARNESS_CHECK(!inventory.take("plum", 1));
  // A failed take adds no entry for the unknown name.
  harness::check_eq(inventory.size(), std::size_t{3});
}

// Goes through parse_item, so the path from text line to stored item is covered as well; the stock
// differs from Stocked in having 7 kiwis instead of the empty fig entry.
struct Loaded {
  Loaded() {
    for (const char* line : {"apple, 10, 0.5", "pear, 4, 0.75", "kiwi, 7, 0.2"}) inventory.add(shop::parse_item(line));
  }
  Inventory inventory;
};

HARNESS_TEST_F(Loaded, loaded_from_lines) {
  harness::check_eq(inventory.size(), std::size_t{3});
  harness::check_eq(inventory.find("kiwi")->quantity, 7);
}

HARNESS_TEST_F(Loaded, loaded_value) {
  // 5 + 3 + 1.4; the kiwis' 7 * 0.2 is rounded in binary, so the sum is not compared exactly.
  harness::expect_near(inventory.total_value(), 9.4, 1e-9);
}

HARNESS_TEST_F(Loaded, loaded_take_everything) {
  HARNESS_CHECK(inventory.take("apple", 10));
  HARNESS_CHECK(inventory.take("pear", 4));
  HARNESS_CHECK(inventory.take("kiwi", 7));
  // All three quantities are 0 by now, so every product is exactly 0 and no tolerance is needed.
  harness::check_eq(inventory.total_value(), 0.0);
}

// `in` goes to trim and `want` is what must come back; `name` is not read by the test's body.
struct TrimCase {
  const char* name;
  const char* in;
  const char* want;
};
constexpr TrimCase trim_cases[] = {
    {"plain", "a", "a"}, {"leading", "  a", "a"}, {"trailing", "a\t", "a"}, {"inner", " a b ", "a b"}, {"blank", " \t", ""},
};

HARNESS_TEST_EACH(trim_row, trim_cases, c) {
  harness::context input("input", c.in);
  harness::check_eq(shop::trim(c.in), c.want);
}

// When `valid` is false the 0 in `want` means nothing, and the test does not look at it.
struct QuantityCase {
  const char* name;
  const char* in;
  int want;
  bool valid;
};
// "+1" and " 1" are refused because parse_quantity takes digits only and does no trimming of its
// own.
constexpr QuantityCase quantity_cases[] = {
    {"zero", "0", 0, true},       {"one", "1", 1, true},     {"big", "123456789", 123456789, true},
    {"empty", "", 0, false},      {"sign", "+1", 0, false},  {"space", " 1", 0, false},
};

HARNESS_TEST_EACH(quantity_row, quantity_cases, c) {
  const auto got = shop::parse_quantity(c.in);
  harness::check_eq(got.has_value(), c.valid);
  // Only a filled optional may be dereferenced, so `want` is compared for the accepted rows alone.
  if (c.valid) harness::check_eq(*got, c.want);
}

// `item` is the expected product name, while `name` labels the row; the two differ in "spaced",
// "free" and "whole".
struct ItemCase {
  const char* name;
  const char* line;
  const char* item;
  int quantity;
  double price;
};
constexpr ItemCase item_cases[] = {
    {"apple", "apple, 3, 0.5", "apple", 3, 0.5},
    {"spaced", "  pear ,  2 , 1.25 ", "pear", 2, 1.25},
    {"free", "leaflet, 100, 0", "leaflet", 100, 0.0},
    {"whole", "box, 1, 12", "box", 1, 12.0},
};

HARNESS_TEST_EACH(item_row, item_cases, c) {
  const Item item = shop::parse_item(c.line);
  harness::expect_eq(item.name, c.item);
  harness::expect_eq(item.quantity, c.quantity);
  harness::expect_near(item.price, c.price, 1e-12);
}

struct BadLine {
  const char* name;
  const char* line;
};
// Each row breaks one rule of the line format: one, two or four fields instead of three, a blank
// name, or a price that is no number.
constexpr BadLine bad_lines[] = {
    {"empty", ""}, {"two_fields", "a, 1"}, {"four_fields", "a, 1, 2, 3"}, {"no_name", ", 1, 2"}, {"bad_price", "a, 1, x"},
};

HARNESS_TEST_EACH(bad_line_row, bad_lines, c) {
  harness::check_throws<std::invalid_argument>([&] { shop::parse_item(c.line); });
}

struct SplitCase {
  const char* name;
  const char* in;
  std::size_t parts;
};
// Empty text still counts as one field, and ",," as three empty ones.
constexpr SplitCase split_cases[] = {
    {"one", "a", 1}, {"two", "a,b", 2}, {"empty", "", 1}, {"trailing", "a,", 2}, {"only_commas", ",,", 3},
};

HARNESS_TEST_EACH(split_row, split_cases, c) {
  harness::check_eq(shop::split(c.in, ',').size(), c.parts);
}

// Sizes from the smallest allowed up; they are ints, hence the cast where the ring is built.
const std::vector<int> capacities = {1, 2, 3, 8, 64};

HARNESS_TEST_EACH(ring_capacity_row, capacities, capacity) {
  RingBuffer<int> ring(static_cast<std::size_t>(capacity));
  // For capacity 3 this pushes 0, 1, 2, 3: the 3 overwrites the 0 and the front becomes 1.
  for (int i = 0; i < capacity + 1; ++i) ring.push(i);
  HARNESS_CHECK(ring.full());
  harness::check_eq(ring.front(), 1);
}

struct TakeCase {
  const char* name;
  int quantity;
  bool taken;
};
// The rows step around the 10 apples in stock: 0 and 10 are still granted, 11 is not.
constexpr TakeCase take_cases[] = {{"none", 0, true}, {"some", 3, true}, {"all", 10, true}, {"too_many", 11, false}};

HARNESS_TEST_EACH_F(Stocked, stocked_take_row, take_cases, c) {
  harness::check_eq(inventory.take("apple", c.quantity), c.taken);
  // The expected rest assumes a full stock of 10 at the start of every row, so a row must not see
  // the takes of another.
  harness::check_eq(inventory.find("apple")->quantity, c.taken ? 10 - c.quantity : 10);
}

// Reuses take_cases for its row names; the amounts play no part, as this test takes nothing.
HARNESS_TEST_EACH_F(Loaded, loaded_find_row, take_cases, c) {
  harness::check(inventory.find("apple").has_value(), c.name);
  harness::check_eq(inventory.find("apple")->name, "apple");
}

struct ValueCase {
  const char* name;
  int apples;
  double want;
};
// Expected value is apples * 0.5, the price set in the test below.
constexpr ValueCase value_cases[] = {{"none", 0, 0.0}, {"one", 1, 0.5}, {"many", 1000, 500.0}};

HARNESS_TEST_EACH(value_row, value_cases, c) {
  Inventory inventory;
  inventory.add({"apple", c.apples, 0.5});
  harness::expect_near(inventory.total_value(), c.want, 1e-9);
}

HARNESS_TEST_TYPES(ring_of_type_pops_what_was_pushed, harness::types<int, long, double, std::string>) {
  RingBuffer<T> ring(2);
  // T is the type under test, taken in turn from the list above; T{} gives 0 or an empty string.
  ring.push(T{});
  harness::check_eq(ring.size(), std::size_t{1});
  HARNESS_CHECK(ring.pop() == T{});
}

HARNESS_TEST_TYPES(ring_of_type_is_full_at_capacity, harness::types<int, std::string>) {
  RingBuffer<T> ring(1);
  // With a single slot the buffer goes from empty to full in one push.
  HARNESS_CHECK(!ring.full());
  ring.push(T{});
  HARNESS_CHECK(ring.full());
  harness::check_eq(ring.capacity(), std::size_t{1});
}

HARNESS_TEST_TYPES(vector_of_type_grows, harness::types<char, int, double>) {
  // Three value-initialized elements; written with braces, the number types would read 3 as an
  // element.
  std::vector<T> values(3);
  values.push_back(T{1});
  harness::check_eq(values.size(), std::size_t{4});
  harness::check_eq(values.back(), T{1});
}

HARNESS_TEST_TYPES(ring_of_type_front, harness::types<short, unsigned>) {
  RingBuffer<T> ring(3);
  ring.push(T{7});
  ring.push(T{8});
  // The second push goes behind the first, so the front stays 7.
  harness::check_eq(ring.front(), T{7});
}

template <class T>
struct Ring {
  // Four slots; the fixture needs a default for the capacity because RingBuffer has no default
  // constructor.
  RingBuffer<T> ring{4};
};

HARNESS_TEST_TYPES_F(Ring, ring_fixture_wraps, harness::types<int, std::string>) {
  // `this->` makes the compiler look the member up once T is known; a plain `ring` would not be
  // found in a base class that depends on T. The fifth push overwrites the first.
  for (int i = 0; i < 5; ++i) this->ring.push(T{});
  HARNESS_CHECK(this->ring.full());
  harness::check_eq(this->ring.size(), std::size_t{4});
}

HARNESS_TEST(inventory_value_of_many_items) {
  Inventory inventory;
  // The number in the name keeps the entries apart; equal names would merge into one entry.
  for (int i = 0; i < 100; ++i) inventory.add({"item" + std::to_string(i), 1, 1.0});
  harness::check_eq(inventory.size(), std::size_t{100});
  harness::expect_near(inventory.total_value(), 100.0, 1e-9);
  // Names keep their order of adding, so the last is the one made with i = 99.
  harness::check_eq(inventory.names().back(), "item99");
}
