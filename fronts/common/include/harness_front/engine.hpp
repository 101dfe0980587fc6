#pragma once
// The engine that the Catch2 and doctest fronts share: how their declarations become harness
// tests, and what their messages, captures and Approx are on the harness. Tests include it through
// the fronts' headers (<catch2/catch_all.hpp>, <catch.hpp>, <doctest.h>), never themselves.

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <harness/harness.hpp>

namespace harness::front {

// A Catch2 declaration's name and tags: TEST_CASE("adds up", "[math][.]"). No name gives an
// "Anonymous test case N".
struct NameAndTags {
  NameAndTags(std::string_view name = {}, std::string_view tags = {}) : name(name), tags(tags) {}
  std::string_view name;
  std::string_view tags;
};

// A doctest declaration's decorators, and those of a test suite, which its tests take unless they
// give their own: TEST_CASE("adds up" * doctest::skip() * doctest::timeout(2)).
struct Decorators {
  std::string_view name;
  bool has_name = false;
  std::string_view suite;
  bool has_suite = false;
  std::string_view description;
  bool skip = false;
  bool has_skip = false;
  bool may_fail = false;
  bool should_fail = false;
  int expected_failures = -1;
  double timeout = 0;  // seconds; 0 for none
  // The suite's name as its tests' label: a suite's own name, or a test's test_suite().
  std::string_view suite_label[1]{};
};

// A test name or a suite name given as text.
constexpr Decorators operator*(Decorators decorators, const char* name) {
  decorators.name = name;
  decorators.has_name = true;
  decorators.suite_label[0] = std::string_view(name).find(';') == std::string_view::npos ? name : "";
  return decorators;
}

// A Catch2 declaration read while compiling: TEST_CASE(name, tags) at `line`. Its labels are the
// tags as written but the special ones ([.], [!...]), at most TestOption::MAX_LABELS of them; a
// test without a name is named "Anonymous test case {line}" (test_name()). The one reading of tags, for the
// constant declarations and for those made at run time (template tests) alike.
struct CatchDeclaration {
  std::string_view name;
  std::string_view labels[TestOption::MAX_LABELS]{};
  std::size_t label_count = 0;
  bool hidden = false;       // [.], [.tag], [!hide], a name starting with "./"
  bool should_fail = false;  // [!shouldfail]
  bool may_fail = false;     // [!mayfail]
  // A test without a name: its name, which name() views. (A view of it kept in `name` would
  // point into the object catch_declaration returned, not into the copy a constant declaration is.)
  char anonymous[40]{};
  std::size_t anonymous_size = 0;

  constexpr std::string_view test_name() const {
    return anonymous_size != 0 ? std::string_view(anonymous, anonymous_size) : name;
  }
};

// Whether `tag` is `special` (written in lower case), as Catch2 compares tags: ignoring case.
constexpr bool is_tag(std::string_view tag, std::string_view special) {
  if (tag.size() != special.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    const char c = tag[i] >= 'A' && tag[i] <= 'Z' ? static_cast<char>(tag[i] - 'A' + 'a') : tag[i];
    if (c != special[i]) return false;
  }
  return true;
}

constexpr CatchDeclaration catch_declaration(unsigned line, std::string_view name = {}, std::string_view tags = {}) {
  CatchDeclaration d;
  d.name = name;
  if (name.empty()) {
    constexpr std::string_view prefix = "Anonymous test case ";
    std::size_t at = 0;
    for (char c : prefix) d.anonymous[at++] = c;
    char digits[12]{};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + line % 10);
      line /= 10;
    } while (line != 0);
    while (count != 0) d.anonymous[at++] = digits[--count];
    d.anonymous_size = at;
  }
  d.hidden = d.name.starts_with("./");
  std::size_t at = 0;
  while ((at = tags.find('[', at)) != std::string_view::npos) {
    const std::size_t end = tags.find(']', at);
    if (end == std::string_view::npos) break;
    std::string_view tag = tags.substr(at + 1, end - at - 1);
    at = end + 1;
    if (is_tag(tag, "!hide") || tag.starts_with(".")) {
      d.hidden = true;
      tag.remove_prefix(tag.starts_with(".") ? 1 : tag.size());
    }
    if (is_tag(tag, "!shouldfail")) d.should_fail = true;
    if (is_tag(tag, "!mayfail")) d.may_fail = true;
    if (tag.empty() || tag.starts_with("!") || tag.find(';') != std::string_view::npos) continue;
    if (d.label_count < TestOption::MAX_LABELS) d.labels[d.label_count++] = tag;
  }
  return d;
}

