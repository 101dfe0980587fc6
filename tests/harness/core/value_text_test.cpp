// How a failed check shows a value: each kind of value by its rule, strings escaped, a user's
// operator<< used, a stand-in for what cannot be shown, and type names read without RTTI.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/type_name.hpp"
#include "harness/value_text.hpp"

// A named namespace: g++ and clang spell an anonymous one differently.
namespace value_text_test {

struct Point {
  int x;
  int y;
};
std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "Point(" << point.x << ", " << point.y << ")";
}

// Shown by operator<< although its unary & cannot be used: the value is passed on by its address.
struct NoAddress {
  int n;
  void operator&() const = delete;
};
std::ostream& operator<<(std::ostream& out, const NoAddress& value) { return out << "NoAddress " << value.n; }

// Has neither operator<< nor a printer, so value_text falls back to the type name, the size and
// the bytes. Members of unsigned char leave no padding whose content could vary.
struct Opaque {
  unsigned char bytes[16];
};
// A single byte, to check that the fallback text says "1 byte" and not "1 bytes".
struct Tiny {
  char c;
};
// Two bytes more than the 128 that the fallback shows, which is enough to bring out the ellipsis.
struct Long {
  unsigned char bytes[130];
};

enum class Colour { red = 1, green = 7 };
enum class Shown { on };
std::ostream& operator<<(std::ostream& out, Shown) { return out << "Shown::on"; }
enum Plain { plain_two = 2 };
// big is 2 to the power of 40, or 1099511627776, too far out for its name to be found, so it is
// shown as a number. low shows that names still work with an unsigned underlying type.
enum class Wide : unsigned long long { big = 1ULL << 40, low = 3 };

// A type whose operator<< is not the one wanted in a report, shown by a printer instead.
struct Money {
  long cents;
};
std::ostream& operator<<(std::ostream& out, Money) { return out << "<money>"; }

}  // namespace value_text_test

// Specialised at global scope because a specialisation must stand in a namespace that encloses the
// template, and ahead of the tests because it has to be declared before the first use that would
// instantiate it.
template <>
struct harness::printer<value_text_test::Money> {
  // For 1250 cents the division gives 12 and the remainder 50, hence "12.50 EUR"; the "<money>" of
  // operator<< must not appear.
  static void print(std::ostream& out, const value_text_test::Money& m) { out << m.cents / 100 << "." << m.cents % 100 << " EUR"; }
};

