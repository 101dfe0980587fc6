#pragma once
// Tests declared where they are written: the options a declaration can give, the entry it builds
// at compile time, and the table of every test declared in the executable.
//
// Where the compiler can place data in a named section (GCC and clang, ELF and PE), a declaration
// adds nothing but its entry, constant data placed in the section "harness_tests", which the linker
// gathers from every translation unit into one array. No code runs at start-up for it and no
// pointer per test is stored (in a position-independent executable each would cost a relocation).
// Elsewhere each declaration links a node into a list while statics are initialised.

#include <cstddef>
#if !defined(__clang__)
#include <source_location>
#endif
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

// Where the declaration writes the test's name, as declared_entry takes it last.
//
// GCC has no column but std::source_location, and reading it costs the compiler most when written
// out in the declaration's arguments: as declared_entry's default argument the same read costs
// about a quarter of that. It is read at the declaration, where GCC places a macro's expansion at
// its first character, so the name follows "HARNESS_TEST(". Clang's declaration passes the name's
// column itself (see harness.hpp).
#if defined(__clang__)
using NameAt = unsigned;
#define HARNESS_DETAIL_NAME_AT_DEFAULT
constexpr unsigned name_column(unsigned column) { return column; }
#else
using NameAt = std::source_location;
#define HARNESS_DETAIL_NAME_AT_DEFAULT = ::std::source_location::current()
constexpr unsigned name_column(std::source_location macro) {
  return macro.column() + static_cast<unsigned>(sizeof("HARNESS_TEST(") - 1);
}
#endif

// The entry of the test `function`, named `name` (`name_size` bytes), declared at `line` of
// `file` (`file_size` bytes) with its name at `at`, with its options applied in order. One plain
// function per number of options: the compiler's cost of a declaration is mostly what it
// evaluates, and a variadic template or a call per option would each add to it for every test.
// Lengths come from the declaration's literals, so no string is measured while compiling.
constexpr TestEntry declared_entry(const char* name, std::size_t name_size, const char* file,
                                   std::size_t file_size, unsigned line, void (*function)(),
                                   NameAt at HARNESS_DETAIL_NAME_AT_DEFAULT) {
  const unsigned column = name_column(at);
  return TestEntry{.name = std::string_view(name, name_size),
                   .source_file = std::string_view(file, file_size),
                   .start_line = line,
                   .start_col = column,
                   .end_line = line,
                   .end_col = column + static_cast<unsigned>(name_size),
                   .function = function};
}

constexpr TestEntry declared_entry(const char* name, std::size_t name_size, const char* file,
                                   std::size_t file_size, unsigned line, void (*function)(),
                                   const TestOption& option, NameAt at HARNESS_DETAIL_NAME_AT_DEFAULT) {
  const unsigned column = name_column(at);
  const bool ignores = option.sets == TestOption::Sets::ignore;
  const bool panics = option.sets == TestOption::Sets::should_panic;
  return TestEntry{.name = std::string_view(name, name_size),
                   .ignore = ignores,
                   .has_ignore_message = ignores && option.has_text,
                   .ignore_message = ignores ? option.text : std::string_view(),
                   .source_file = std::string_view(file, file_size),
                   .start_line = line,
                   .start_col = column,
                   .end_line = line,
                   .end_col = column + static_cast<unsigned>(name_size),
                   .should_panic = option.should_panic,
                   .expected_panic_message = panics ? option.text : std::string_view(),
                   .kind = option.sets == TestOption::Sets::kind ? option.kind : TestKind::unknown,
                   .function = function};
}

// A further option, applied over those before it.
constexpr TestEntry with_option(TestEntry entry, const TestOption& option) {
  switch (option.sets) {
    case TestOption::Sets::kind:
      entry.kind = option.kind;
      break;
    case TestOption::Sets::ignore:
      entry.ignore = true;
      entry.has_ignore_message = option.has_text;
      entry.ignore_message = option.text;
      break;
    case TestOption::Sets::should_panic:
      entry.should_panic = option.should_panic;
      entry.expected_panic_message = option.text;
      break;
  }
  return entry;
}

constexpr TestEntry declared_entry(const char* name, std::size_t name_size, const char* file,
                                   std::size_t file_size, unsigned line, void (*function)(),
                                   const TestOption& a, const TestOption& b,
                                   NameAt at HARNESS_DETAIL_NAME_AT_DEFAULT) {
  return with_option(declared_entry(name, name_size, file, file_size, line, function, a, at), b);
}

constexpr TestEntry declared_entry(const char* name, std::size_t name_size, const char* file,
                                   std::size_t file_size, unsigned line, void (*function)(),
                                   const TestOption& a, const TestOption& b, const TestOption& c,
                                   NameAt at HARNESS_DETAIL_NAME_AT_DEFAULT) {
  return with_option(declared_entry(name, name_size, file, file_size, line, function, a, b, at), c);
}

#undef HARNESS_DETAIL_NAME_AT_DEFAULT

}  // namespace detail

// One declared test, for compilers without named sections: constructing it adds `entry` to the
// executable's table. `entry` must outlive the program's run (a static).
class TestRegistration {
 public:
  explicit TestRegistration(const TestEntry& entry) noexcept;
  TestRegistration(const TestRegistration&) = delete;
  TestRegistration& operator=(const TestRegistration&) = delete;

 private:
  friend TestTable declared_tests();
  const TestEntry* entry_;
  const TestRegistration* next_ = nullptr;
};

// Every test declared in the executable, in the order the linker placed them (usually one run in
// name order per file). On ELF the table views the section's entries where they are; elsewhere a
// table of pointers built on the first call and kept for the program's run. Ends the process with
// status 101 if the section does not hold whole entries.
TestTable declared_tests();

// Whether the names of `table` ascend strictly: such a table needs neither sorting nor a check for
// duplicates.
bool strictly_ordered(TestTable table);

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