// The message an ignored test carries when Catch2 hides it: the front's selection reads it.
inline constexpr std::string_view HIDDEN = "hidden";
// The message of a test doctest::skip() skips.
inline constexpr std::string_view SKIPPED = "skipped";

// The entry of a Catch2 test `function` declared as `d` says; `class_name` is TEST_CASE_METHOD's
// fixture, the JUnit document's class for it.
constexpr TestEntry catch2_entry(const CatchDeclaration& d, std::string_view class_name, const char* file,
                                 std::size_t file_size, unsigned line, void (*function)()) {
  TestEntry entry;
  entry.name = d.test_name();
  entry.class_name = class_name;
  entry.source_file = std::string_view(file, file_size);
  entry.start_line = entry.end_line = line;
  entry.start_col = entry.end_col = 1;
  entry.function = function;
  entry.labels = std::span<const std::string_view>(d.labels, d.label_count);
  if (d.hidden) {
    // Hidden tests run only when a test pattern names them, as ignored tests run with --ignored.
    entry.ignore = true;
    entry.has_ignore_message = true;
    entry.ignore_message = HIDDEN;
  }
  if (d.should_fail) entry.should_panic = ShouldPanicMode::yes;
  entry.may_fail = d.may_fail;
  return entry;
}

// The entry of a doctest test `function` declared with `what` in `suite`. Its suite is its label
// and its JUnit class.
constexpr TestEntry doctest_entry(const Decorators& suite, const Decorators& what, const char* file,
                                  std::size_t file_size, unsigned line, void (*function)()) {
  TestEntry entry;
  entry.name = what.name;
  entry.source_file = std::string_view(file, file_size);
  entry.start_line = entry.end_line = line;
  entry.start_col = entry.end_col = 1;
  entry.function = function;
  const Decorators& named = what.has_suite ? what : suite;
  if (!named.suite_label[0].empty()) entry.labels = std::span<const std::string_view>(named.suite_label, 1);
  entry.class_name = what.has_suite ? what.suite : suite.name;
  if (what.has_skip ? what.skip : suite.skip) {
    entry.ignore = true;
    entry.has_ignore_message = true;
    entry.ignore_message = SKIPPED;
  }
  if (what.should_fail || suite.should_fail) entry.should_panic = ShouldPanicMode::yes;
  entry.may_fail = what.may_fail || suite.may_fail;
  const int expected = what.expected_failures > 0 ? what.expected_failures : suite.expected_failures;
  if (expected > 0) entry.expected_failures = static_cast<unsigned>(expected);
  const double timeout = what.timeout > 0 ? what.timeout : suite.timeout;
  if (timeout > 0) {
    // doctest's timeout fails a test that takes longer; the harness's ends it then, in a process
    // of its own.
    entry.isolated = true;
    entry.timeout_ms = static_cast<unsigned>(timeout * 1000 + 0.5);
    if (entry.timeout_ms == 0) entry.timeout_ms = 1;
  }
  return entry;
}

// The run's own dialect of the command line, besides the harness's own options.
enum class Dialect { catch2, doctest };

// One test of a template test (DeclaredTypes), whose name is made while statics are initialised:
// registers the harness test `function` named by `what`, with the labels, the hidden or skipped
// ignore and the options that its tags or decorators give, as the constant entries of the other
// declarations have them. Alive for the program's run.
class Declared {
 public:
  // A Catch2 declaration; `class_name` is TEST_CASE_METHOD's fixture, empty for TEST_CASE.
  Declared(void (*function)(), const NameAndTags& what, std::string_view class_name, const char* file,
           unsigned line) noexcept;
  // A doctest declaration inside `suite` (the decorators of the suite around it).
  Declared(void (*function)(), const Decorators& suite, const Decorators& what, const char* file,
           unsigned line) noexcept;
  Declared(const Declared&) = delete;
  Declared& operator=(const Declared&) = delete;

  const TestEntry& entry() const { return entry_; }