namespace {

using namespace value_text_test;
using harness::value_text;

void free_function() {}

// The shown text is computed while a table is being built, so one array can hold results for
// values of unrelated types.
struct TextCase {
  const char* what;
  std::string shown;
  const char* expected;
};

TEST(ValueText, EachKindOfValueByItsRule) {
  const char* const null_text = nullptr;
  // The array has room for 8 characters but a NUL at index 2, so it reads as the C string "ab" and
  // the z's stay hidden.
  const char array_with_nul[8] = {'a', 'b', '\0', 'z', 'z', 'z', 'z', 'z'};
  // No terminator at all: the text must end at the array's bound of 3, as reading on for a NUL
  // would leave the array.
  const char array_without_nul[3] = {'x', 'y', 'z'};
  const int numbers[] = {4, 5};
  int* const null_pointer = nullptr;
  // Plain char is shown as a quoted character, but signed char, unsigned char and char32_t as
  // numbers (U'A' gives 65). A char escapes the single quote and leaves the double one alone;
  // strings do the reverse. Floating-point values use the short form that identifies them in their
  // own type, so 0.1f is 0.1 while 0.1 + 0.2 needs 17 digits. A filled optional looks like its
  // content. Elements of pairs and ranges follow the same rules as values on their own, down to
  // the quotes around strings.
  const TextCase cases[] = {
      {"true", value_text(true), "true"},
      {"false", value_text(false), "false"},
      {"nullptr", value_text(nullptr), "nullptr"},
      {"char", value_text('a'), "'a'"},
      {"char quote", value_text('\''), "'\\''"},
      {"char double quote", value_text('"'), "'\"'"},
      {"char backslash", value_text('\\'), "'\\\\'"},
      {"char newline", value_text('\n'), "'\\n'"},
      {"char NUL", value_text('\0'), "'\\0'"},
      {"char escape", value_text('\x1b'), "'\\u{1b}'"},
      {"char lone byte", value_text('\xff'), "'\\xFF'"},
      {"std::string", value_text(std::string("hi")), "\"hi\""},
      {"string_view", value_text(std::string_view("hi")), "\"hi\""},
      {"C string", value_text(static_cast<const char*>("hi")), "\"hi\""},
      {"string literal", value_text("hi"), "\"hi\""},
      {"null C string", value_text(null_text), "nullptr"},
      {"array ends at NUL", value_text(array_with_nul), "\"ab\""},
      {"array without NUL", value_text(array_without_nul), "\"xyz\""},
      {"embedded NUL", value_text(std::string("a\0b", 3)), "\"a\\0b\""},
      {"int", value_text(-5), "-5"},
      {"int64 min", value_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {"uint64 max", value_text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {"unsigned char", value_text(static_cast<unsigned char>(200)), "200"},
      {"signed char", value_text(static_cast<signed char>(-1)), "-1"},
      {"char32_t", value_text(U'A'), "65"},
      {"double", value_text(0.1), "0.1"},
      {"float", value_text(0.1f), "0.1"},
      {"double sum", value_text(0.1 + 0.2), "0.30000000000000004"},
      {"whole double", value_text(1.0), "1"},
      {"large double", value_text(1e300), "1e+300"},
      {"negative zero", value_text(-0.0), "-0"},
      {"infinity", value_text(std::numeric_limits<double>::infinity()), "inf"},
      {"nan", value_text(std::numeric_limits<double>::quiet_NaN()), "nan"},
      {"empty optional", value_text(std::optional<int>()), "nullopt"},
      {"nullopt", value_text(std::nullopt), "nullopt"},
      {"optional string", value_text(std::optional<std::string>("x")), "\"x\""},
      {"null pointer", value_text(null_pointer), "nullptr"},
      {"function pointer", value_text(&free_function), "<function pointer>"},
      {"operator<<", value_text(Point{1, -2}), "Point(1, -2)"},
      {"operator<< without unary &", value_text(NoAddress{3}), "NoAddress 3"},
      {"scoped enum", value_text(Colour::green), "value_text_test::Colour::green (7)"},
      {"enum value without a name", value_text(static_cast<Colour>(9)), "value_text_test::Colour(9)"},
      {"enum value beyond the names looked for", value_text(Wide::big), "value_text_test::Wide(1099511627776)"},
      {"enum of an unsigned type", value_text(Wide::low), "value_text_test::Wide::low (3)"},
      {"enum with operator<<", value_text(Shown::on), "Shown::on"},
      {"unscoped enum", value_text(plain_two), "value_text_test::Plain::plain_two (2)"},
      {"std::byte", value_text(std::byte{0x2a}), "std::byte(42)"},
      {"printer before operator<<", value_text(Money{1250}), "12.50 EUR"},
      {"pair", value_text(std::pair<int, std::string>(1, "one")), "(1, \"one\")"},
      {"vector", value_text(std::vector<int>{1, 2, 3}), "[1, 2, 3]"},
      {"empty vector", value_text(std::vector<int>()), "[]"},
      {"vector of strings", value_text(std::vector<std::string>{"a", "b\n"}), "[\"a\", \"b\\n\"]"},
      {"int array", value_text(numbers), "[4, 5]"},
      {"map", value_text(std::map<int, char>{{1, 'a'}, {2, 'b'}}), "[(1, 'a'), (2, 'b')]"},
      {"unprintable", value_text(Opaque{}),
       "<unprintable value of type value_text_test::Opaque, 16 bytes: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00>"},
      {"unprintable byte", value_text(Tiny{'A'}), "<unprintable value of type value_text_test::Tiny, 1 byte: 41>"},
      {"unprintable elements", value_text(std::vector<Tiny>{{'\x01'}, {'\xfe'}}),
       "[<unprintable value of type value_text_test::Tiny, 1 byte: 01>, "
       "<unprintable value of type value_text_test::Tiny, 1 byte: fe>]"},
  };
  // A mismatch does not end the loop, so one run reports each wrong case under its label.
  for (const TextCase& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;

  // A long object shows its first 128 bytes.
  const std::string head = "<unprintable value of type value_text_test::Long, 130 bytes:";
  // The braces zero the object, which makes the bytes predictable: " 00" 128 times, then " ...>"
  // in place of the last two.
  const std::string long_text = value_text(Long{});
  EXPECT_EQ(long_text.substr(0, head.size()), head);
  // Builds the expected tail in a lambda called on the spot. The size in the head stays the full
  // 130 although fewer bytes follow.
  EXPECT_EQ(long_text.substr(head.size()), [] {
    std::string bytes;
    for (int i = 0; i < 128; ++i) bytes += " 00";
    return bytes + " ...>";
  }());
}

// Strings are shown as platform::debug_quote shows them: one line, nothing raw that a terminal
// would act on, and bytes that are not UTF-8 visible as such.
TEST(ValueText, StringsAreQuotedAndEscaped) {
  const TextCase cases[] = {
      {"quotes and backslash", value_text(std::string("say \"hi\" \\ 'there'")),
       "\"say \\\"hi\\\" \\\\ 'there'\""},
      {"line breaks and tab", value_text(std::string_view("a\nb\r\tc")), "\"a\\nb\\r\\tc\""},
      {"control characters", value_text("\x1b[31m\x7f"), "\"\\u{1b}[31m\\u{7f}\""},
      {"C1 control", value_text("\xc2\x85"), "\"\\u{85}\""},
      {"valid UTF-8 kept", value_text(std::string("d\xc3\xa9j\xc3\xa0 \xe2\x9c\x93")),
       "\"d\xc3\xa9j\xc3\xa0 \xe2\x9c\x93\""},
      {"invalid UTF-8", value_text(std::string("a\xff\xc3(b")), "\"a\\xFF\\xC3(b\""},
      {"truncated sequence at the end", value_text(std::string("\xe2\x9c")), "\"\\xE2\\x9C\""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;
}

TEST(ValueText, PointerShowsTheAddressInHex) {
  const int target = 0;
  const std::string shown = value_text(&target);
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  ASSERT_EQ(shown.rfind("0x", 0), 0u) << shown;
  ASSERT_GT(shown.size(), 2u);
  EXPECT_EQ(shown.find_first_not_of("0123456789abcdef", 2), std::string::npos) << shown;
  // Reading the digits back compares the numeric address, so the test does not depend on how many
  // digits are printed.
  EXPECT_EQ(std::stoull(shown.substr(2), nullptr, 16), reinterpret_cast<std::uintptr_t>(&target));
}

TEST(ValueText, LongRangeShowsItsFirstElementsThenAnEllipsis) {
  std::vector<int> values(40);
  for (int i = 0; i < 40; ++i) values[static_cast<std::size_t>(i)] = i;
  std::string expected = "[";
  // After 32 elements the separator is still written, followed by the ellipsis: the text ends in
  // "30, 31, ...]".
  for (int i = 0; i < 32; ++i) expected += std::to_string(i) + ", ";
  expected += "...]";
  EXPECT_EQ(value_text(values), expected);
  values.resize(32);
  // Cuts the 6 characters ", ...]" and closes the bracket. Exactly 32 elements is the largest
  // range shown without an ellipsis, so this pins the boundary.
  EXPECT_EQ(value_text(values), expected.substr(0, expected.size() - 6) + "]") << "32 fit whole";
}

TEST(TypeName, NamesTypesWithoutRtti) {
  using Alias = unsigned;
  // An alias is not a type of its own, so the name of the type behind it comes out.
  EXPECT_EQ(harness::type_name<Alias>(), "unsigned int");
  EXPECT_EQ(harness::type_name<const int>(), "const int");
  EXPECT_EQ(harness::type_name<std::runtime_error>(), "std::runtime_error");
  // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
  // between the template arguments.
  EXPECT_EQ((harness::type_name<std::pair<int, char>>()), "std::pair<int, char>");
  EXPECT_EQ(harness::type_name<value_text_test::Point>(), "value_text_test::Point");
}

// The forms both compilers give their signatures, including a type that holds brackets itself.
TEST(TypeName, ReadsTheTypeFromEitherCompilersSignature) {
  using harness::detail::type_in_signature;
  // The g++ form, with "with" and a space before the bound. The type's own bracket closes first,
  // so stopping at the first "]" would cut the result to "int [3".
  EXPECT_EQ(type_in_signature("constexpr const char* ns::f() [with T = int [3]]"), "int [3]");
  // The clang form, without "with"; the same rule about the closing bracket applies.
  EXPECT_EQ(type_in_signature("const char *ns::f() [T = int[3]]"), "int[3]");
  EXPECT_EQ(type_in_signature("const char *ns::f() [T = std::map<int, int>]"), "std::map<int, int>");
  // A signature without a template argument gives an empty name rather than a piece of the input.
  EXPECT_EQ(type_in_signature("no template argument here"), "");
}

}  // namespace
