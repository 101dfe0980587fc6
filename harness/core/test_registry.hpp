#pragma once
// Tests declared where they are written: the options a declaration can give, the entry it builds
// at compile time, and the table of every test declared in the executable.
//
// Where the compiler can place data in a named section (GCC and clang, ELF and PE), a declaration
// adds nothing but constant data: a pointer to its entry in the section "harness_tests", which the
// linker gathers from every translation unit. No code runs at start-up for it, and a file of
// 100,000 tests compiles as data plus the test functions themselves. Elsewhere each declaration
// links a node into a list while statics are initialised.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/core/test_entry.hpp"
#include "harness/core/test_table.hpp"

namespace harness {

// One option of a declaration (see harness.hpp), set after the test's name:
// HARNESS_TEST(name, harness::kind::integration, harness::ignore("why")).
struct TestOption {
  enum class Sets { kind, ignore, should_panic };
  Sets sets = Sets::kind;
  TestKind kind = TestKind::unknown;
  ShouldPanicMode should_panic = ShouldPanicMode::no;
  bool has_text = false;
  std::string_view text{};
};

// The kind of a declared test, which chooses its execution-time thresholds.
namespace kind {
inline constexpr TestOption unit{.sets = TestOption::Sets::kind, .kind = TestKind::unit};
inline constexpr TestOption integration{.sets = TestOption::Sets::kind, .kind = TestKind::integration};
inline constexpr TestOption doc_example{.sets = TestOption::Sets::kind, .kind = TestKind::doc_example};
}  // namespace kind

// `harness::ignore` skips the test unless ignored tests are asked for; `harness::ignore("why")`
// also gives the reason shown with it.
struct IgnoreOption : TestOption {
  constexpr TestOption operator()(std::string_view why) const {
    return TestOption{.sets = Sets::ignore, .has_text = true, .text = why};
  }
};
inline constexpr IgnoreOption ignore{{.sets = TestOption::Sets::ignore}};

// `harness::should_panic`: the body must end by a failed check; `harness::should_panic("text")`:
// by a failed check whose message contains `text`.
struct ShouldPanicOption : TestOption {
  constexpr TestOption operator()(std::string_view expected) const {
    return TestOption{.sets = Sets::should_panic, .should_panic = ShouldPanicMode::yes_with_message,
                      .has_text = true, .text = expected};
  }
};
inline constexpr ShouldPanicOption should_panic{{.sets = TestOption::Sets::should_panic,
                                                 .should_panic = ShouldPanicMode::yes}};

namespace detail {

// What a declaration's options set. Plain functions, not a variadic template: GCC's cost for
// evaluating one template call per declaration grows with the number of declarations in a file,
// these keep a file of tests compiling in time proportional to its size.
struct Declared {
  TestKind kind = TestKind::unknown;
  bool ignore = false;
  bool has_ignore_message = false;
  std::string_view ignore_message{};
  ShouldPanicMode should_panic = ShouldPanicMode::no;
  std::string_view expected_panic_message{};
};

constexpr Declared with(Declared declared, TestOption option) {
  switch (option.sets) {
    case TestOption::Sets::kind:
      declared.kind = option.kind;
      break;
    case TestOption::Sets::ignore:
      declared.ignore = true;
      declared.has_ignore_message = option.has_text;
      declared.ignore_message = option.text;
      break;
    case TestOption::Sets::should_panic:
      declared.should_panic = option.should_panic;
      declared.expected_panic_message = option.text;
      break;
  }
  return declared;
}
constexpr Declared declared() { return Declared{}; }
constexpr Declared declared(TestOption a) { return with(Declared{}, a); }
constexpr Declared declared(TestOption a, TestOption b) { return with(with(Declared{}, a), b); }
constexpr Declared declared(TestOption a, TestOption b, TestOption c) {
  return with(with(with(Declared{}, a), b), c);
}

// The entry of a test declared at `line`:`column` of `file`.
constexpr TestEntry declared_entry(std::string_view name, std::string_view file, unsigned line,
                                   unsigned column, void (*function)(), const Declared& options) {
  return TestEntry{.name = name,
                   .ignore = options.ignore,
                   .has_ignore_message = options.has_ignore_message,
                   .ignore_message = options.ignore_message,
                   .source_file = file,
                   .start_line = line,
                   .start_col = column,
                   .end_line = line,
                   .end_col = column + static_cast<unsigned>(name.size()),
                   .should_panic = options.should_panic,
                   .expected_panic_message = options.expected_panic_message,
                   .kind = options.kind,
                   .function = function};
}

}  // namespace detail

// One declared test, for compilers without named sections: constructing it adds `entry` to the
// executable's table. `entry` must outlive the program's run (a static).
class TestRegistration {
 public:
  explicit TestRegistration(const TestEntry& entry) noexcept;
  TestRegistration(const TestRegistration&) = delete;
  TestRegistration& operator=(const TestRegistration&) = delete;

 private:
  friend std::vector<const TestEntry*> declared_tests();
  const TestEntry* entry_;
  const TestRegistration* next_ = nullptr;
};

// Every test declared in the executable, in no particular order.
std::vector<const TestEntry*> declared_tests();

// The tests of `table` in ascending byte order of their names. Two tests of the same name end the
// process with status 101 and a message naming both places, before anything runs.
std::vector<const TestEntry*> ordered_tests(TestTable table);
// ordered_tests in place.
void order_tests(std::vector<const TestEntry*>& tests);

// The first two tests of `ordered` (sorted by name) that share a name, or nulls.
std::pair<const TestEntry*, const TestEntry*> first_duplicate(std::span<const TestEntry* const> ordered);

// "error: two tests are named `x`: tests/a.cpp:3:14 and tests/b.cpp:9:14".
std::string duplicate_message(const TestEntry& first, const TestEntry& second);

}  // namespace harness