 private:
  // The entry's labels, kept here: the views of `labels`.
  void keep_labels(std::span<const std::string_view> labels);

  std::string name_;
  std::string tags_;
  std::vector<std::string> label_texts_;
  std::vector<std::string_view> labels_;
  TestEntry entry_;
  // Made after the entry is, which it views; the entry is filled in before main() reads it.
  TestRegistration registration_{entry_};
};

// The types of a template test as the declaration writes them ("int, (std::map<int, char>)"),
// split at their top-level commas, each without the parentheses around it; empty when `text` does not hold `count` of them (a list given
// through an alias), for type_name<T>() to name them instead.
std::vector<std::string> type_list_names(std::string_view text, std::size_t count);

// The names of a TEMPLATE_PRODUCT_TEST_CASE's types as its declaration writes them, template by
// template: "(std::vector, std::tuple)" and "(int, (int, float))" give "std::vector<int>,
// std::vector<int, float>, std::tuple<int>, std::tuple<int, float>".
std::string product_type_names(std::string_view templates, std::string_view arguments);

// How a template test names each of its tests: Catch2's "name - int", "name - List - 0" for a
// list of types, doctest's "name<int>".
enum class TemplateNaming { catch2, catch2_list, doctest };
std::string template_test_name(TemplateNaming naming, std::string_view name, std::string_view list_text,
                               std::string_view type, std::size_t index);

// The name CATCH_REGISTER_ENUM gives `value` of the enumerators `names` ("Colour::red,
// Colour::blue") whose values are `values`: the last part of its enumerator's name ("red"), its
// number when it has none.
std::string enum_value_name(std::string_view names, std::span<const long long> values, long long value);

// A type's name in a doctest template test's name: doctest::toString<T>(), defined by the doctest
// front (TYPE_TO_STRING gives it for a type).
template <class T>
std::string doctest_type_name();

// A template test: one test per type of Ts, each running Test<T>::harness_front_run. A static of
// the declaring file.
template <template <class> class Test, class... Ts>
class DeclaredTypes {
 public:
  // A Catch2 TEMPLATE_TEST_CASE (TEMPLATE_LIST_TEST_CASE with catch2_list).
  DeclaredTypes(TemplateNaming naming, const NameAndTags& what, std::string_view class_name,
                std::string_view types_text, const char* file, unsigned line) {
    const std::vector<std::string> names = names_of(types_text);
    std::size_t i = 0;
    ((tests_[i] = new Declared(&Test<Ts>::harness_front_run,
                               NameAndTags{template_test_name(naming, what.name, types_text, names[i], i), what.tags},
                               class_name, file, line),
      ++i),
     ...);
  }
  // A doctest TEST_CASE_TEMPLATE, or an invocation of a TEST_CASE_TEMPLATE_DEFINE: each named by
  // its type's doctest_type_name, as doctest names them.
  DeclaredTypes(const Decorators& suite, const Decorators& what, const char* file, unsigned line) {
    const std::vector<std::string> names = {doctest_type_name<Ts>()...};
    std::size_t i = 0;
    ((tests_[i] = new Declared(&Test<Ts>::harness_front_run, suite,
                               with_name(what, template_test_name(TemplateNaming::doctest, what.name, {}, names[i], i)),
                               file, line),
      ++i),
     ...);
  }
  ~DeclaredTypes() {
    for (Declared* test : tests_) delete test;
  }
  DeclaredTypes(const DeclaredTypes&) = delete;
  DeclaredTypes& operator=(const DeclaredTypes&) = delete;

 private:
  static std::vector<std::string> names_of(std::string_view types_text) {
    std::vector<std::string> names = type_list_names(types_text, sizeof...(Ts));
    if (names.empty()) names = {std::string(type_name<Ts>())...};
    return names;
  }
  static Decorators with_name(Decorators decorators, const std::string& name) {
    decorators.name = name;
    return decorators;
  }
  Declared* tests_[sizeof...(Ts)] = {};
};

// DeclaredTypes over the types of a list (std::tuple<int, char>, Catch::TypeList<...>).
template <template <class> class Test, class List>
struct DeclaredListOf;
template <template <class> class Test, template <class...> class List, class... Ts>
struct DeclaredListOf<Test, List<Ts...>> {
  using type = DeclaredTypes<Test, Ts...>;
};

