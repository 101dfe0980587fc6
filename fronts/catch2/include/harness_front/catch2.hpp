#pragma once
// Catch2 on the harness: its test cases, sections, assertions, matchers, Approx, StringMaker and
// Session, each a thin mapping onto the harness's own machinery. Every Catch2 header name that the
// front puts on the include path (<catch2/catch_all.hpp>, <catch.hpp>, ...) includes this one.
//
//     #include <catch2/catch_test_macros.hpp>
//     TEST_CASE("adds up", "[math]") {
//       int sum = 1 + 1;
//       SECTION("twice") { REQUIRE(sum * 2 == 4); }
//     }
//
// A TEST_CASE is a harness test named by its name text; its tags are its labels, and its
// sections (SECTION, GIVEN, WHEN, THEN, ...) HARNESS_SECTIONs: the body runs once per leaf
// section. REQUIRE ends the test (the run of its section), CHECK records and goes on; both report
// "REQUIRE failed: {expression}" with the operands, as HARNESS_CHECK does. Hidden tests ([.],
// [!hide], a name starting with "./") are ignored unless a test pattern names them. The command line
// takes Catch2's test patterns and options beside the harness's own (docs/coming-from-catch2-and-doctest.md).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness_front/checks.hpp"
#include "harness_front/engine.hpp"

namespace Catch {

// Catch2's Approx: equal to a double within `margin`, or within `epsilon` times (`scale` + |the
// value|); epsilon 100 float epsilons, margin and scale 0 unless set.
class Approx : public ::harness::front::ApproxOf<Approx> {
 public:
  template <class T>
    requires std::is_constructible_v<double, const T&>
  explicit Approx(const T& value)
      : ApproxOf(Rule::catch2, static_cast<double>(value),
                 static_cast<double>(std::numeric_limits<float>::epsilon()) * 100, 0) {}
  // Approx(0) with the given epsilon, margin or scale set afterwards.
  static Approx custom() { return Approx(0); }
  Approx operator-() const { return (*this)(-value()); }
  // Throws std::domain_error for a negative or non-finite margin.
  template <class T>
  Approx& margin(const T& margin) {
    set_margin(static_cast<double>(margin));
    return *this;
  }
};

namespace literals {
inline Approx operator""_a(long double value) { return Approx(value); }
inline Approx operator""_a(unsigned long long value) { return Approx(value); }
}  // namespace literals

// Specialise with `static std::string convert(const T&)` to choose how failure reports show a T.
template <class T, class = void>
struct StringMaker {
  using harness_front_unspecialised = void;
};

// What Catch2 would print for `value`, as the harness shows it.
template <class T>
std::string toString(const T& value) {
  return ::harness::value_text(value);
}

namespace Clara {
class Parser;
}

// The Session of a main of the project's own (CATCH_CONFIG_RUNNER):
//     int main(int argc, char* argv[]) { return Catch::Session().run(argc, argv); }
// run() runs the executable's tests as harness::catch2_main does and returns the exit status; the
// test patterns of configData() follow the command line's. The project's own options, composed onto
// cli() with Catch::clara (harness_front/catch2_clara.hpp), are read out of the command line by
// applyCommandLine; the harness reads the rest.
class Session {
 public:
  struct ConfigData {
    std::vector<std::string> testsOrTags;
    unsigned int rngSeed = 0;
    int abortAfter = -1;
  };

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (drop_parser_ != nullptr) drop_parser_(parser_);
  }

  // Keeps the command line for run(), less the project's own options, which it sets. Returns 0,
  // or 255 after writing to stderr what an option of the project's refused.
  int applyCommandLine(int argc, char* const argv[]);
  int applyCommandLine(int argc, const char* const argv[]) { return applyCommandLine(argc, const_cast<char* const*>(argv)); }
  ConfigData& configData() { return config_; }
  // The parser of the project's own options: empty until cli(parser) sets it (the harness reads
  // its own options itself).
  template <class P = Clara::Parser>
  const P& cli() const;
  template <class P>
  void cli(const P& parser);
  int run();
  int run(int argc, char* const argv[]) {
    const int status = applyCommandLine(argc, argv);
    return status != 0 ? status : run();
  }
  int run(int argc, const char* const argv[]) { return run(argc, const_cast<char* const*>(argv)); }

