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

// The kind of a declared test, which chooses its execution-time thresholds:
// HARNESS_TEST(name, harness::kind::integration).
namespace kind {
struct Option {
  TestKind value;
};
inline constexpr Option unit{TestKind::unit};
inline constexpr Option integration{TestKind::integration};
inline constexpr Option doc_example{TestKind::doc_example};
}  // namespace kind

// `harness::ignore` skips the test unless ignored tests are asked for; `harness::ignore("why")`
// also gives the reason shown with it.
struct IgnoreOption {
  bool has_message = false;
  std::string_view message{};
  constexpr IgnoreOption operator()(std::string_view why) const { return IgnoreOption{true, why}; }
};
inline constexpr IgnoreOption ignore{};

// `harness::should_panic`: the body must end by a failed check; `harness::should_panic("text")`:
// by a failed check whose message contains `text`.
struct ShouldPanicOption {
  ShouldPanicMode mode = ShouldPanicMode::yes;
  std::string_view expected{};
  constexpr ShouldPanicOption operator()(std::string_view text) const {
    return ShouldPanicOption{ShouldPanicMode::yes_with_message, text};
  }
};
inline constexpr ShouldPanicOption should_panic{};

namespace detail {

constexpr void apply(TestEntry& entry, kind::Option option) { entry.kind = option.value; }
constexpr void apply(TestEntry& entry, IgnoreOption option) {
  entry.ignore = true;
  entry.has_ignore_message = option.has_message;
  entry.ignore_message = option.message;
}
constexpr void apply(TestEntry& entry, ShouldPanicOption option) {
  entry.should_panic = option.mode;
  entry.expected_panic_message = option.expected;
}

// The entry of a test whose name starts at `line`:`column` of `file`.
template <typename... Options>
constexpr TestEntry make_entry(std::string_view name, std::string_view file, unsigned line, unsigned column,
                               TestBody body, Options... options) {
  TestEntry entry{.name = name,
                  .source_file = file,
                  .start_line = line,
                  .start_col = column,
                  .end_line = line,
                  .end_col = column + static_cast<unsigned>(name.size()),
                  .body = body};
  (apply(entry, options), ...);
  return entry;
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

// The first two tests of `ordered` (sorted by name) that share a name, or nulls.
std::pair<const TestEntry*, const TestEntry*> first_duplicate(std::span<const TestEntry* const> ordered);

// "error: two tests are named `x`: tests/a.cpp:3:14 and tests/b.cpp:9:14".
std::string duplicate_message(const TestEntry& first, const TestEntry& second);

}  // namespace harness