// The tests that are declared through a front and their command lines: runs the executable's
// tests as harness_main does, its command line read in `dialect` beside the harness's own options,
// with `extra` (options in the same dialect, from a project's own main) after it. Returns the exit
// status (0 when every selected test passed, after help and listings).
int run_tests(int argc, char** argv, Dialect dialect, const std::vector<std::string>& extra = {});
// run_tests over `arguments` (the program path first), the command line of `argc` and `argv` as
// command_line read it and a project's own main then changed it.
int run_tests(std::vector<std::string> arguments, int argc, char** argv, Dialect dialect,
              const std::vector<std::string>& extra);
// The command line as the harness reads it, in UTF-8 on every system, the program path first.
std::vector<std::string> command_line(int argc, char* const* argv);
// Writes "error: {message}" to stderr: an option of the project's own refused its value.
void refuse_project_option(const std::string& message);

// Whether the last run_tests only showed the help or listed the tests (doctest's shouldExit).
bool only_shown();

// The text that INFO("a = " << a) streams, as an std::ostream writes it.
class MessageStream {
 public:
  MessageStream() = default;
  MessageStream(const MessageStream&) = delete;
  MessageStream& operator=(const MessageStream&) = delete;
  ~MessageStream();
  template <class T>
  MessageStream& operator<<(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      if (stream_ == nullptr) {
        text_.append(std::string_view(value));
        return *this;
      }
    }
    stream() << value;
    return *this;
  }
  // doctest's other forms of one message: INFO("a = ", a) and the first part's `*`.
  template <class T>
  MessageStream& operator,(const T& value) {
    return *this << value;
  }
  template <class T>
  MessageStream& operator*(const T& value) {
    return *this << value;
  }
  // What was streamed.
  std::string text();

 private:
  std::ostream& stream();
  std::string text_;
  std::ostream* stream_ = nullptr;
};

// CAPTURE(a, b)'s line: "a = 1, b = 2", the names split at their top-level commas.
std::string captured_text(std::string_view names, const std::string* values, std::size_t count);
template <class... T>
std::string capture(std::string_view names, const T&... values) {
  const std::string texts[] = {value_text(values)...};
  return captured_text(names, texts, sizeof...(T));
}

// The seed of random generators: the run's --rng-seed or --rand-seed, else a fixed one.
void set_random_seed(std::uint64_t seed);

// Opens the section of the value this run takes, which stays open until its scope ends; returns
// that value's index (0 when the run is for a section met before the generator).
std::size_t open_generator(std::size_t count, const std::vector<std::string>& names, SourceLocation at);

// The generators' scope: the generators opened since it began close when it ends. A section
// (SECTION, GIVEN, ...) and the test's body each have one.
class GeneratorScope {
 public:
  GeneratorScope() noexcept;
  ~GeneratorScope();
  GeneratorScope(const GeneratorScope&) = delete;
  GeneratorScope& operator=(const GeneratorScope&) = delete;

 private:
  std::size_t depth_;
};

// A section that closes the generators opened inside it before it closes itself. A section that
// the run's section filter (Catch2's -c, doctest's -sc and -sce) passes over is never entered.
class FrontSection {
 public:
  explicit FrontSection(std::string_view name, SourceLocation at = SourceLocation::current());
  ~FrontSection();
  FrontSection(const FrontSection&) = delete;
  FrontSection& operator=(const FrontSection&) = delete;
  explicit operator bool() const noexcept { return section_ && static_cast<bool>(*section_); }

 private:
  std::optional<detail::Section> section_;  // none when the filter passes it over
  // Made after the section, as the section's own generators open inside it. (Made before it, a
  // test of one GIVEN with a long description crashed at its end under MinGW and Wine.)
  std::optional<GeneratorScope> scope_;
};

// A section's name: Catch2's SECTION(name, description) drops the description.
inline std::string_view section_name(std::string_view name, std::string_view = {}) { return name; }
// GIVEN("a list")'s section name, "Given: a list".
inline std::string step_name(std::string_view step, std::string_view description) {
  return std::string(step).append(description);
}

// UNSCOPED_INFO's message: shown by the next check's report, then dropped.
void add_unscoped(std::string message);