 private:
  int argc_ = 0;
  char** argv_ = nullptr;
  std::vector<std::string> arguments_;
  ConfigData config_;
  // The project's parser, a Clara::Parser made by cli(); how to drop it and to read its options.
  mutable void* parser_ = nullptr;
  mutable void (*drop_parser_)(void*) = nullptr;
  mutable std::string (*take_options_)(const void*, std::vector<std::string>&) = nullptr;
};

inline int Session::applyCommandLine(int argc, char* const argv[]) {
  argc_ = argc;
  argv_ = const_cast<char**>(argv);
  arguments_ = ::harness::front::command_line(argc, argv);
  if (take_options_ == nullptr) return 0;
  const std::string error = take_options_(parser_, arguments_);
  if (error.empty()) return 0;
  ::harness::front::refuse_project_option(error);
  return 255;
}

inline int Session::run() {
  std::vector<std::string> extra;
  if (config_.rngSeed != 0) extra.push_back("--rng-seed=" + std::to_string(config_.rngSeed));
  if (config_.abortAfter == 1) extra.push_back("--abort");
  extra.insert(extra.end(), config_.testsOrTags.begin(), config_.testsOrTags.end());
  return ::harness::front::run_tests(arguments_, argc_, argv_, ::harness::front::Dialect::catch2, extra);
}

enum class CaseSensitive { Yes, No };

// A list of types for TEMPLATE_LIST_TEST_CASE (std::tuple serves too).
template <class... Ts>
struct TypeList {};

namespace Matchers {

// The base of a matcher of the test's own: `bool match(const T&) const` and
// `std::string describe() const`, combined with &&, || and ! like the others.
class MatcherUntypedBase {
 public:
  using harness_front_user_matcher = void;
  virtual ~MatcherUntypedBase() = default;
  virtual std::string describe() const = 0;
};

template <class T>
class MatcherBase : public MatcherUntypedBase {
 public:
  virtual bool match(const T& value) const = 0;
};

// Catch2 3's base for a matcher whose match() is a template (or takes the one type it matches);
// its describe() overrides the untyped base's.
class MatcherGenericBase : public MatcherUntypedBase {};

using ::harness::front::operator&&;
using ::harness::front::operator||;
using ::harness::front::operator!;

}  // namespace Matchers

template <class T>
using MatcherBase = Matchers::MatcherBase<T>;

}  // namespace Catch

// A Catch::StringMaker<T> specialisation is how the harness shows a T.
template <class T>
  requires(!requires { typename Catch::StringMaker<T>::harness_front_unspecialised; })
struct harness::printer<T> {
  static void print(std::ostream& out, const T& value) { out << Catch::StringMaker<T>::convert(value); }
};

#include "harness_front/catch2_generators.hpp"
#include "harness_front/catch2_matchers.hpp"
#include "harness_front/catch2_templates.hpp"

namespace Catch::Benchmark {

// What BENCHMARK_ADVANCED's body is given: measure(f) calls f once, f() or f(0) (the index of the
// run), as the one run of the benchmark.
class Chronometer {
 public:
  template <class F>
  void measure(F&& body) {
    if constexpr (std::is_invocable_v<F&, int>) {
      static_cast<void>(body(0));
    } else {
      static_cast<void>(body());
    }
  }
  // How many runs measure() makes: one.
  int runs() const { return 1; }
};

}  // namespace Catch::Benchmark

