#pragma once
// The options a test declaration gives after the test's name:
//
//     HARNESS_TEST(talks_to_the_cli, harness::kind::integration, harness::exclusive("cwd")) { ... }
//
//   harness::kind::unit, integration, doc_example   the kind, which chooses the time thresholds
//                                                    of --report-time
//   harness::ignore, harness::ignore("why")          skipped unless ignored tests are asked for
//   harness::should_panic, should_panic("text")      must end by a failed check (whose message
//                                                    contains the text)
//   harness::exclusive("resource")                   never runs at the same time as another test
//                                                    naming the same resource
//   harness::serial                                  runs alone: no other test runs meanwhile
//   harness::isolated                                runs in a process of its own
//   harness::timeout(seconds)                        isolated, and ended as failed when it takes
//                                                    longer
//   harness::retries(n)                              after a failure, run again up to n more times
//   harness::should_exit(status)                     isolated, and passes only when its process
//                                                    exits with `status` inside the test
//   harness::should_die(signal)                      isolated, and passes only when its process
//                                                    dies of `signal` inside the test
//   harness::labels("parser", "slow")                labels for the listing and CTest (1 to 8)
//
// Any number of options, in any order; a later option of the same sort replaces an earlier one (a
// timeout and an expected end, should_exit or should_die, go together).

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "harness/test_entry.hpp"

namespace harness {

// One option of a declaration.
struct TestOption {
  // The most labels one harness::labels gives.
  static constexpr std::size_t MAX_LABELS = 8;
  enum class Sets { kind, ignore, should_panic, exclusive, serial, isolated, retries, labels };
  Sets sets = Sets::kind;
  TestKind kind = TestKind::unknown;
  ShouldPanicMode should_panic = ShouldPanicMode::no;
  bool has_text = false;
  std::string_view text{};
  unsigned milliseconds = 0;  // harness::timeout
  unsigned count = 0;         // harness::retries
  ExpectedEnd end{};          // harness::should_exit, harness::should_die
  std::size_t label_count = 0;            // harness::labels
  std::string_view labels[MAX_LABELS]{};  // harness::labels; a test's entry views them here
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

// Tests that name the same `resource` (the working directory, a port, a global) never run at the
// same time; each still runs beside tests that do not name it.
constexpr TestOption exclusive(std::string_view resource) {
  return TestOption{.sets = TestOption::Sets::exclusive, .has_text = true, .text = resource};
}

// The test runs alone: it starts when no other test runs, and none starts until it ends.
inline constexpr TestOption serial{.sets = TestOption::Sets::serial};

// The test runs in a process of its own, started from the same executable: a crash fails the test
// and the run goes on, and everything it writes, by any means, is its captured output.
inline constexpr TestOption isolated{.sets = TestOption::Sets::isolated};

// The test runs isolated and is ended, and fails, when it has not ended after `seconds`.
constexpr TestOption timeout(double seconds) {
  return TestOption{.sets = TestOption::Sets::isolated,
                    .milliseconds = seconds <= 0 ? 1U : static_cast<unsigned>(seconds * 1000 + 0.5)};
}

// A failed run of the test is followed by another, up to `n` more, each in the test's own mode. A
// test that fails and then passes is flaky: it counts as passed, and the reports say how many
// tries it took.
constexpr TestOption retries(unsigned n) { return TestOption{.sets = TestOption::Sets::retries, .count = n}; }

// The test runs isolated and passes only when its process exits with `status` before the test
// reports an outcome: in the body or in what it calls (`std::exit(status)`), as a death test
// would. A body that returns, fails or runs out of time fails the test, with should_exit(0) too:
// returning is not the exit asked for. A run-time skip still skips it. An exit status is what the
// system keeps of it: 0 to 255 on POSIX.
constexpr TestOption should_exit(int status) {
  return TestOption{.sets = TestOption::Sets::isolated, .end = {ExpectedEnd::By::exit, status}};
}

// The test runs isolated and passes only when its process dies of `signal` (SIGABRT, SIGSEGV, ...)
// before the test reports an outcome, by the rules of should_exit. Windows has no signals: there
// the process must end as the system and its C runtime end one for that signal, with status 3
// for SIGABRT, SIGINT and SIGTERM (abort() and raise()) and with the matching exception code for
// SIGSEGV, SIGILL and SIGFPE (docs/isolation.md has the table).
constexpr TestOption should_die(int signal) {
  return TestOption{.sets = TestOption::Sets::isolated, .end = {ExpectedEnd::By::signal, signal}};
}

namespace detail {

// Reached only by a label that is empty or holds ';' (CTest's list separator): in a declaration
// it stops the compile there; at run time it throws std::invalid_argument.
[[noreturn]] void refuse_label(std::string_view label);

constexpr TestOption labels_option(std::initializer_list<std::string_view> given) {
  TestOption option{.sets = TestOption::Sets::labels, .label_count = given.size()};
  std::size_t i = 0;
  for (std::string_view label : given) {
    if (label.empty() || label.find(';') != std::string_view::npos) refuse_label(label);
    option.labels[i++] = label;
  }
  return option;
}

}  // namespace detail

// The test's labels, 1 to 8, each non-empty and without ';', in the order given: listed in the
// JSON listing ("labels": [...]) and given to CTest as LABELS by harness_discover_tests, so that
// `ctest -L slow` selects them. A test's entry views the labels where the declaration keeps its
// options, so the texts must outlive the run (literals do). A later labels() replaces an earlier
// one. An empty label or one holding ';' does not compile in a declaration, and throws
// std::invalid_argument at run time.
template <class... Texts>
  requires(sizeof...(Texts) >= 1 && sizeof...(Texts) <= TestOption::MAX_LABELS &&
           (std::is_convertible_v<const Texts&, std::string_view> && ...))
constexpr TestOption labels(const Texts&... texts) {
  return detail::labels_option({std::string_view(texts)...});
}

}  // namespace harness
