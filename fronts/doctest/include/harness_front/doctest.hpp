/*
 * Maps doctest's public names onto the harness in layers: a short macro such as CHECK forwards to
 * its DOCTEST_ form, which expands to a HARNESS_FRONT_ macro or a call into harness::front.
 * Decorators fold into one Decorators value, StringMaker specialisations feed harness::printer,
 * and Context gathers command-line text for run_tests. Macros expand where they are used, so the
 * DOCTEST_CONFIG_DISABLE block near the end can replace lower layers and the names above follow.
 * The DOCTEST_CONFIG_ macros therefore have to be defined before this header is included.
 */
#pragma once
// doctest on the harness: its test cases, suites, decorators, subcases, assertions, Approx,
// StringMaker and Context, each a thin mapping onto the harness's own machinery. <doctest.h> and
// <doctest/doctest.h> on the front's include path include this one.
//
//     #include <doctest/doctest.h>
//     TEST_SUITE("math") {
//       TEST_CASE("adds up" * doctest::timeout(2)) {
//         int sum = 1 + 1;
//         SUBCASE("twice") { CHECK(sum * 2 == 4); }
//       }
//     }
//
// A TEST_CASE is a harness test named by its name text; its suite is its label. Subcases are
// HARNESS_SECTIONs: the body runs once per leaf subcase. REQUIRE ends the test (the run of its
// subcase), CHECK records and goes on, WARN writes a warning and fails nothing; each reports
// "CHECK failed: {expression}" with the operands, as HARNESS_CHECK does. doctest::skip() is the
// harness's ignore, doctest::timeout() its timeout (the test in a process of its own), and
// doctest::should_fail() its should_panic. The command line takes doctest's filters and options
// beside the harness's own (docs/coming-from-catch2-and-doctest.md).

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "harness_front/checks.hpp"
#include "harness_front/engine.hpp"