namespace harness::front {

// BENCHMARK(name) { body }; the body, a lambda's, runs once when assigned.
struct BenchmarkRun {
  template <class F>
  void operator=(F&& body) const {
    static_cast<void>(body());
  }
};

// BENCHMARK_ADVANCED(name)(Catch::Benchmark::Chronometer meter) { body }: the body runs once with
// a Chronometer whose measure() runs once.
struct AdvancedBenchmarkRun {
  template <class F>
  void operator=(F&& body) const {
    Catch::Benchmark::Chronometer meter;
    body(meter);
  }
};

// The class of METHOD_AS_TEST_CASE's method as written, "ns::Class::method": "ns::Class".
constexpr std::string_view method_class_name(std::string_view method) {
  while (!method.empty() && (method.front() == '&' || method.front() == ' ')) method.remove_prefix(1);
  const std::size_t last = method.rfind("::");
  return last == std::string_view::npos ? std::string_view() : method.substr(0, last);
}

template <class M>
struct MethodClass;
template <class C>
struct MethodClass<void (C::*)()> {
  using type = C;
};
template <class C>
struct MethodClass<void (C::*)() const> {
  using type = C;
};

// METHOD_AS_TEST_CASE's test: the method called on a class made afresh for each run.
template <auto method>
void run_method() {
  typename MethodClass<decltype(method)>::type object;
  (object.*method)();
}

// CATCH_REGISTER_ENUM's name of `value`: the last part of its enumerator's name as written in
// `names` ("Colour::red, Colour::blue" gives "red"), its number when it is none of `values`.
template <class E, std::size_t N>
std::string registered_enum_name(std::string_view names, const E (&values)[N], E value) {
  long long numbers[N];
  for (std::size_t i = 0; i < N; ++i) numbers[i] = static_cast<long long>(values[i]);
  return enum_value_name(names, numbers, static_cast<long long>(value));
}

}  // namespace harness::front

// The declarations, their CATCH_-prefixed names always, the plain ones unless
// CATCH_CONFIG_PREFIX_ALL asks for the prefixed alone.
#define CATCH_TEST_CASE(...) HARNESS_FRONT_CATCH_TEST(HARNESS_FRONT_UNIQUE(harness_front_test_), __VA_ARGS__)
#define CATCH_TEST_CASE_METHOD(fixture, ...)                                                           \
  HARNESS_FRONT_CATCH_METHOD(HARNESS_FRONT_UNIQUE(harness_front_test_), fixture, __VA_ARGS__)
#define CATCH_TEMPLATE_TEST_CASE(name, tags, ...)                                                      \
  HARNESS_FRONT_CATCH_TEMPLATE(HARNESS_FRONT_UNIQUE(harness_front_template_), , {}, name, tags, __VA_ARGS__)
#define CATCH_TEMPLATE_TEST_CASE_METHOD(fixture, name, tags, ...)                                      \
  HARNESS_FRONT_CATCH_TEMPLATE(HARNESS_FRONT_UNIQUE(harness_front_template_), : fixture<TestType>, #fixture, name, \
                               tags, __VA_ARGS__)
#define CATCH_TEMPLATE_LIST_TEST_CASE(name, tags, list)                                                \
  HARNESS_FRONT_CATCH_TEMPLATE_LIST(HARNESS_FRONT_UNIQUE(harness_front_template_), , {}, name, tags, list)
#define CATCH_TEMPLATE_LIST_TEST_CASE_METHOD(fixture, name, tags, list)                                \
  HARNESS_FRONT_CATCH_TEMPLATE_LIST(HARNESS_FRONT_UNIQUE(harness_front_template_), : fixture<TestType>, #fixture, \
                                    name, tags, list)
#define CATCH_TEMPLATE_PRODUCT_TEST_CASE(name, tags, templates, types)                                 \
  HARNESS_FRONT_CATCH_TEMPLATE_PRODUCT(HARNESS_FRONT_UNIQUE(harness_front_template_), , {}, name, tags, templates, types)
#define CATCH_TEMPLATE_PRODUCT_TEST_CASE_METHOD(fixture, name, tags, templates, types)                 \
  HARNESS_FRONT_CATCH_TEMPLATE_PRODUCT(HARNESS_FRONT_UNIQUE(harness_front_template_), : fixture<TestType>, #fixture, \
                                       name, tags, templates, types)
#define CATCH_TEMPLATE_PRODUCT_TEST_CASE_SIG(name, tags, sig, templates, types)                        \
  HARNESS_FRONT_CATCH_TEMPLATE_PRODUCT_SIG(HARNESS_FRONT_UNIQUE(harness_front_template_), , {}, name, tags, sig, \
                                           templates, types)