// Gives the unscoped messages to the check it is made for, as context lines, and drops them when
// the check is over.
class UnscopedScope {
 public:
  UnscopedScope();
  ~UnscopedScope();
  UnscopedScope(const UnscopedScope&) = delete;
  UnscopedScope& operator=(const UnscopedScope&) = delete;

 private:
  struct Lines;
  Lines* lines_ = nullptr;
};

// Catch2's and doctest's Approx: a double that compares equal to one close enough. Catch2 takes a
// value within `margin`, or within `epsilon` times (`scale` + |the Approx's value|); doctest one
// within `epsilon` times (`scale` + the larger magnitude of the two). Each front's Approx gives
// its defaults.
class ApproxValue {
 public:
  enum class Rule { catch2, doctest };

  ApproxValue(Rule rule, double value, double epsilon, double scale)
      : rule_(rule), value_(value), epsilon_(epsilon), scale_(scale) {}

  // Whether `other` is close enough.
  bool equals(double other) const;
  double value() const { return value_; }
  // "Approx( 1.5 )".
  std::string text() const;

 protected:
  // The setters throw std::domain_error for a negative or non-finite epsilon or margin, or an
  // epsilon over 1, as Catch2 does.
  void set_epsilon(double epsilon);
  void set_margin(double margin);
  void set_scale(double scale) { scale_ = scale; }
  void set_value(double value) { value_ = value; }

 private:
  Rule rule_;
  double value_;
  double epsilon_;
  double margin_ = 0;
  double scale_;
};

// What the fronts' Approx types `A` share: A(value) of the same tolerance, and the
// setters, each returning the Approx it set. Each throws std::domain_error for a value out of its
// range.
template <class A>
class ApproxOf : public ApproxValue {
 public:
  using ApproxValue::ApproxValue;
  template <class T>
    requires std::is_constructible_v<double, const T&>
  A operator()(const T& value) const {
    A copy = static_cast<const A&>(*this);
    copy.set_value(static_cast<double>(value));
    return copy;
  }
  template <class T>
  A& epsilon(const T& epsilon) {
    set_epsilon(static_cast<double>(epsilon));
    return static_cast<A&>(*this);
  }
  template <class T>
  A& scale(const T& scale) {
    set_scale(static_cast<double>(scale));
    return static_cast<A&>(*this);
  }
};

// The comparisons of a front's Approx type `A` (derived from ApproxValue) with numbers, both ways.
template <class A>
concept approx_type = std::is_base_of_v<ApproxValue, A>;
template <class T>
concept approx_number = std::is_constructible_v<double, const T&> && !std::is_base_of_v<ApproxValue, T>;

template <approx_type A, approx_number T>
bool operator==(const T& lhs, const A& rhs) {
  return rhs.equals(static_cast<double>(lhs));
}
template <approx_type A, approx_number T>
bool operator==(const A& lhs, const T& rhs) {
  return lhs.equals(static_cast<double>(rhs));
}
template <approx_type A, approx_number T>
bool operator!=(const T& lhs, const A& rhs) {
  return !rhs.equals(static_cast<double>(lhs));
}
template <approx_type A, approx_number T>
bool operator!=(const A& lhs, const T& rhs) {
  return !lhs.equals(static_cast<double>(rhs));
}
template <approx_type A, approx_number T>
bool operator<=(const T& lhs, const A& rhs) {
  return static_cast<double>(lhs) < rhs.value() || rhs.equals(static_cast<double>(lhs));
}
template <approx_type A, approx_number T>
bool operator<=(const A& lhs, const T& rhs) {
  return lhs.value() < static_cast<double>(rhs) || lhs.equals(static_cast<double>(rhs));
}
template <approx_type A, approx_number T>
bool operator>=(const T& lhs, const A& rhs) {
  return static_cast<double>(lhs) > rhs.value() || rhs.equals(static_cast<double>(lhs));
}
template <approx_type A, approx_number T>
bool operator>=(const A& lhs, const T& rhs) {
  return lhs.value() > static_cast<double>(rhs) || lhs.equals(static_cast<double>(rhs));
}
template <approx_type A>
std::ostream& operator<<(std::ostream& out, const A& approx) {
  return out << approx.text();
}

}  // namespace harness::front

