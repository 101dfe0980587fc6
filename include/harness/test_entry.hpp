#pragma once
// One registered test and its classification.

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

namespace harness {

// How a test body is expected to end.
enum class ShouldPanicMode {
  no,                 // the body must return normally
  yes,                // the body must end by a failed check
  yes_with_message,   // ... whose message contains TestEntry::expected_panic_message
};

// How the process of a test run in a process of its own must end for the test to pass. By default
// it reports the test's outcome; harness::should_exit and harness::should_die ask instead that it
// ends, before the test reports anything, by exiting with `value` or by dying of signal `value`.
struct ExpectedEnd {
  enum class By { outcome, exit, signal };
  By by = By::outcome;
  int value = 0;
};

// Which sort of test this is; chooses the execution-time thresholds.
enum class TestKind { unit, integration, doc_example, unknown };

// A test body as the harness calls it: returns a termination status, 0 meaning success.
using TestBody = int (*)();

// One registered test. Every field is fixed when the suite is built; tables of entries are
// read-only and shared by all threads. Source positions are 1-based; the end column is just past
// the last character of the test function's name.
struct TestEntry {
  std::string_view name;
  bool ignore = false;
  bool has_ignore_message = false;
  std::string_view ignore_message{};
  std::string_view source_file{};
  unsigned start_line = 0;
  unsigned start_col = 0;
  unsigned end_line = 0;
  unsigned end_col = 0;
  ShouldPanicMode should_panic = ShouldPanicMode::no;
  std::string_view expected_panic_message{};
  bool compile_fail = false;
  bool no_run = false;
  TestKind kind = TestKind::unknown;
  TestBody body = nullptr;
  // A test declared with HARNESS_TEST: its own function, called when `body` is null. It returns
  // nothing, and calling it directly spares each declared test an adapter function, which would
  // double the compile time of a file of tests.
  void (*function)() = nullptr;
  // One row of a table test (HARNESS_TEST_EACH): called with `row` when set, before the others.
  void (*row_function)(std::size_t row) = nullptr;
  std::size_t row = 0;
  // Tests naming the same resource never run at the same time (harness::exclusive).
  std::string_view exclusive{};
  // The test runs alone: no other test runs while it does (harness::serial).
  bool serial = false;
  // The test runs in a process of its own (harness::isolated), ended after `timeout_ms` when set
  // (harness::timeout).
  bool isolated = false;
  unsigned timeout_ms = 0;
  // How many more times a failed run is tried again (harness::retries).
  unsigned retries = 0;
  // How the test's process must end (harness::should_exit, harness::should_die; isolated).
  ExpectedEnd expected_end{};
  // The test's labels (harness::labels), in the order given: each non-empty, without ';', viewing
  // storage that outlives the run. None by default.
  std::span<const std::string_view> labels{};
  // The class the JUnit document names the test under, when one is given (a front's test suite or
  // fixture class); empty for the class its kind and name give.
  std::string_view class_name{};
  // A front's allowance for failed checks (Catch2's [!mayfail], doctest's may_fail and
  // expected_failures): with `may_fail` a test whose checks fail still passes; with
  // `expected_failures` non-zero it passes only when exactly that many of its checks failed, over
  // all its section runs. Both yield to `should_panic`.
  bool may_fail = false;
  unsigned expected_failures = 0;
};

// Adapts a test function to a TestBody. A function returning nothing reports status 0 when it
// returns; a function returning an integer reports that value. A failed check does not return at
// all (see check.hpp).
template <auto Fn>
int test_body() {
  using Result = std::invoke_result_t<decltype(Fn)>;
  if constexpr (std::is_void_v<Result>) {
    Fn();
    return 0;
  } else {
    return static_cast<int>(Fn());
  }
}

}  // namespace harness