#define CATCH_TEMPLATE_PRODUCT_TEST_CASE_METHOD_SIG(fixture, name, tags, sig, templates, types)         \
  HARNESS_FRONT_CATCH_TEMPLATE_PRODUCT_SIG(HARNESS_FRONT_UNIQUE(harness_front_template_), : fixture<TestType>, \
                                           #fixture, name, tags, sig, templates, types)
#define CATCH_TEMPLATE_TEST_CASE_SIG(name, tags, sig, ...)                                             \
  HARNESS_FRONT_CATCH_TEMPLATE_SIG(HARNESS_FRONT_UNIQUE(harness_front_template_), , {}, name, tags, sig, __VA_ARGS__)
#define CATCH_TEMPLATE_TEST_CASE_METHOD_SIG(fixture, name, tags, sig, ...)                             \
  HARNESS_FRONT_CATCH_TEMPLATE_SIG(HARNESS_FRONT_UNIQUE(harness_front_template_),                     \
                                   : fixture<HARNESS_FRONT_SIG_ARGUMENTS(sig)>, #fixture, name, tags, sig, __VA_ARGS__)
// ANON_TEST_CASE(): a test named "Anonymous test case {line}", as TEST_CASE() is.
#define CATCH_ANON_TEST_CASE() CATCH_TEST_CASE()
// REGISTER_TEST_CASE(function, name, tags), a statement run before Session::run(): `function`
// (void()) is a test from then on.
#define CATCH_REGISTER_TEST_CASE(function, ...)                                                        \
  static_cast<void>(new ::harness::front::Declared(+(function), ::harness::front::NameAndTags{__VA_ARGS__}, {}, \
                                                   __FILE__, __LINE__))
// METHOD_AS_TEST_CASE(Class::method, name, tags), the method named as Catch2 names it (without
// `&`): each run calls the method on a new Class, the JUnit document's class.
#define CATCH_METHOD_AS_TEST_CASE(method, ...)                                                         \
  HARNESS_FRONT_METHOD_AS_TEST(HARNESS_FRONT_UNIQUE(harness_front_test_), method, __VA_ARGS__)
#define HARNESS_FRONT_METHOD_AS_TEST(function, method, ...)                                            \
  static void function() { ::harness::front::run_method<&method>(); }                                   \
  HARNESS_FRONT_CATCH_ENTRY(function, ::harness::front::method_class_name(#method), __VA_ARGS__)
// CATCH_REGISTER_ENUM(Colour, Colour::red, Colour::blue), at global scope: a Colour shows in
// failure reports by its enumerator's name.
#define CATCH_REGISTER_ENUM(enum_type, ...)                                                            \
  template <>                                                                                          \
  struct Catch::StringMaker<enum_type> {                                                               \
    static std::string convert(enum_type value) {                                                      \
      static constexpr enum_type values[] = {__VA_ARGS__};                                             \
      return ::harness::front::registered_enum_name(#__VA_ARGS__, values, value);                      \
    }                                                                                                  \
  };
#define CATCH_SCENARIO(name, ...) CATCH_TEST_CASE("Scenario: " name __VA_OPT__(, ) __VA_ARGS__)
// Sections, each closing the generators opened inside it when it ends.
#define CATCH_SECTION(...) HARNESS_FRONT_SECTION(::harness::front::section_name(__VA_ARGS__))
#define CATCH_DYNAMIC_SECTION(...) HARNESS_FRONT_SECTION((::harness::front::MessageStream() << __VA_ARGS__).text())
#define CATCH_GIVEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("Given: ", description))
#define CATCH_AND_GIVEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("And given: ", description))
#define CATCH_WHEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("When: ", description))
#define CATCH_AND_WHEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("And when: ", description))
#define CATCH_THEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("Then: ", description))
#define CATCH_AND_THEN(description) HARNESS_FRONT_SECTION(::harness::front::step_name("And: ", description))
// A benchmark runs once, as a section of the test (the harness measures tests, not benchmarks).
#define CATCH_BENCHMARK(...)                                                                           \
  HARNESS_FRONT_SECTION(::harness::front::step_name("Benchmark: ", __VA_ARGS__))                             \
  ::harness::front::BenchmarkRun{} = [&]()

#define CATCH_BENCHMARK_ADVANCED(...)                                                                  \
  HARNESS_FRONT_SECTION(::harness::front::step_name("Benchmark: ", __VA_ARGS__))                      \
  ::harness::front::AdvancedBenchmarkRun{} = [&]

// Its arguments name Catch2's generators unqualified (range, values, table, map, ...), as in Catch2.
#define CATCH_GENERATE(...)                                                                            \
  ::harness::front::generate(::harness::SourceLocation::current(), [&] {                              \
    using namespace ::Catch::Generators;                                                               \
    return ::harness::front::generated_values(__VA_ARGS__);                                            \
  }())
#define CATCH_GENERATE_COPY(...) CATCH_GENERATE(__VA_ARGS__)
#define CATCH_GENERATE_REF(...) CATCH_GENERATE(__VA_ARGS__)

#define CATCH_REQUIRE(...) HARNESS_FRONT_CHECK(true, "REQUIRE", __VA_ARGS__)
#define CATCH_CHECK(...) HARNESS_FRONT_CHECK(false, "CHECK", __VA_ARGS__)
#define CATCH_REQUIRE_FALSE(...) HARNESS_FRONT_CHECK_FALSE(true, "REQUIRE_FALSE", __VA_ARGS__)
#define CATCH_CHECK_FALSE(...) HARNESS_FRONT_CHECK_FALSE(false, "CHECK_FALSE", __VA_ARGS__)
// CHECK_NOFAIL's failure is reported as a warning and fails nothing.
#define CATCH_CHECK_NOFAIL(...)                                                                        \
  do {                                                                                                 \
    if (!static_cast<bool>(__VA_ARGS__))                                                               \
      ::harness::front::warn("CHECK_NOFAIL failed: " #__VA_ARGS__, ::harness::SourceLocation::current()); \
  } while (false)
// CHECKED_IF and CHECKED_ELSE: a false condition is a warning in the test's output, never a
// failure; the block after runs when the condition holds (CHECKED_IF) or does not (CHECKED_ELSE).
#define CATCH_CHECKED_IF(...)                                                                          \
  if (static_cast<bool>(__VA_ARGS__) ||                                                               \
      (::harness::front::warn("CHECKED_IF is false: " #__VA_ARGS__, ::harness::SourceLocation::current()), false))
#define CATCH_CHECKED_ELSE(...)                                                                        \
  if (!(static_cast<bool>(__VA_ARGS__) ||                                                             \
        (::harness::front::warn("CHECKED_ELSE is false: " #__VA_ARGS__, ::harness::SourceLocation::current()), false)))
#define CATCH_STATIC_REQUIRE(...)                                                                      \
  do {                                                                                                 \
    static_assert(__VA_ARGS__, #__VA_ARGS__);                                                          \
  } while (false)
#define CATCH_STATIC_CHECK(...) CATCH_STATIC_REQUIRE(__VA_ARGS__)
#define CATCH_STATIC_REQUIRE_FALSE(...) CATCH_STATIC_REQUIRE(!(__VA_ARGS__))
#define CATCH_STATIC_CHECK_FALSE(...) CATCH_STATIC_REQUIRE(!(__VA_ARGS__))

#define CATCH_REQUIRE_THAT(value, ...) HARNESS_FRONT_THAT(true, "REQUIRE_THAT", value, __VA_ARGS__)
#define CATCH_CHECK_THAT(value, ...) HARNESS_FRONT_THAT(false, "CHECK_THAT", value, __VA_ARGS__)

#define CATCH_REQUIRE_THROWS(...)                                                                      \
  HARNESS_FRONT_THROWS_ANY(true, "REQUIRE_THROWS", #__VA_ARGS__, __VA_ARGS__, )
#define CATCH_CHECK_THROWS(...)                                                                        \
  HARNESS_FRONT_THROWS_ANY(false, "CHECK_THROWS", #__VA_ARGS__, __VA_ARGS__, )
#define CATCH_REQUIRE_THROWS_AS(expression, ...)                                                       \
  HARNESS_FRONT_THROWS(true, "REQUIRE_THROWS_AS", #expression ", " #__VA_ARGS__,                       \
                       "an exception of type " #__VA_ARGS__, expression, const __VA_ARGS__&, )
#define CATCH_CHECK_THROWS_AS(expression, ...)                                                         \
  HARNESS_FRONT_THROWS(false, "CHECK_THROWS_AS", #expression ", " #__VA_ARGS__,                        \
                       "an exception of type " #__VA_ARGS__, expression, const __VA_ARGS__&, )
#define CATCH_REQUIRE_THROWS_WITH(expression, ...)                                                     \
  HARNESS_FRONT_THROWS_ANY(true, "REQUIRE_THROWS_WITH", #expression ", " #__VA_ARGS__, expression,                                                                \
                       ::harness::front::check_message(true, "REQUIRE_THROWS_WITH failed: " #expression ", " #__VA_ARGS__, \
                                                       ::harness::front::as_harness_matcher(__VA_ARGS__),            \
                                                       ::harness::SourceLocation::current()))
#define CATCH_CHECK_THROWS_WITH(expression, ...)                                                       \
  HARNESS_FRONT_THROWS_ANY(false, "CHECK_THROWS_WITH", #expression ", " #__VA_ARGS__, expression,                                                                \
                       ::harness::front::check_message(false, "CHECK_THROWS_WITH failed: " #expression ", " #__VA_ARGS__, \
                                                       ::harness::front::as_harness_matcher(__VA_ARGS__),            \
                                                       ::harness::SourceLocation::current()))
#define CATCH_REQUIRE_THROWS_MATCHES(expression, type, ...)                                            \
  HARNESS_FRONT_THROWS(true, "REQUIRE_THROWS_MATCHES", #expression ", " #type ", " #__VA_ARGS__,       \
                       "an exception of type " #type, expression, const type& harness_front_caught,    \
                       ::harness::front::check_that(true, "REQUIRE_THROWS_MATCHES failed: " #expression ", " #type ", " #__VA_ARGS__, \
                                                    harness_front_caught, ::harness::front::as_harness_matcher(__VA_ARGS__),       \
                                                    ::harness::SourceLocation::current()))
#define CATCH_CHECK_THROWS_MATCHES(expression, type, ...)                                              \
  HARNESS_FRONT_THROWS(false, "CHECK_THROWS_MATCHES", #expression ", " #type ", " #__VA_ARGS__,        \
                       "an exception of type " #type, expression, const type& harness_front_caught,    \
                       ::harness::front::check_that(false, "CHECK_THROWS_MATCHES failed: " #expression ", " #type ", " #__VA_ARGS__, \
                                                    harness_front_caught, ::harness::front::as_harness_matcher(__VA_ARGS__),        \
                                                    ::harness::SourceLocation::current()))
#define CATCH_REQUIRE_NOTHROW(...) HARNESS_FRONT_NOTHROW(true, "REQUIRE_NOTHROW", __VA_ARGS__)
#define CATCH_CHECK_NOTHROW(...) HARNESS_FRONT_NOTHROW(false, "CHECK_NOTHROW", __VA_ARGS__)

// CATCH_TRANSLATE_EXCEPTION(MyError const& e) { return e.text; }: the text that _THROWS_WITH and
// Message read of such an exception.
#define CATCH_TRANSLATE_EXCEPTION(...)                                                                 \
  HARNESS_FRONT_TRANSLATOR(HARNESS_FRONT_UNIQUE(harness_front_translator_), std::string, __VA_ARGS__)

#define CATCH_INFO(...) HARNESS_FRONT_INFO(HARNESS_FRONT_UNIQUE(harness_front_info_), __VA_ARGS__)
#define CATCH_UNSCOPED_INFO(...) HARNESS_FRONT_UNSCOPED_INFO(__VA_ARGS__)
#define CATCH_CAPTURE(...) HARNESS_FRONT_CAPTURE(HARNESS_FRONT_UNIQUE(harness_front_capture_), __VA_ARGS__)
#define CATCH_WARN(...)                                                                                \
  ::harness::front::warn((::harness::front::MessageStream() << __VA_ARGS__).text(),                     \
                         ::harness::SourceLocation::current())
#define CATCH_FAIL(...)                                                                                \
  ::harness::front::plain_failed(true, "FAIL", (::harness::front::MessageStream() << "" __VA_ARGS__).text(), \
                                 ::harness::SourceLocation::current())
#define CATCH_FAIL_CHECK(...)                                                                          \
  ::harness::front::plain_failed(false, "FAIL_CHECK",                                                  \
                                 (::harness::front::MessageStream() << "" __VA_ARGS__).text(),          \
                                 ::harness::SourceLocation::current())
#define CATCH_SUCCEED(...) static_cast<void>(0)
#define CATCH_SKIP(...) ::harness::skip((::harness::front::MessageStream() << "" __VA_ARGS__).text())

#if !defined(CATCH_CONFIG_PREFIX_ALL)
#define TEST_CASE(...) CATCH_TEST_CASE(__VA_ARGS__)
#define TEST_CASE_METHOD(...) CATCH_TEST_CASE_METHOD(__VA_ARGS__)
#define SCENARIO(...) CATCH_SCENARIO(__VA_ARGS__)
#define ANON_TEST_CASE() CATCH_ANON_TEST_CASE()
#define REGISTER_TEST_CASE(...) CATCH_REGISTER_TEST_CASE(__VA_ARGS__)
#define METHOD_AS_TEST_CASE(...) CATCH_METHOD_AS_TEST_CASE(__VA_ARGS__)
#define TEMPLATE_TEST_CASE(...) CATCH_TEMPLATE_TEST_CASE(__VA_ARGS__)
#define TEMPLATE_TEST_CASE_METHOD(...) CATCH_TEMPLATE_TEST_CASE_METHOD(__VA_ARGS__)
#define TEMPLATE_LIST_TEST_CASE(...) CATCH_TEMPLATE_LIST_TEST_CASE(__VA_ARGS__)
#define TEMPLATE_LIST_TEST_CASE_METHOD(...) CATCH_TEMPLATE_LIST_TEST_CASE_METHOD(__VA_ARGS__)
#define TEMPLATE_PRODUCT_TEST_CASE(...) CATCH_TEMPLATE_PRODUCT_TEST_CASE(__VA_ARGS__)
#define TEMPLATE_PRODUCT_TEST_CASE_SIG(...) CATCH_TEMPLATE_PRODUCT_TEST_CASE_SIG(__VA_ARGS__)
#define TEMPLATE_PRODUCT_TEST_CASE_METHOD_SIG(...) CATCH_TEMPLATE_PRODUCT_TEST_CASE_METHOD_SIG(__VA_ARGS__)
#define TEMPLATE_TEST_CASE_SIG(...) CATCH_TEMPLATE_TEST_CASE_SIG(__VA_ARGS__)
#define TEMPLATE_TEST_CASE_METHOD_SIG(...) CATCH_TEMPLATE_TEST_CASE_METHOD_SIG(__VA_ARGS__)
#define TEMPLATE_PRODUCT_TEST_CASE_METHOD(...) CATCH_TEMPLATE_PRODUCT_TEST_CASE_METHOD(__VA_ARGS__)
#define SECTION(...) CATCH_SECTION(__VA_ARGS__)
#define DYNAMIC_SECTION(...) CATCH_DYNAMIC_SECTION(__VA_ARGS__)
#define GIVEN(...) CATCH_GIVEN(__VA_ARGS__)
#define AND_GIVEN(...) CATCH_AND_GIVEN(__VA_ARGS__)
#define WHEN(...) CATCH_WHEN(__VA_ARGS__)
#define AND_WHEN(...) CATCH_AND_WHEN(__VA_ARGS__)
#define THEN(...) CATCH_THEN(__VA_ARGS__)
#define AND_THEN(...) CATCH_AND_THEN(__VA_ARGS__)
#define BENCHMARK(...) CATCH_BENCHMARK(__VA_ARGS__)
#define BENCHMARK_ADVANCED(...) CATCH_BENCHMARK_ADVANCED(__VA_ARGS__)
#define GENERATE(...) CATCH_GENERATE(__VA_ARGS__)
#define GENERATE_COPY(...) CATCH_GENERATE_COPY(__VA_ARGS__)
#define GENERATE_REF(...) CATCH_GENERATE_REF(__VA_ARGS__)
#define REQUIRE(...) CATCH_REQUIRE(__VA_ARGS__)
#define CHECK(...) CATCH_CHECK(__VA_ARGS__)
#define REQUIRE_FALSE(...) CATCH_REQUIRE_FALSE(__VA_ARGS__)
#define CHECK_FALSE(...) CATCH_CHECK_FALSE(__VA_ARGS__)
#define CHECK_NOFAIL(...) CATCH_CHECK_NOFAIL(__VA_ARGS__)
#define CHECKED_IF(...) CATCH_CHECKED_IF(__VA_ARGS__)
#define CHECKED_ELSE(...) CATCH_CHECKED_ELSE(__VA_ARGS__)
#define STATIC_REQUIRE(...) CATCH_STATIC_REQUIRE(__VA_ARGS__)
#define STATIC_CHECK(...) CATCH_STATIC_CHECK(__VA_ARGS__)
#define STATIC_REQUIRE_FALSE(...) CATCH_STATIC_REQUIRE_FALSE(__VA_ARGS__)
#define STATIC_CHECK_FALSE(...) CATCH_STATIC_CHECK_FALSE(__VA_ARGS__)
#define REQUIRE_THAT(...) CATCH_REQUIRE_THAT(__VA_ARGS__)
#define CHECK_THAT(...) CATCH_CHECK_THAT(__VA_ARGS__)
#define REQUIRE_THROWS(...) CATCH_REQUIRE_THROWS(__VA_ARGS__)
#define CHECK_THROWS(...) CATCH_CHECK_THROWS(__VA_ARGS__)
#define REQUIRE_THROWS_AS(...) CATCH_REQUIRE_THROWS_AS(__VA_ARGS__)
#define CHECK_THROWS_AS(...) CATCH_CHECK_THROWS_AS(__VA_ARGS__)
#define REQUIRE_THROWS_WITH(...) CATCH_REQUIRE_THROWS_WITH(__VA_ARGS__)
#define CHECK_THROWS_WITH(...) CATCH_CHECK_THROWS_WITH(__VA_ARGS__)
#define REQUIRE_THROWS_MATCHES(...) CATCH_REQUIRE_THROWS_MATCHES(__VA_ARGS__)
#define CHECK_THROWS_MATCHES(...) CATCH_CHECK_THROWS_MATCHES(__VA_ARGS__)
#define REQUIRE_NOTHROW(...) CATCH_REQUIRE_NOTHROW(__VA_ARGS__)
#define CHECK_NOTHROW(...) CATCH_CHECK_NOTHROW(__VA_ARGS__)
#define INFO(...) CATCH_INFO(__VA_ARGS__)
#define UNSCOPED_INFO(...) CATCH_UNSCOPED_INFO(__VA_ARGS__)
#define CAPTURE(...) CATCH_CAPTURE(__VA_ARGS__)
#define WARN(...) CATCH_WARN(__VA_ARGS__)
#define FAIL(...) CATCH_FAIL(__VA_ARGS__)
#define FAIL_CHECK(...) CATCH_FAIL_CHECK(__VA_ARGS__)
#define SUCCEED(...) CATCH_SUCCEED(__VA_ARGS__)
#define SKIP(...) CATCH_SKIP(__VA_ARGS__)
#endif

// A main of the project's own may add options of its own to the Session's (Catch::clara).
#if defined(CATCH_CONFIG_RUNNER)
#include "harness_front/catch2_clara.hpp"
#endif

// main() for a file that asks for it; harness::catch2_main gives one too.
#if defined(CATCH_CONFIG_MAIN)
int main(int argc, char* argv[]) {
  return ::harness::front::run_tests(argc, argv, ::harness::front::Dialect::catch2);
}
#endif