#define HARNESS_FRONT_UNIQUE(prefix) HARNESS_DETAIL_CAT(prefix, __COUNTER__)

// A SECTION or SUBCASE: a FrontSection over the block that follows.
#define HARNESS_FRONT_SECTION(name) \
  if (const ::harness::front::FrontSection HARNESS_FRONT_UNIQUE(harness_front_section_){(name)})

// A Catch2 declaration: TEST_CASE(name, tags) with `function` as the test function. As with
// HARNESS_TEST, the entry is constant data, placed where the harness reads its tests: no code runs
// for it at start-up.
#define HARNESS_FRONT_CATCH_ENTRY(function, class_name, ...)                                             \
  static constexpr ::harness::front::CatchDeclaration HARNESS_DETAIL_CAT(function, _declared) =         \
      ::harness::front::catch_declaration(__LINE__ __VA_OPT__(, ) __VA_ARGS__);                         \
  HARNESS_DETAIL_PLACED static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(function, _entry) =    \
      ::harness::front::catch2_entry(HARNESS_DETAIL_CAT(function, _declared), class_name, __FILE__,      \
                                     sizeof(__FILE__) - 1, __LINE__, &function);                        \
  HARNESS_DETAIL_REGISTER(function, HARNESS_DETAIL_CAT(function, _entry))
#define HARNESS_FRONT_CATCH_TEST(function, ...)                                                         \
  static void function();                                                                             \
  HARNESS_FRONT_CATCH_ENTRY(function, {}, __VA_ARGS__)                                                 \
  static void function()

// A test whose body is a member of a class derived from `fixture`, made afresh for each run:
// Catch2's TEST_CASE_METHOD and doctest's TEST_CASE_FIXTURE. `entry` declares `function`'s entry.
#define HARNESS_FRONT_FIXTURE_TEST(function, fixture, entry)                                           \
  namespace {                                                                                          \
  struct HARNESS_DETAIL_CAT(function, _fixture) : fixture {                                            \
    void harness_front_body();                                                                         \
  };                                                                                                   \
  }                                                                                                    \
  static void function() { HARNESS_DETAIL_CAT(function, _fixture)().harness_front_body(); }           \
  entry                                                                                                \
  void HARNESS_DETAIL_CAT(function, _fixture)::harness_front_body()