namespace doctest {

// doctest's text type, as StringMaker specialisations return it.
class String {
 public:
  String() = default;
  // Implicit, so that a convert() or a translator can simply return a literal. A null pointer
  // becomes the empty text, because building a std::string from null is undefined.
  String(const char* text) : text_(text == nullptr ? "" : text) {}
  // Takes exactly `size` characters, embedded zeros included; `text` has to point to at least that
  // many.
  String(const char* text, std::size_t size) : text_(text, size) {}
  // Lets a convert() that builds its text in a std::string return it directly.
  String(std::string text) : text_(std::move(text)) {}
  const char* c_str() const { return text_.c_str(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  String& operator+=(const String& other) {
    text_ += other.text_;
    return *this;
  }
  // The left side is taken by value and appended to, so neither of the caller's operands changes.
  friend String operator+(String a, const String& b) { return a += b; }
  friend bool operator==(const String& a, const String& b) { return a.text_ == b.text_; }
  friend std::ostream& operator<<(std::ostream& out, const String& text) { return out << text.text_; }
  // The view points into this String and ends with it; from a temporary it has to be used or
  // copied within the same expression, as doctest_type_name does.
  operator std::string_view() const { return text_; }

 private:
  std::string text_;
};

// Specialise with `static doctest::String convert(const T&)` to choose how failure reports show
// a T.
template <class T>
struct StringMaker {
  using harness_front_unspecialised = void;
};

// The overload for a value; the one below takes no argument and names a type instead.
// TYPE_TO_STRING specialises only the latter.
template <class T>
String toString(const T& value) {
  return String(::harness::value_text(value));
}

// A type's name in a template test's name ("name<short int>"): as the compiler spells it, unless
// TYPE_TO_STRING(T) or TYPE_TO_STRING_AS("text", T) gives it.
template <class T>
String toString() {
  // type_name's result is copied into a std::string first, so the String returned owns its text.
  return String(std::string(::harness::type_name<T>()));
}

// doctest's Approx: equal to a double within `epsilon` times (`scale` + the larger magnitude);
// epsilon 100 float epsilons and scale 1 unless set.
class Approx : public ::harness::front::ApproxOf<Approx> {
 public:
  // With the defaults the relative part is 100 * 1.19e-7, about 1.19e-5. For Approx(10.0) the
  // margin is then about 1.19e-5 * (1 + 10) = 1.31e-4, so 10.0001 is equal and 10.001 is not. The
  // constraint admits whatever a double can be constructed from, and `explicit` keeps plain
  // numbers from turning into an Approx unasked.
  template <class T>
    requires std::is_constructible_v<double, const T&>
  explicit Approx(const T& value)
      : ApproxOf(Rule::doctest, static_cast<double>(value),
                 static_cast<double>(std::numeric_limits<float>::epsilon()) * 100, 1.0) {}
};

// doctest::Contains("text") for CHECK_THROWS_WITH: the message holds the text.
class Contains {
 public:
  // Keeps a copy, so the text passed in need not outlive the matcher.
  explicit Contains(std::string_view text) : text_(text) {}
  // Compares case and all, anywhere in the message. An empty text is found in every message.
  bool matches(std::string_view message) const { return message.find(text_) != std::string_view::npos; }
  std::string describe() const { return "contains " + ::harness::value_text(text_); }

 private:
  std::string text_;
};

// The decorators, combined with * after a test's or a suite's name.
struct skip {
  // A plain skip() means true; the argument lets a test decide by a constant expression, as in
  // skip(sizeof(void*) == 4). In `value(value)` the outer name is the member and the inner one the
  // parameter, as in the structs below.
  constexpr explicit skip(bool value = true) : value(value) {}
  bool value;
};
struct description {
  // Only the pointer is kept, so the text has to live as long as the decorators made from it; a
  // string literal does.
  constexpr explicit description(const char* text) : text(text) {}
  const char* text;
};
struct timeout {
  constexpr explicit timeout(double seconds) : seconds(seconds) {}
  double seconds;
};
struct may_fail {
  constexpr explicit may_fail(bool value = true) : value(value) {}
  bool value;
};
struct should_fail {
  constexpr explicit should_fail(bool value = true) : value(value) {}
  bool value;
};
struct expected_failures {
  constexpr explicit expected_failures(int count) : count(count) {}
  int count;
};
struct test_suite {
  // Keeps the pointer alone, as description does, and operator* below hands the same pointer on to
  // the Decorators.
  constexpr explicit test_suite(const char* name) : name(name) {}
  const char* name;
};

// Each operator* takes the decorators so far by value and returns the changed copy, so a chain
// such as name * skip() * timeout(2) folds from left to right, and of two decorators of the same
// kind the last one wins. has_skip is set for skip(false) too, which tells an explicit "do not
// skip" from no skip at all.
constexpr ::harness::front::Decorators operator*(::harness::front::Decorators d, const skip& s) {
  d.skip = s.value;
  d.has_skip = true;
  return d;
}
constexpr ::harness::front::Decorators operator*(::harness::front::Decorators d, const description& s) {
  d.description = s.text;
  return d;
}
// Seconds as a double, so fractions such as timeout(0.5) are kept.
constexpr ::harness::front::Decorators operator*(::harness::front::Decorators d, const timeout& s) {
  d.timeout = s.seconds;
  return d;
}
constexpr ::harness::front::Decorators operator*(::harness::front::Decorators d, const may_fail& s) {
  d.may_fail = s.value;
  return d;
}
constexpr ::harness::front::Decorators operator*(::harness::front::Decorators d, const should_fail& s) {
  d.should_fail = s.value;
  return d;
}
constexpr ::harness::front::Decorators operator*(::harness::front::Decorators d, const expected_failures& s) {
  d.expected_failures = s.count;
  return d;
}
// Sets the suite in two forms: `suite` holds the name as given, while the first label stays empty
// for a name that contains ';'. For test_suite("math") both are "math"; for test_suite("a;b") the
// suite is "a;b" and the label "". has_suite records that a suite was named, whatever the name is.
// The string_view search is constexpr, which keeps the whole chain usable in constant expressions;
// the name must not be null.
constexpr ::harness::front::Decorators operator*(::harness::front::Decorators d, const test_suite& s) {
  d.suite = s.name;
  d.has_suite = true;
  d.suite_label[0] = std::string_view(s.name).find(';') == std::string_view::npos ? s.name : "";
  return d;
}

// The Context of a main of the project's own (DOCTEST_CONFIG_IMPLEMENT):
//     int main(int argc, char** argv) {
//       doctest::Context context(argc, argv);
//       int status = context.run();
//       if (context.shouldExit()) return status;
//       return status;
//     }
// run() runs the executable's tests as harness::doctest_main does and returns the exit status;
// filters and options set here follow the command line's, in doctest's spelling.
class Context {
 public:
  // Without arguments the context starts with no command line, and run() supplies an empty one.
  explicit Context(int argc = 0, const char* const* argv = nullptr) { applyCommandLine(argc, argv); }
  void applyCommandLine(int argc, const char* const* argv) {
    // Only the pointer is stored, so the array and its strings have to stay alive until run() is
    // over. A second call replaces the first command line but leaves the filters and options added
    // here in place. The const_cast is there because run_tests takes main's own char** type.
    argc_ = argc;
    argv_ = const_cast<char**>(argv);
  }
  // addFilter("test-case", "*math*") as "--test-case=*math*".
  void addFilter(const char* filter, const char* value) { extra_.push_back(std::string("--") + filter + "=" + value); }
  void clearFilters() { extra_.clear(); }
  // Written as a word: setOption("success", true) becomes "--success=true". A string literal still
  // picks the const char* overload, since array to pointer is a better match than a conversion to
  // bool.
  void setOption(const char* option, bool value) { setOption(option, value ? "true" : "false"); }
  // The temporary string lives to the end of the full expression, and the overload called copies
  // its characters into extra_ before that. setOption("abort-after", 5) becomes "--abort-after=5".
  void setOption(const char* option, int value) { setOption(option, std::to_string(value).c_str()); }
  // The two other overloads end here, so each option is one "--name=value" entry in extra_, in the
  // order of the calls. `value` must not be null.
  void setOption(const char* option, const char* value) { extra_.push_back(std::string("--") + option + "=" + value); }
  // Whether the last run only showed the help or listed the tests.
  bool shouldExit() const { return ::harness::front::only_shown(); }
  // Passes the stored command line and the added entries separately, so extra_ is not changed by a
  // run and counts again in the next one.
  int run() {
    // Stands in for a missing argv: a list whose first entry is already the closing null, as
    // main's argv looks when argc is 0.
    char* no_arguments[] = {nullptr};
    return ::harness::front::run_tests(argc_, argv_ != nullptr ? argv_ : no_arguments, ::harness::front::Dialect::doctest,
                                       extra_);
  }

 private:
  int argc_ = 0;
  char** argv_ = nullptr;
  std::vector<std::string> extra_;
};

}  // namespace doctest

namespace harness::front {
// The String is a temporary, so its text is copied into an owned std::string before the expression
// ends. A TYPE_TO_STRING specialisation is picked up here because the call names toString<T>().
template <class T>
std::string doctest_type_name() {
  return std::string(std::string_view(doctest::toString<T>()));
}
}  // namespace harness::front

// A doctest::StringMaker<T> specialisation is how the harness shows a T.
template <class T>
  requires(!requires { typename doctest::StringMaker<T>::harness_front_unspecialised; })
struct harness::printer<T> {
  // Chosen only when StringMaker<T> lacks the alias harness_front_unspecialised. The primary
  // template has it and no convert(), so an unspecialised T keeps the harness's own printing.
  // convert() may return anything an ostream takes, not just a String. The specialisation has to
  // be visible before the first place that shows a T, or the choice has already been made without
  // it.
  static void print(std::ostream& out, const T& value) { out << doctest::StringMaker<T>::convert(value); }
};

// The declarations.
#define DOCTEST_TEST_CASE(decorators) HARNESS_FRONT_DOCTEST_TEST(HARNESS_FRONT_UNIQUE(harness_front_test_), decorators)
// The unique name comes first because the test's author gives only a text, while the generated
// code needs an identifier. The fixture is passed as a type name, ahead of the decorators.
#define DOCTEST_TEST_CASE_FIXTURE(fixture, decorators)                                                 \
  HARNESS_FRONT_DOCTEST_FIXTURE(HARNESS_FRONT_UNIQUE(harness_front_test_), fixture, decorators)
// `T` is the name by which the body refers to the current type, and the types themselves follow
// it: TEST_CASE_TEMPLATE("adds", T, int, long) has a body written in terms of T.
#define DOCTEST_TEST_CASE_TEMPLATE(decorators, T, ...)                                                \
  HARNESS_FRONT_DOCTEST_TEMPLATE(HARNESS_FRONT_UNIQUE(harness_front_template_), decorators, T, __VA_ARGS__)
// Here the author chooses `id`, since INVOKE and APPLY have to name the same template later; the
// definition must come before them.
#define DOCTEST_TEST_CASE_TEMPLATE_DEFINE(decorators, T, id) HARNESS_FRONT_DOCTEST_TEMPLATE_DEFINE(decorators, T, id)
// The unique name is for this invocation, apart from `id`, so one template can be invoked several
// times with different types.
#define DOCTEST_TEST_CASE_TEMPLATE_INVOKE(id, ...)                                                     \
  HARNESS_FRONT_DOCTEST_TEMPLATE_INVOKE(HARNESS_FRONT_UNIQUE(harness_front_invoke_), id, __VA_ARGS__)
// Takes one list type instead of the types one by one. `list` is a single macro parameter, so a
// list with commas in it needs an alias.
#define DOCTEST_TEST_CASE_TEMPLATE_APPLY(id, list)                                                     \
  HARNESS_FRONT_DOCTEST_TEMPLATE_APPLY(HARNESS_FRONT_UNIQUE(harness_front_invoke_), id, list)
// The prefix joins the name as adjacent literals, so `name` must begin with a string literal.
// Decorators may still follow, because the literals are joined before the * is applied.
#define DOCTEST_SCENARIO(name) DOCTEST_TEST_CASE("  Scenario: " name)
#define DOCTEST_TEST_SUITE(decorators) HARNESS_FRONT_DOCTEST_SUITE(HARNESS_FRONT_UNIQUE(harness_front_suite_), decorators)
// Unlike TEST_SUITE it opens no braces; the suite holds for what follows, up to TEST_SUITE_END.
#define DOCTEST_TEST_SUITE_BEGIN(decorators)                                                           \
  HARNESS_FRONT_DOCTEST_SUITE_BEGIN(HARNESS_FRONT_UNIQUE(harness_front_suite_begin_), decorators)
#define DOCTEST_TEST_SUITE_END HARNESS_FRONT_DOCTEST_SUITE_END
// The arguments are the declaration of the handler's parameter, such as `const MyError& error`,
// and the braces after the macro are the body, which returns the text as a doctest::String.
#define DOCTEST_REGISTER_EXCEPTION_TRANSLATOR(...)                                                     \
  HARNESS_FRONT_TRANSLATOR(HARNESS_FRONT_UNIQUE(harness_front_translator_), ::doctest::String, __VA_ARGS__)
// Opens namespace doctest itself, so it belongs at global scope, and it must precede the first use
// of toString<T>() for that type, as explicit specialisations do. The type comes last and variadic
// so that one with commas, such as std::map<int, long>, stays whole. The static_assert at the end
// takes the semicolon written after the macro.
#define DOCTEST_TYPE_TO_STRING_AS(text, ...)                                                           \
  namespace doctest {                                                                                  \
  template <>                                                                                          \
  inline String toString<__VA_ARGS__>() {                                                              \
    return text;                                                                                       \
  }                                                                                                    \
  }                                                                                                    \
  static_assert(true, "")
// The type's own spelling is the text: TYPE_TO_STRING(std::vector<int>) names it
// "std::vector<int>".
#define DOCTEST_TYPE_TO_STRING(...) DOCTEST_TYPE_TO_STRING_AS(#__VA_ARGS__, __VA_ARGS__)
#define DOCTEST_SUBCASE(name) HARNESS_FRONT_SECTION(::harness::front::section_name(name))
// The step's prefix becomes part of the section's name. The prefixes of Given, When, Then and And
// are padded to nine characters, so that their colons line up in a report.
#define DOCTEST_GIVEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("  Given: ", description))
#define DOCTEST_WHEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("   When: ", description))
#define DOCTEST_AND_WHEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("And when: ", description))
#define DOCTEST_THEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("   Then: ", description))
#define DOCTEST_AND_THEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("    And: ", description))

// The assertions: CHECK records and goes on, REQUIRE ends the test, WARN writes a warning.
#define DOCTEST_CHECK(...) HARNESS_FRONT_CHECK(false, "CHECK", __VA_ARGS__)
// The first argument is the fatal flag, and it is all that sets a REQUIRE form apart from its
// CHECK form; the second is the name that reports show.
#define DOCTEST_REQUIRE(...) HARNESS_FRONT_CHECK(true, "REQUIRE", __VA_ARGS__)
#define DOCTEST_WARN(...) HARNESS_FRONT_WARN("WARN", __VA_ARGS__)
// A macro of its own rather than a CHECK of the negation, so the report can name CHECK_FALSE and
// show the expression as it was written.
#define DOCTEST_CHECK_FALSE(...) HARNESS_FRONT_CHECK_FALSE(false, "CHECK_FALSE", __VA_ARGS__)
#define DOCTEST_REQUIRE_FALSE(...) HARNESS_FRONT_CHECK_FALSE(true, "REQUIRE_FALSE", __VA_ARGS__)
// The parentheses make the `!` cover the whole expression: WARN_FALSE(a == b) tests !(a == b), not
// (!a) == b. The negation is part of the text, so the line reads "WARN_FALSE is false: !(a == b)".
#define DOCTEST_WARN_FALSE(...) HARNESS_FRONT_WARN("WARN_FALSE", !(__VA_ARGS__))
// Takes the same path as CHECK; only the name in the report differs.
#define DOCTEST_CHECK_UNARY(...) HARNESS_FRONT_CHECK(false, "CHECK_UNARY", __VA_ARGS__)
#define DOCTEST_REQUIRE_UNARY(...) HARNESS_FRONT_CHECK(true, "REQUIRE_UNARY", __VA_ARGS__)
#define DOCTEST_WARN_UNARY(...) HARNESS_FRONT_WARN("WARN_UNARY", __VA_ARGS__)
#define DOCTEST_CHECK_UNARY_FALSE(...) HARNESS_FRONT_CHECK_FALSE(false, "CHECK_UNARY_FALSE", __VA_ARGS__)
#define DOCTEST_REQUIRE_UNARY_FALSE(...) HARNESS_FRONT_CHECK_FALSE(true, "REQUIRE_UNARY_FALSE", __VA_ARGS__)
#define DOCTEST_WARN_UNARY_FALSE(...) HARNESS_FRONT_WARN("WARN_UNARY_FALSE", !(__VA_ARGS__))
// The two arguments are written out as a comparison, so CHECK_EQ(sum, 4) is checked as sum == 4
// and reported under the name CHECK_EQ. The other comparison forms below differ in the operator,
// the fatal flag and the name.
#define DOCTEST_CHECK_EQ(a, b) HARNESS_FRONT_CHECK(false, "CHECK_EQ", a == b)
#define DOCTEST_CHECK_NE(a, b) HARNESS_FRONT_CHECK(false, "CHECK_NE", a != b)
#define DOCTEST_CHECK_LT(a, b) HARNESS_FRONT_CHECK(false, "CHECK_LT", a < b)
#define DOCTEST_CHECK_GT(a, b) HARNESS_FRONT_CHECK(false, "CHECK_GT", a > b)
#define DOCTEST_CHECK_LE(a, b) HARNESS_FRONT_CHECK(false, "CHECK_LE", a <= b)
#define DOCTEST_CHECK_GE(a, b) HARNESS_FRONT_CHECK(false, "CHECK_GE", a >= b)
#define DOCTEST_REQUIRE_EQ(a, b) HARNESS_FRONT_CHECK(true, "REQUIRE_EQ", a == b)
#define DOCTEST_REQUIRE_NE(a, b) HARNESS_FRONT_CHECK(true, "REQUIRE_NE", a != b)
#define DOCTEST_REQUIRE_LT(a, b) HARNESS_FRONT_CHECK(true, "REQUIRE_LT", a < b)
#define DOCTEST_REQUIRE_GT(a, b) HARNESS_FRONT_CHECK(true, "REQUIRE_GT", a > b)
#define DOCTEST_REQUIRE_LE(a, b) HARNESS_FRONT_CHECK(true, "REQUIRE_LE", a <= b)
#define DOCTEST_REQUIRE_GE(a, b) HARNESS_FRONT_CHECK(true, "REQUIRE_GE", a >= b)
// The WARN comparisons reduce to a bool, so their warning line shows the expression's text but not
// the operands' values.
#define DOCTEST_WARN_EQ(a, b) HARNESS_FRONT_WARN("WARN_EQ", a == b)
#define DOCTEST_WARN_NE(a, b) HARNESS_FRONT_WARN("WARN_NE", a != b)
#define DOCTEST_WARN_LT(a, b) HARNESS_FRONT_WARN("WARN_LT", a < b)
#define DOCTEST_WARN_GT(a, b) HARNESS_FRONT_WARN("WARN_GT", a > b)
#define DOCTEST_WARN_LE(a, b) HARNESS_FRONT_WARN("WARN_LE", a <= b)
#define DOCTEST_WARN_GE(a, b) HARNESS_FRONT_WARN("WARN_GE", a >= b)

// The last argument is left empty on purpose: it is the place where CHECK_THROWS_WITH puts its
// check of the message, and here any exception will do.
#define DOCTEST_CHECK_THROWS(...)                                                                      \
  HARNESS_FRONT_THROWS_ANY(false, "CHECK_THROWS", #__VA_ARGS__, __VA_ARGS__, )
#define DOCTEST_REQUIRE_THROWS(...)                                                                    \
  HARNESS_FRONT_THROWS_ANY(true, "REQUIRE_THROWS", #__VA_ARGS__, __VA_ARGS__, )
// The type is variadic so that commas inside it do not split it. It is used three times: in the
// quoted text, in the description of what was expected, and inside caught<>, the form in which a
// handler names it.
#define DOCTEST_CHECK_THROWS_AS(expression, ...)                                                       \
  HARNESS_FRONT_THROWS(false, "CHECK_THROWS_AS", #expression ", " #__VA_ARGS__,                        \
                       "an exception of type " #__VA_ARGS__, expression, ::harness::front::caught<__VA_ARGS__>, )
#define DOCTEST_REQUIRE_THROWS_AS(expression, ...)                                                     \
  HARNESS_FRONT_THROWS(true, "REQUIRE_THROWS_AS", #expression ", " #__VA_ARGS__,                       \
                       "an exception of type " #__VA_ARGS__, expression, ::harness::front::caught<__VA_ARGS__>, )
// Accepts an exception of any type and then checks its message. `macro` has to be a string
// literal, since it is joined with the other pieces: CHECK_THROWS_WITH(f(), "no") gets the heading
// CHECK_THROWS_WITH failed: f(), "no". The location is taken in the expansion, so it is that of
// the test's own line.
#define HARNESS_FRONT_DOCTEST_WITH(fatal, macro, expression, message)                                  \
  HARNESS_FRONT_THROWS_ANY(fatal, macro, #expression ", " #message, expression,                          \
                       ::harness::front::check_message(fatal, macro " failed: " #expression ", " #message, message, \
                                                       ::harness::SourceLocation::current()))
#define DOCTEST_CHECK_THROWS_WITH(expression, message) HARNESS_FRONT_DOCTEST_WITH(false, "CHECK_THROWS_WITH", expression, message)
#define DOCTEST_REQUIRE_THROWS_WITH(expression, message) HARNESS_FRONT_DOCTEST_WITH(true, "REQUIRE_THROWS_WITH", expression, message)
// Joins both demands: caught<> selects the exception's type and check_message its text. The
// `fatal` flag is passed to both, so a REQUIRE form is fatal whichever of the two fails.
#define HARNESS_FRONT_DOCTEST_WITH_AS(fatal, macro, expression, message, ...)                          \
  HARNESS_FRONT_THROWS(fatal, macro, #expression ", " #message ", " #__VA_ARGS__,                      \
                       "an exception of type " #__VA_ARGS__, expression, ::harness::front::caught<__VA_ARGS__>, \
                       ::harness::front::check_message(fatal, macro " failed: " #expression ", " #message ", " #__VA_ARGS__, \
                                                       message, ::harness::SourceLocation::current()))
// The type stands last, after the message, because it is the part that may contain commas.
#define DOCTEST_CHECK_THROWS_WITH_AS(expression, message, ...)                                         \
  HARNESS_FRONT_DOCTEST_WITH_AS(false, "CHECK_THROWS_WITH_AS", expression, message, __VA_ARGS__)
#define DOCTEST_REQUIRE_THROWS_WITH_AS(expression, message, ...)                                       \
  HARNESS_FRONT_DOCTEST_WITH_AS(true, "REQUIRE_THROWS_WITH_AS", expression, message, __VA_ARGS__)
// The WARN_ exception checks: what they find wrong is a warning line, never a failure.
#define DOCTEST_WARN_THROWS(...)                                                                       \
  do {                                                                                                 \
    try {                                                                                              \
      static_cast<void>(__VA_ARGS__);                                                                  \
      HARNESS_FRONT_WARNED("WARN_THROWS", #__VA_ARGS__, "nothing was thrown");                         \
    } catch (...) {                                                                                    \
    }                                                                                                  \
  } while (false)
// `matched` is the constant true, so the branch about the message is never taken and only the type
// counts.
#define DOCTEST_WARN_THROWS_AS(expression, ...)                                                        \
  HARNESS_FRONT_WARN_THROWS_AS("WARN_THROWS_AS", #expression ", " #__VA_ARGS__, expression, true, __VA_ARGS__)
// Three outcomes: nothing thrown warns, a message that does not match warns and shows the actual
// one, and a match writes nothing. message_is and current_exception_message look at the exception
// being handled, so both have to stay inside the catch block.
#define DOCTEST_WARN_THROWS_WITH(expression, message)                                                  \
  do {                                                                                                 \
    try {                                                                                              \
      static_cast<void>(expression);                                                                   \
      HARNESS_FRONT_WARNED("WARN_THROWS_WITH", #expression ", " #message, "nothing was thrown");        \
    } catch (...) {                                                                                    \
      if (!::harness::front::message_is(message))                                                      \
        HARNESS_FRONT_WARNED("WARN_THROWS_WITH", #expression ", " #message,                            \
                             "the message is " + ::harness::value_text(::harness::front::current_exception_message())); \
    }                                                                                                  \
  } while (false)
// message_is(message) is pasted in unevaluated and runs only in the handler for the named type,
// where there is a current exception to read.
#define DOCTEST_WARN_THROWS_WITH_AS(expression, message, ...)                                          \
  HARNESS_FRONT_WARN_THROWS_AS("WARN_THROWS_WITH_AS", #expression ", " #message ", " #__VA_ARGS__, expression, \
                               ::harness::front::message_is(message), __VA_ARGS__)
// Here the catch block is the bad outcome: it warns with the exception's text and swallows the
// exception, so the test goes on.
#define DOCTEST_WARN_NOTHROW(...)                                                                      \
  do {                                                                                                 \
    try {                                                                                              \
      static_cast<void>(__VA_ARGS__);                                                                  \
    } catch (...) {                                                                                    \
      HARNESS_FRONT_WARNED("WARN_NOTHROW", #__VA_ARGS__, ::harness::front::current_exception_text() + " was thrown"); \
    }                                                                                                  \
  } while (false)
// Builds lines such as "WARN_THROWS failed: f() (nothing was thrown)". `macro` and `text` must be
// literals, because they are joined by the preprocessor, while `why` may be a literal or a
// std::string, since the left side is already a std::string. It may be defined below its users, as
// a macro is looked up only where it is used.
#define HARNESS_FRONT_WARNED(macro, text, why)                                                         \
  ::harness::front::warn(std::string(macro " failed: " text " (") + why + ")",                         \
                         ::harness::SourceLocation::current())
// `matched` is read in the catch block of the exception of the type the check names.
#define HARNESS_FRONT_WARN_THROWS_AS(macro, text, expression, matched, ...)                            \
  do {                                                                                                 \
    try {                                                                                              \
      static_cast<void>(expression);                                                                   \
      HARNESS_FRONT_WARNED(macro, text, "nothing was thrown");                                         \
    } catch (::harness::front::caught<__VA_ARGS__>) {                                                  \
      if (!(matched))                                                                                  \
        HARNESS_FRONT_WARNED(macro, text,                                                              \
                             "the message is " + ::harness::value_text(::harness::front::current_exception_message())); \
    } catch (...) {                                                                                    \
      HARNESS_FRONT_WARNED(macro, text, ::harness::front::current_exception_text() + " was thrown");   \
    }                                                                                                  \
  } while (false)
#define DOCTEST_CHECK_NOTHROW(...) HARNESS_FRONT_NOTHROW(false, "CHECK_NOTHROW", __VA_ARGS__)
#define DOCTEST_REQUIRE_NOTHROW(...) HARNESS_FRONT_NOTHROW(true, "REQUIRE_NOTHROW", __VA_ARGS__)

// CHECK_MESSAGE(condition, message): the message as a context line of the check.
#define DOCTEST_CHECK_MESSAGE(condition, ...)                                                          \
  do {                                                                                                 \
    DOCTEST_INFO(__VA_ARGS__);                                                                         \
    HARNESS_FRONT_CHECK(false, "CHECK_MESSAGE", condition);                                           \
  } while (false)
// The do block bounds the life of the INFO inside it: the message is in place while the check runs
// and gone before the next statement. The fatal check comes last, so nothing after it depends on
// its returning.
#define DOCTEST_REQUIRE_MESSAGE(condition, ...)                                                        \
  do {                                                                                                 \
    DOCTEST_INFO(__VA_ARGS__);                                                                         \
    HARNESS_FRONT_CHECK(true, "REQUIRE_MESSAGE", condition);                                          \
  } while (false)
#define DOCTEST_WARN_MESSAGE(condition, ...)                                                           \
  do {                                                                                                 \
    DOCTEST_INFO(__VA_ARGS__);                                                                         \
    DOCTEST_WARN(condition);                                                                           \
  } while (false)

// The * binds tighter than <<, so INFO("x = " << x) first gives "x = " to the MessageStream and
// then streams x after it. The text is built at once, even if no check fails, and shows the values
// of that moment. The result is a named local, so the message lasts to the end of the enclosing
// scope.
#define DOCTEST_INFO(...)                                                                              \
  const ::harness::context HARNESS_FRONT_UNIQUE(harness_front_info_)(                                  \
      (::harness::front::MessageStream() * __VA_ARGS__).text())
// captured_text writes the line as pairs: CAPTURE(a, b) with the values 1 and 2 reads "a = 1, b =
// 2". The unique name is needed because the macro declares something that has to outlive the
// statement.
#define DOCTEST_CAPTURE(...) HARNESS_FRONT_CAPTURE(HARNESS_FRONT_UNIQUE(harness_front_capture_), __VA_ARGS__)
// Goes out right away and on its own, unlike INFO, which waits as context for a check.
#define DOCTEST_MESSAGE(...)                                                                           \
  ::harness::front::warn((::harness::front::MessageStream() * __VA_ARGS__).text(),                     \
                         ::harness::SourceLocation::current())
// There is no condition to show, so the streamed message itself is the report; true makes it end
// the test.
#define DOCTEST_FAIL(...)                                                                              \
  ::harness::front::plain_failed(true, "FAIL", (::harness::front::MessageStream() * __VA_ARGS__).text(), \
                                 ::harness::SourceLocation::current())
// The same failure as FAIL, but not fatal: the test goes on with the next statement.
#define DOCTEST_FAIL_CHECK(...)                                                                        \
  ::harness::front::plain_failed(false, "FAIL_CHECK", (::harness::front::MessageStream() * __VA_ARGS__).text(), \
                                 ::harness::SourceLocation::current())

// A WARN: a false condition is a warning line in the test's output, never a failure.
#define HARNESS_FRONT_WARN(macro, ...)                                                                 \
  do {                                                                                                 \
    if (!static_cast<bool>(__VA_ARGS__))                                                               \
      ::harness::front::warn(macro " is false: " #__VA_ARGS__, ::harness::SourceLocation::current());  \
  } while (false)

#if !defined(DOCTEST_CONFIG_NO_SHORT_MACRO_NAMES)
// The short names only forward, so a project that defines DOCTEST_CONFIG_NO_SHORT_MACRO_NAMES
// loses nothing but the spelling. They are variadic, and the list is split again when the DOCTEST_
// macro reads it: CHECK_EQ(a, b) arrives there as two arguments.
#define TEST_CASE(...) DOCTEST_TEST_CASE(__VA_ARGS__)
#define TEST_CASE_FIXTURE(...) DOCTEST_TEST_CASE_FIXTURE(__VA_ARGS__)
#define SCENARIO(...) DOCTEST_SCENARIO(__VA_ARGS__)
#define TEST_CASE_TEMPLATE(...) DOCTEST_TEST_CASE_TEMPLATE(__VA_ARGS__)
#define TEST_CASE_TEMPLATE_DEFINE(...) DOCTEST_TEST_CASE_TEMPLATE_DEFINE(__VA_ARGS__)
#define TEST_CASE_TEMPLATE_INVOKE(...) DOCTEST_TEST_CASE_TEMPLATE_INVOKE(__VA_ARGS__)
#define TEST_CASE_TEMPLATE_APPLY(...) DOCTEST_TEST_CASE_TEMPLATE_APPLY(__VA_ARGS__)
#define TEST_SUITE(...) DOCTEST_TEST_SUITE(__VA_ARGS__)
#define TEST_SUITE_BEGIN(...) DOCTEST_TEST_SUITE_BEGIN(__VA_ARGS__)
// Has no parameter list, in keeping with its use as a bare TEST_SUITE_END.
#define TEST_SUITE_END DOCTEST_TEST_SUITE_END
#define TYPE_TO_STRING(...) DOCTEST_TYPE_TO_STRING(__VA_ARGS__)
#define REGISTER_EXCEPTION_TRANSLATOR(...) DOCTEST_REGISTER_EXCEPTION_TRANSLATOR(__VA_ARGS__)
#define TYPE_TO_STRING_AS(...) DOCTEST_TYPE_TO_STRING_AS(__VA_ARGS__)
#define SUBCASE(...) DOCTEST_SUBCASE(__VA_ARGS__)
#define GIVEN(...) DOCTEST_GIVEN(__VA_ARGS__)
#define WHEN(...) DOCTEST_WHEN(__VA_ARGS__)
#define AND_WHEN(...) DOCTEST_AND_WHEN(__VA_ARGS__)
#define THEN(...) DOCTEST_THEN(__VA_ARGS__)
#define AND_THEN(...) DOCTEST_AND_THEN(__VA_ARGS__)
#define CHECK(...) DOCTEST_CHECK(__VA_ARGS__)
#define REQUIRE(...) DOCTEST_REQUIRE(__VA_ARGS__)
#define WARN(...) DOCTEST_WARN(__VA_ARGS__)
#define CHECK_FALSE(...) DOCTEST_CHECK_FALSE(__VA_ARGS__)
#define REQUIRE_FALSE(...) DOCTEST_REQUIRE_FALSE(__VA_ARGS__)
#define WARN_FALSE(...) DOCTEST_WARN_FALSE(__VA_ARGS__)
#define CHECK_UNARY(...) DOCTEST_CHECK_UNARY(__VA_ARGS__)
#define REQUIRE_UNARY(...) DOCTEST_REQUIRE_UNARY(__VA_ARGS__)
#define WARN_UNARY(...) DOCTEST_WARN_UNARY(__VA_ARGS__)
#define CHECK_UNARY_FALSE(...) DOCTEST_CHECK_UNARY_FALSE(__VA_ARGS__)
#define REQUIRE_UNARY_FALSE(...) DOCTEST_REQUIRE_UNARY_FALSE(__VA_ARGS__)
#define WARN_UNARY_FALSE(...) DOCTEST_WARN_UNARY_FALSE(__VA_ARGS__)
#define CHECK_EQ(...) DOCTEST_CHECK_EQ(__VA_ARGS__)
#define CHECK_NE(...) DOCTEST_CHECK_NE(__VA_ARGS__)
#define CHECK_LT(...) DOCTEST_CHECK_LT(__VA_ARGS__)
#define CHECK_GT(...) DOCTEST_CHECK_GT(__VA_ARGS__)
#define CHECK_LE(...) DOCTEST_CHECK_LE(__VA_ARGS__)
#define CHECK_GE(...) DOCTEST_CHECK_GE(__VA_ARGS__)
#define REQUIRE_EQ(...) DOCTEST_REQUIRE_EQ(__VA_ARGS__)
#define REQUIRE_NE(...) DOCTEST_REQUIRE_NE(__VA_ARGS__)
#define REQUIRE_LT(...) DOCTEST_REQUIRE_LT(__VA_ARGS__)
#define REQUIRE_GT(...) DOCTEST_REQUIRE_GT(__VA_ARGS__)
#define REQUIRE_LE(...) DOCTEST_REQUIRE_LE(__VA_ARGS__)
#define REQUIRE_GE(...) DOCTEST_REQUIRE_GE(__VA_ARGS__)
#define WARN_EQ(...) DOCTEST_WARN_EQ(__VA_ARGS__)
#define WARN_NE(...) DOCTEST_WARN_NE(__VA_ARGS__)
#define WARN_LT(...) DOCTEST_WARN_LT(__VA_ARGS__)
#define WARN_GT(...) DOCTEST_WARN_GT(__VA_ARGS__)
#define WARN_LE(...) DOCTEST_WARN_LE(__VA_ARGS__)
#define WARN_GE(...) DOCTEST_WARN_GE(__VA_ARGS__)
// Forwarding expands macros in the arguments before the inner macro quotes them, so a macro used
// in a checked expression appears expanded in the report; the DOCTEST_ form used directly quotes
// it as written.
#define CHECK_THROWS(...) DOCTEST_CHECK_THROWS(__VA_ARGS__)
#define REQUIRE_THROWS(...) DOCTEST_REQUIRE_THROWS(__VA_ARGS__)
#define CHECK_THROWS_AS(...) DOCTEST_CHECK_THROWS_AS(__VA_ARGS__)
#define REQUIRE_THROWS_AS(...) DOCTEST_REQUIRE_THROWS_AS(__VA_ARGS__)
#define CHECK_THROWS_WITH(...) DOCTEST_CHECK_THROWS_WITH(__VA_ARGS__)
#define REQUIRE_THROWS_WITH(...) DOCTEST_REQUIRE_THROWS_WITH(__VA_ARGS__)
#define CHECK_THROWS_WITH_AS(...) DOCTEST_CHECK_THROWS_WITH_AS(__VA_ARGS__)
#define REQUIRE_THROWS_WITH_AS(...) DOCTEST_REQUIRE_THROWS_WITH_AS(__VA_ARGS__)
#define CHECK_NOTHROW(...) DOCTEST_CHECK_NOTHROW(__VA_ARGS__)
#define WARN_THROWS(...) DOCTEST_WARN_THROWS(__VA_ARGS__)
#define WARN_THROWS_AS(...) DOCTEST_WARN_THROWS_AS(__VA_ARGS__)
#define WARN_THROWS_WITH(...) DOCTEST_WARN_THROWS_WITH(__VA_ARGS__)
#define WARN_THROWS_WITH_AS(...) DOCTEST_WARN_THROWS_WITH_AS(__VA_ARGS__)
#define WARN_NOTHROW(...) DOCTEST_WARN_NOTHROW(__VA_ARGS__)
#define REQUIRE_NOTHROW(...) DOCTEST_REQUIRE_NOTHROW(__VA_ARGS__)
#define CHECK_MESSAGE(...) DOCTEST_CHECK_MESSAGE(__VA_ARGS__)
#define REQUIRE_MESSAGE(...) DOCTEST_REQUIRE_MESSAGE(__VA_ARGS__)
#define WARN_MESSAGE(...) DOCTEST_WARN_MESSAGE(__VA_ARGS__)
// INFO and CAPTURE declare locals when enabled, so neither may be wrapped in a block here: the
// message would end with that block, before the checks it is meant for.
#define INFO(...) DOCTEST_INFO(__VA_ARGS__)
#define CAPTURE(...) DOCTEST_CAPTURE(__VA_ARGS__)
#define MESSAGE(...) DOCTEST_MESSAGE(__VA_ARGS__)
#define FAIL(...) DOCTEST_FAIL(__VA_ARGS__)
#define FAIL_CHECK(...) DOCTEST_FAIL_CHECK(__VA_ARGS__)
#endif

// DOCTEST_CONFIG_DISABLE compiles the tests out, as doctest does: each body a template that is
// never instantiated (so it still parses), every assertion and message nothing, so that checks
// left in the project's own code cost nothing.
#if defined(DOCTEST_CONFIG_DISABLE)
#undef DOCTEST_TEST_CASE
#undef DOCTEST_TEST_CASE_FIXTURE
#undef DOCTEST_TEST_CASE_TEMPLATE
#undef DOCTEST_TEST_CASE_TEMPLATE_DEFINE
#undef DOCTEST_TEST_CASE_TEMPLATE_INVOKE
#undef DOCTEST_TEST_CASE_TEMPLATE_APPLY
#undef DOCTEST_TEST_SUITE
#undef DOCTEST_TEST_SUITE_BEGIN
#undef DOCTEST_REGISTER_EXCEPTION_TRANSLATOR
#undef DOCTEST_SUBCASE
// Ends right after the function's header, so the braces the test's author writes become its body.
// The template parameter exists only to make it a template; maybe_unused keeps the compiler quiet
// about a function nobody calls.
#define HARNESS_FRONT_DISABLED_BODY(function)                                                          \
  template <class harness_front_unused>                                                                \
  [[maybe_unused]] static void function()
#define DOCTEST_TEST_CASE(decorators) HARNESS_FRONT_DISABLED_BODY(HARNESS_FRONT_UNIQUE(harness_front_test_))
// Goes through a helper so that the unique name is made once and passed along; the struct and the
// definition of its member have to carry the same one.
#define DOCTEST_TEST_CASE_FIXTURE(fixture, decorators)                                                 \
  HARNESS_FRONT_DISABLED_FIXTURE(HARNESS_FRONT_UNIQUE(harness_front_test_), fixture)
// The base class does not depend on the template parameter, so the body can still name the
// fixture's members without `this->`. The member is declared in the struct and its definition is
// begun outside, which leaves the end open for the body's braces.
#define HARNESS_FRONT_DISABLED_FIXTURE(id, fixture)                                                    \
  namespace {                                                                                          \
  template <class harness_front_unused>                                                                \
  struct id : fixture {                                                                                \
    void harness_front_body();                                                                         \
  };                                                                                                   \
  }                                                                                                    \
  template <class harness_front_unused>                                                                \
  void id<harness_front_unused>::harness_front_body()
// The parameter takes the author's name T, so the body parses as before; the decorators and the
// types are dropped unread.
#define DOCTEST_TEST_CASE_TEMPLATE(decorators, T, ...)                                                 \
  template <class T>                                                                                   \
  [[maybe_unused]] static void HARNESS_FRONT_UNIQUE(harness_front_template_)()
// Keeps the author's `id` as the function's name, although INVOKE and APPLY no longer refer to it.
#define DOCTEST_TEST_CASE_TEMPLATE_DEFINE(decorators, T, id)                                           \
  template <class T>                                                                                   \
  [[maybe_unused]] static void id()
// An empty declaration that accepts the semicolon after the macro at namespace scope.
#define DOCTEST_TEST_CASE_TEMPLATE_INVOKE(id, ...) static_assert(true, "")
#define DOCTEST_TEST_CASE_TEMPLATE_APPLY(id, ...) static_assert(true, "")
// TEST_SUITE("math") { ... } turns into an unnamed namespace, so the braces remain valid around
// the tests.
#define DOCTEST_TEST_SUITE(decorators) namespace
#define DOCTEST_TEST_SUITE_BEGIN(decorators) static_assert(true, "")
#undef DOCTEST_TEST_SUITE_END
// A harmless alias declaration, completed by the semicolon that follows TEST_SUITE_END.
#define DOCTEST_TEST_SUITE_END using HARNESS_FRONT_UNIQUE(harness_front_suite_end_) = int
// The handler's parameter declaration is kept, so a body that uses it still parses.
#define DOCTEST_REGISTER_EXCEPTION_TRANSLATOR(...)                                                     \
  template <class harness_front_unused>                                                                \
  [[maybe_unused]] static ::doctest::String HARNESS_FRONT_UNIQUE(harness_front_translator_)(__VA_ARGS__)
// The subcase's block stays in the code as a branch that is never taken.
#define DOCTEST_SUBCASE(name) if (false)
#undef HARNESS_FRONT_CHECK
#undef HARNESS_FRONT_CHECK_FALSE
#undef HARNESS_FRONT_WARN
#undef HARNESS_FRONT_THROWS
#undef HARNESS_FRONT_THROWS_ANY
#undef HARNESS_FRONT_NOTHROW
#undef HARNESS_FRONT_WARN_THROWS_AS
#undef DOCTEST_INFO
#undef DOCTEST_CAPTURE
#undef DOCTEST_MESSAGE
#undef DOCTEST_FAIL
#undef DOCTEST_FAIL_CHECK
#undef DOCTEST_WARN_THROWS
#undef DOCTEST_WARN_THROWS_WITH
#undef DOCTEST_WARN_NOTHROW
#undef DOCTEST_CHECK_MESSAGE
#undef DOCTEST_REQUIRE_MESSAGE
#undef DOCTEST_WARN_MESSAGE
// Replacing this one macro silences CHECK, REQUIRE, the unary forms and the comparisons together,
// since they all expand to it. The arguments vanish in the expansion and are not evaluated, so
// side effects inside a check do not happen in such a build.
#define HARNESS_FRONT_CHECK(...) static_cast<void>(0)
#define HARNESS_FRONT_CHECK_FALSE(...) static_cast<void>(0)
#define HARNESS_FRONT_WARN(...) static_cast<void>(0)
// With THROWS_ANY below it covers the CHECK_ and REQUIRE_ exception checks, the ones with a
// message included; the expression that would throw is not run.
#define HARNESS_FRONT_THROWS(...) static_cast<void>(0)
#define HARNESS_FRONT_THROWS_ANY(...) static_cast<void>(0)
#define HARNESS_FRONT_NOTHROW(...) static_cast<void>(0)
// WARN_THROWS_AS and WARN_THROWS_WITH_AS both end here, which is why they have no replacement of
// their own.
#define HARNESS_FRONT_WARN_THROWS_AS(...) static_cast<void>(0)
// An expression instead of a declaration, so nothing is streamed and no local is left behind.
#define DOCTEST_INFO(...) static_cast<void>(0)
#define DOCTEST_CAPTURE(...) static_cast<void>(0)
#define DOCTEST_MESSAGE(...) static_cast<void>(0)
// FAIL no longer ends anything: control passes on to the statement after it.
#define DOCTEST_FAIL(...) static_cast<void>(0)
#define DOCTEST_FAIL_CHECK(...) static_cast<void>(0)
// This and the next two write out their own try blocks rather than share a lower macro, so each
// has to be replaced by name.
#define DOCTEST_WARN_THROWS(...) static_cast<void>(0)
#define DOCTEST_WARN_THROWS_WITH(...) static_cast<void>(0)
#define DOCTEST_WARN_NOTHROW(...) static_cast<void>(0)
#define DOCTEST_CHECK_MESSAGE(...) static_cast<void>(0)
#define DOCTEST_REQUIRE_MESSAGE(...) static_cast<void>(0)
#define DOCTEST_WARN_MESSAGE(...) static_cast<void>(0)
#endif

// main() for the file that asks for it; harness::doctest_main gives one too.
#if defined(DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN)
int main(int argc, char** argv) { return ::harness::front::run_tests(argc, argv, ::harness::front::Dialect::doctest); }
#endif
