#pragma once
// Death tests of GoogleTest's interface: EXPECT_DEATH, ASSERT_DEATH, EXPECT_EXIT, ASSERT_EXIT and
// their DEBUG_ and _IF_SUPPORTED forms, inside an ordinary test.
//
//     TEST(Parser, AbortsOnNull) { EXPECT_DEATH(parse(nullptr), "null input"); }
//     TEST(Cli, ExitsWithUsage) { EXPECT_EXIT(run_cli({"--bad"}), testing::ExitedWithCode(2), "usage"); }
//
// The statement runs in a process of its own: the executable is started again to run the same
// test up to the same death statement (the n-th of the test), run it and report whether it
// returned. The test passes the assertion when that process died as asked (EXPECT_DEATH: an exit
// with a status other than 0, or a signal) and its standard error contains a match of the regular
// expression (POSIX extended; "" matches anything), or matches the matcher given in its place. Before the statement, the child's own
// assertions report nothing: the test's run in its own process reports them. Every style of
// GoogleTest's death_test_style is this one. Included by gtest/gtest.h.
#pragma GCC system_header

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "gtest/gtest.h"

namespace testing {

namespace detail {

// How the statement's process ended, as a wait status: an exit with code c is (c & 0xff) << 8, a
// death by signal s is s (as POSIX encodes them; on Windows a death is read from the exit code
// as the harness reads it, docs/isolation.md).
inline bool exited(int status) { return (status & 0x7f) == 0; }
inline int exit_code(int status) { return (status >> 8) & 0xff; }
inline bool signalled(int status) { return (status & 0x7f) != 0 && (status & 0x7f) != 0x7f; }
inline int signal_number(int status) { return status & 0x7f; }

// A matcher of the statement's standard error given in place of a regular expression
// (testing::HasSubstr("usage"), testing::Truly(...)): what the assertion keeps of it.
class ErrorMatcher {
 public:
  virtual ~ErrorMatcher() = default;
  virtual bool matches(const std::string& error) const = 0;
  virtual std::string describe() const = 0;
};

template <class M>
class HeldErrorMatcher final : public ErrorMatcher {
 public:
  explicit HeldErrorMatcher(const M& matcher) : matcher_(matcher) {}
  bool matches(const std::string& error) const override { return static_cast<bool>(matcher_.matches(error)); }
  std::string describe() const override { return std::string(matcher_.describe()); }

 private:
  M matcher_;
};

// EXPECT_DEATH's predicate: anything but an exit with status 0.
struct Dies {
  bool operator()(int status) const { return !exited(status) || exit_code(status) != 0; }
};

// One death statement of the running test.
class DeathTest {
 public:
  // The next death statement of the calling thread's test, with the regular expression that its
  // standard error must contain.
  DeathTest(const char* statement, std::string regex);
  // The same, with a matcher that the standard error as a whole must match.
  template <class M>
    requires(!std::is_convertible_v<const M&, std::string>)
  DeathTest(const char* statement, const M& matcher) : DeathTest(statement, std::string()) {
    error_matcher_ = std::make_unique<HeldErrorMatcher<M>>(matcher);
  }
  // Whether this process was started to run this very statement.
  bool is_the_child() const { return child_; }
  // In that process: runs the statement and reports that it returned (or threw); never returns.
  template <class Statement>
  [[noreturn]] void returned_from(Statement&& statement) const {
    try {
      statement();
    } catch (...) {
      child_end("threw an exception");
    }
    child_end("failed to die");
  }
  // In the test's process: runs the statement's process and judges how it ended with `predicate`
  // (bool(int status)). In a child started for another statement of the test: a success, without
  // running anything.
  template <class Predicate>
  AssertionResult outcome(const Predicate& predicate) const {
    if (skipped_) return AssertionSuccess();
    const int status = run_child();
    return judged(status, predicate(status));
  }
  // In a process started for a death statement: tells the test's process why the statement did
  // not end it, and ends the process.
  [[noreturn]] static void child_end(const char* reason);

 private:
  int run_child() const;
  AssertionResult judged(int status, bool predicate_holds) const;