#define HARNESS_FRONT_CATCH_METHOD(function, fixture, ...)                                             \
  HARNESS_FRONT_FIXTURE_TEST(function, fixture, HARNESS_FRONT_CATCH_ENTRY(function, #fixture, __VA_ARGS__))

// The suite that doctest declarations outside any TEST_SUITE belong to: none.
namespace harness_front_suite {
inline constexpr ::harness::front::Decorators none{};
[[maybe_unused]] static constexpr const ::harness::front::Decorators& current() { return none; }
}  // namespace harness_front_suite

// A doctest declaration: TEST_CASE(decorators) with `function` as the test function, its entry
// constant data as a Catch2 declaration's.
#define HARNESS_FRONT_DOCTEST_ENTRY(function, decorators)                                               \
  static constexpr ::harness::front::Decorators HARNESS_DETAIL_CAT(function, _declared) =               \
      ::harness::front::Decorators{} * decorators;                                                      \
  HARNESS_DETAIL_PLACED static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(function, _entry) =    \
      ::harness::front::doctest_entry(harness_front_suite::current(), HARNESS_DETAIL_CAT(function, _declared), \
                                      __FILE__, sizeof(__FILE__) - 1, __LINE__, &function);            \
  HARNESS_DETAIL_REGISTER(function, HARNESS_DETAIL_CAT(function, _entry))
#define HARNESS_FRONT_DOCTEST_TEST(function, decorators)                                               \
  static void function();                                                                             \
  HARNESS_FRONT_DOCTEST_ENTRY(function, decorators)                                                   \
  static void function()

#define HARNESS_FRONT_DOCTEST_FIXTURE(function, fixture, decorators)                                   \
  HARNESS_FRONT_FIXTURE_TEST(function, fixture, HARNESS_FRONT_DOCTEST_ENTRY(function, decorators))

// doctest's TEST_CASE_TEMPLATE(decorators, T, types...): the body a template over `T`.
#define HARNESS_FRONT_DOCTEST_TEMPLATE(id, decorators, T, ...)                                        \
  namespace {                                                                                          \
  template <class T>                                                                                   \
  struct id {                                                                                          \
    static void harness_front_run();                                                                   \
  };                                                                                                   \
  }                                                                                                    \
  static const ::harness::front::DeclaredTypes<id, __VA_ARGS__> HARNESS_DETAIL_CAT(id, _declared)(     \
      harness_front_suite::current(), ::harness::front::Decorators{} * decorators, __FILE__, __LINE__);                                                                                       \
  template <class T>                                                                                   \
  void id<T>::harness_front_run()

// TEST_CASE_TEMPLATE_DEFINE(decorators, T, id) { body }, then TEST_CASE_TEMPLATE_INVOKE(id,
// types...) or TEST_CASE_TEMPLATE_APPLY(id, std::tuple<types...>) for its tests.
#define HARNESS_FRONT_DOCTEST_TEMPLATE_DEFINE(decorators, T, id)                                       \
  template <class T>                                                                                   \
  struct id {                                                                                          \
    static void harness_front_run();                                                                   \
  };                                                                                                   \
  [[maybe_unused]] static ::harness::front::Decorators HARNESS_DETAIL_CAT(id, _decorators)() {         \
    return ::harness::front::Decorators{} * decorators;                                                \
  }                                                                                                    \
  template <class T>                                                                                   \
  void id<T>::harness_front_run()
#define HARNESS_FRONT_DOCTEST_TEMPLATE_INVOKE(variable, id, ...)                                       \
  static const ::harness::front::DeclaredTypes<id, __VA_ARGS__> variable(                              \
      harness_front_suite::current(), HARNESS_DETAIL_CAT(id, _decorators)(), __FILE__, __LINE__)
#define HARNESS_FRONT_DOCTEST_TEMPLATE_APPLY(variable, id, list)                                       \
  static const typename ::harness::front::DeclaredListOf<id, list>::type variable(                     \
      harness_front_suite::current(), HARNESS_DETAIL_CAT(id, _decorators)(), __FILE__, __LINE__)

// doctest's TEST_SUITE(decorators) { declarations }: a namespace of its own whose current()
// hides the file's.
#define HARNESS_FRONT_DOCTEST_SUITE_OPEN(space, decorators)                                            \
  namespace space {                                                                                    \
  namespace harness_front_suite {                                                                      \
  inline constexpr ::harness::front::Decorators suite = ::harness::front::Decorators{} * decorators;   \
  [[maybe_unused]] static constexpr const ::harness::front::Decorators& current() { return suite; }    \
  }                                                                                                    \
  }
#define HARNESS_FRONT_DOCTEST_SUITE(space, decorators)                                                 \
  HARNESS_FRONT_DOCTEST_SUITE_OPEN(space, decorators)                                                  \
  namespace space

// doctest's TEST_SUITE_BEGIN(decorators) and TEST_SUITE_END: the declarations between them, in a
// namespace of the two, belong to the suite. Each pair must close in the file it opens in.
#define HARNESS_FRONT_DOCTEST_SUITE_BEGIN(space, decorators)                                           \
  HARNESS_FRONT_DOCTEST_SUITE_OPEN(space, decorators)                                                  \
  namespace space {                                                                                    \
  static_assert(true, "")
// Ends in an alias, so that TEST_SUITE_END; and TEST_SUITE_END(); both read.
#define HARNESS_FRONT_DOCTEST_SUITE_END                                                                \
  }                                                                                                    \
  using HARNESS_FRONT_UNIQUE(harness_front_suite_end_) = int

// INFO(message << ...): a context line for the rest of the scope.
#define HARNESS_FRONT_INFO(variable, ...)                                                              \
  const ::harness::context variable((::harness::front::MessageStream() << __VA_ARGS__).text())
// CAPTURE(a, b): one context line naming each value.
#define HARNESS_FRONT_CAPTURE(variable, ...)                                                           \
  const ::harness::context variable(::harness::front::capture(#__VA_ARGS__, __VA_ARGS__))
// UNSCOPED_INFO(message << ...): a context line for the next check only.
#define HARNESS_FRONT_UNSCOPED_INFO(...)                                                               \
  ::harness::front::add_unscoped((::harness::front::MessageStream() << __VA_ARGS__).text())