  const char* statement_;
  std::string regex_;
  std::unique_ptr<const ErrorMatcher> error_matcher_;
  unsigned index_;
  bool child_ = false;
  bool skipped_ = false;
  // What run_child read: the child's standard error and why it did not die, if it said.
  mutable std::string error_output_;
  mutable std::string not_dead_;
};

}  // namespace detail

// EXPECT_EXIT's predicates: an exit with `code`, a death by `signal`.
class ExitedWithCode {
 public:
  explicit ExitedWithCode(int code) : code_(code) {}
  bool operator()(int status) const { return detail::exited(status) && detail::exit_code(status) == code_; }

 private:
  int code_;
};

class KilledBySignal {
 public:
  explicit KilledBySignal(int signal) : signal_(signal) {}
  bool operator()(int status) const { return detail::signalled(status) && detail::signal_number(status) == signal_; }

 private:
  int signal_;
};

namespace detail {

// A flag's text that any thread may set while others read it: a fixture's SetUp often sets the
// death test style, and tests here run side by side. Each value it is given is kept for good.
class SharedFlagText {
 public:
  explicit SharedFlagText(const char* initial) : value_(initial) {}
  SharedFlagText(const SharedFlagText&) = delete;
  SharedFlagText& operator=(std::string_view value);
  const char* c_str() const { return value_.load(std::memory_order_acquire); }
  operator std::string() const { return c_str(); }
  friend bool operator==(const SharedFlagText& flag, std::string_view text) { return text == flag.c_str(); }

 private:
  std::atomic<const char*> value_;
};

}  // namespace detail

// The flag that chooses GoogleTest's death test style: accepted, and without effect here.
extern detail::SharedFlagText FLAGS_gtest_death_test_style;

}  // namespace testing

// Unqualified, as GoogleTest's: `::testing::GTEST_FLAG(filter)`, or GTEST_FLAG_GET/SET anywhere.
#define GTEST_FLAG(name) FLAGS_gtest_##name
#define GTEST_FLAG_SET(name, value) (void)(::testing::GTEST_FLAG(name) = value)
#define GTEST_FLAG_GET(name) ::testing::GTEST_FLAG(name)
#define GTEST_HAS_DEATH_TEST 1

#define GTEST_DETAIL_DEATH_(statement, predicate, regex, on_failure)                               \
  GTEST_DETAIL_ELSE_BLOCKER_                                                                        \
  if (const ::testing::detail::DeathTest gtest_death(#statement, regex); gtest_death.is_the_child()) \
    gtest_death.returned_from([&] { statement; });                                                  \
  else if (const ::testing::AssertionResult gtest_ar = gtest_death.outcome(predicate))            \
    ;                                                                                               \
  else                                                                                              \
    on_failure(gtest_ar)

#define EXPECT_EXIT(statement, predicate, regex) \
  GTEST_DETAIL_DEATH_(statement, predicate, regex, GTEST_DETAIL_NONFATAL_)
#define ASSERT_EXIT(statement, predicate, regex) GTEST_DETAIL_DEATH_(statement, predicate, regex, GTEST_DETAIL_FATAL_)
#define EXPECT_DEATH(statement, regex) EXPECT_EXIT(statement, ::testing::detail::Dies(), regex)
#define ASSERT_DEATH(statement, regex) ASSERT_EXIT(statement, ::testing::detail::Dies(), regex)
#define EXPECT_DEATH_IF_SUPPORTED(statement, regex) EXPECT_DEATH(statement, regex)
#define ASSERT_DEATH_IF_SUPPORTED(statement, regex) ASSERT_DEATH(statement, regex)

// In a debug build (NDEBUG not defined) a death test; otherwise the statement runs here.
#ifdef NDEBUG
#define EXPECT_DEBUG_DEATH(statement, regex) \
  GTEST_DETAIL_ELSE_BLOCKER_                 \
  if (true) {                                \
    statement;                               \
  } else                                     \
    (void)0
#define ASSERT_DEBUG_DEATH(statement, regex) EXPECT_DEBUG_DEATH(statement, regex)
#else
#define EXPECT_DEBUG_DEATH(statement, regex) EXPECT_DEATH(statement, regex)
#define ASSERT_DEBUG_DEATH(statement, regex) ASSERT_DEATH(statement, regex)
#endif
