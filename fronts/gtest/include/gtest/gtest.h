#pragma once
// GoogleTest's interface on the harness: a file written for GoogleTest compiles unchanged against
// this header (target harness::gtest, main() from harness::gtest_main), and its tests are harness
// tests in every report, listing and CTest entry.
//
//     TEST(Suite, Name) { EXPECT_EQ(add(1, 1), 2) << "one and one"; }
//
// - A test is named "Suite.Name" (value-parameterised "Prefix/Suite.Name/index", typed
//   "Suite/index.Name"); a suite or test named DISABLED_... is an ignored test.
// - A fixture (TEST_F) runs as GoogleTest runs it: constructor, SetUp(), the body (unless SetUp
//   failed fatally or skipped), TearDown(), destructor, on the test's own thread. The suite's
//   SetUpTestSuite() runs once, before its first test; TearDownTestSuite() once the run's tests
//   are over (tests run on parallel threads: there is no "between two suites").
// - EXPECT_* records a failure and goes on; ASSERT_*, FAIL() and GTEST_SKIP() record it and
//   return from the current function, as GoogleTest's do: a helper's ASSERT lets its caller go on
//   (ASSERT_NO_FATAL_FAILURE and HasFatalFailure() tell it).
// - A failure is the harness's failure report ("thread 'Suite.Name' (...) panicked at
//   file:line:column:") with GoogleTest's text under it, the << message after that and the
//   SCOPED_TRACE lines last.
//
// What differs from GoogleTest, and the flags: docs/coming-from-googletest.md.

// A system header to the compiler: GoogleTest's own header is one, and the comparisons of a
// suite's assertions (signed with unsigned, say) must not start warning once it moves here.
#pragma GCC system_header

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <harness/harness.hpp>

// The standard headers that GoogleTest's own gtest.h brings with it, which suites use without
// including them (std::cout, std::stringstream, std::map, std::function, assert, ...): their files
// must compile unchanged. A project whose files include what they use may define
// HARNESS_GTEST_LEAN_INCLUDES to leave them out and compile faster.
#ifndef HARNESS_GTEST_LEAN_INCLUDES
#include <any>
#include <cassert>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <locale>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#endif

#include "gtest/gtest-message.h"
#include "gtest/gtest-test-part.h"

namespace testing {

class Test;

namespace detail {

// What an assertion's report is.
enum class Severity { success, nonfatal, fatal, skip };

// The outcome of a comparison: success, or the words of its failure, which the Reporter that
// reports them deletes. Trivially destructible, so that an assertion that passes costs the
// comparison and a test of a pointer.
struct Outcome {
  std::string* failure = nullptr;
  explicit operator bool() const { return failure == nullptr; }
};

// A failed Outcome with `text`.
Outcome failed_outcome(std::string text);

// What follows an assertion's macro when it has no << of its own.
struct MessageStart {
  template <class T>
  Message operator<<(const T& value) const;
};

// The report of one assertion whose outcome is `severity`: `= MessageStart() << ...` adds the
// user's words and reports it (records the failure in the running test, or the skip).
class Reporter {
 public:
  Reporter(Severity severity, const char* text, ::harness::SourceLocation at = ::harness::SourceLocation::current())
      : severity_(severity), text_(text), at_(at) {}
  Reporter(Severity severity, const AssertionResult& result,
           ::harness::SourceLocation at = ::harness::SourceLocation::current())
      : severity_(severity), text_(result.failure_message()), at_(at) {}
  // Takes the words of `outcome`, a failure.
  Reporter(Severity severity, const Outcome& outcome,
           ::harness::SourceLocation at = ::harness::SourceLocation::current())
      : severity_(severity), owned_(outcome.failure), at_(at) {}
  // Reports, the user's `message` under the text. Returns nothing: `return reporter = ...` in a
  // function returning void is how ASSERT_* ends it.
  void operator=(const Message& message) const;
  void operator=(MessageStart) const;

 private:
  Severity severity_;
  const char* text_ = "";
  std::string* owned_ = nullptr;
  ::harness::SourceLocation at_;
};

// A position given by ADD_FAILURE_AT.
inline ::harness::SourceLocation at(const char* file, int line) {
  return ::harness::SourceLocation{file, static_cast<unsigned>(line), 1};
}

// The failure texts, built only when an assertion fails.
AssertionResult failed_with(std::string text);
Outcome boolean_failure(const char* message, const char* expression, const char* actual, const char* expected);
inline Outcome boolean_failure(const AssertionResult& result, const char* expression, const char* actual,
                               const char* expected) {
  return boolean_failure(result.message(), expression, actual, expected);
}
template <class T>
Outcome boolean_failure(const T&, const char* expression, const char* actual, const char* expected) {
  return boolean_failure("", expression, actual, expected);
}
AssertionResult equality_failure(const char* a_text, const char* b_text, const std::string& a, const std::string& b,
                                 bool ignoring_case);
AssertionResult relation_failure(const char* a_text, const char* b_text, const char* relation, const std::string& a,
                                 const std::string& b);
AssertionResult predicate_failure(const char* predicate, std::initializer_list<const char*> texts,
                                  std::initializer_list<std::string> values);

Outcome equality_outcome(const char* a_text, const char* b_text, const std::string& a, const std::string& b);
Outcome relation_outcome(const char* a_text, const char* b_text, const char* relation, const std::string& a,
                         const std::string& b);

// Left out for an integer and a pointer: the integer can only be the literal 0 or NULL, which the
// overload below takes as the null pointer, as GoogleTest does.
template <class A, class B, std::enable_if_t<!(std::is_integral_v<A> && std::is_pointer_v<B>), int> = 0>
Outcome compare_eq(const char* a_text, const char* b_text, const A& a, const B& b) {
  // Plain ==: two C strings compare as pointers, as GoogleTest's EXPECT_EQ compares them.
  if (a == b) return {};
  return equality_outcome(a_text, b_text, ::testing::detail::compared(a), ::testing::detail::compared(b));
}
// EXPECT_EQ(NULL, p) and EXPECT_EQ(0, p).
template <class B>
Outcome compare_eq(const char* a_text, const char* b_text, std::nullptr_t, B* b) {
  if (b == nullptr) return {};
  return equality_outcome(a_text, b_text, "NULL", ::testing::detail::compared(b));
}

#define GTEST_DETAIL_RELATION_(name, op)                                                           \
  template <class A, class B>                                                                      \
  Outcome compare_##name(const char* a_text, const char* b_text, const A& a, const B& b) {         \
    if (a op b) return {};                                                                         \
    return relation_outcome(a_text, b_text, #op, ::testing::detail::compared(a), ::testing::detail::compared(b));                        \
  }
GTEST_DETAIL_RELATION_(ne, !=)
GTEST_DETAIL_RELATION_(lt, <)
GTEST_DETAIL_RELATION_(le, <=)
GTEST_DETAIL_RELATION_(gt, >)
GTEST_DETAIL_RELATION_(ge, >=)
#undef GTEST_DETAIL_RELATION_

// C strings compared as text; a null pointer equals only another.
AssertionResult compare_str_eq(const char* a_text, const char* b_text, const char* a, const char* b);
AssertionResult compare_str_ne(const char* a_text, const char* b_text, const char* a, const char* b);
AssertionResult compare_str_case_eq(const char* a_text, const char* b_text, const char* a, const char* b);
AssertionResult compare_str_case_ne(const char* a_text, const char* b_text, const char* a, const char* b);
// Wide C strings, as GoogleTest compares them with STREQ and STRNE; STRCASEEQ and STRCASENE take
// them too (GoogleTest does not), ignoring case as towlower does. Printed L"...".
AssertionResult compare_str_eq(const char* a_text, const char* b_text, const wchar_t* a, const wchar_t* b);
AssertionResult compare_str_ne(const char* a_text, const char* b_text, const wchar_t* a, const wchar_t* b);
AssertionResult compare_str_case_eq(const char* a_text, const char* b_text, const wchar_t* a, const wchar_t* b);
AssertionResult compare_str_case_ne(const char* a_text, const char* b_text, const wchar_t* a, const wchar_t* b);
// The same for std::string and std::wstring arguments, as GoogleTest takes them through c_str().
inline const char* c_text(const char* text) { return text; }
inline const char* c_text(const std::string& text) { return text.c_str(); }
inline const wchar_t* c_text(const wchar_t* text) { return text; }
inline const wchar_t* c_text(const std::wstring& text) { return text.c_str(); }
// nullptr (or NULL) as either kind of C string, the other argument's; two of them as two null
// narrow strings.
struct NullText {
  operator const char*() const { return nullptr; }
  operator const wchar_t*() const { return nullptr; }
};
inline NullText c_text(std::nullptr_t) { return {}; }
#define GTEST_DETAIL_NULL_TEXTS_(compare)                                                    \
  inline AssertionResult compare(const char* a_text, const char* b_text, NullText, NullText) { \
    return compare(a_text, b_text, static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)); \
  }
GTEST_DETAIL_NULL_TEXTS_(compare_str_eq)
GTEST_DETAIL_NULL_TEXTS_(compare_str_ne)
GTEST_DETAIL_NULL_TEXTS_(compare_str_case_eq)
GTEST_DETAIL_NULL_TEXTS_(compare_str_case_ne)
#undef GTEST_DETAIL_NULL_TEXTS_

// Floating-point values within 4 units in the last place of each other; a NaN equals nothing.
AssertionResult compare_float_eq(const char* a_text, const char* b_text, float a, float b);
AssertionResult compare_double_eq(const char* a_text, const char* b_text, double a, double b);
AssertionResult compare_near(const char* a_text, const char* b_text, const char* error_text, double a, double b,
                             double error);

// The outcomes of EXPECT_THROW, EXPECT_ANY_THROW and EXPECT_NO_THROW other than the one asked for;
// called in the handler of what was thrown. A failed harness check or skip is let through.
AssertionResult threw_nothing(const char* statement, const char* type);
AssertionResult threw_other(const char* statement, const char* type);
AssertionResult threw_any();
AssertionResult threw_nothing_of_any(const char* statement);
AssertionResult threw_when_not_to(const char* statement);

template <class Predicate, class... Values>
AssertionResult predicate(const char* predicate_text, std::initializer_list<const char*> texts,
                          const Predicate& predicate_function, const Values&... values) {
  if (predicate_function(values...)) return AssertionSuccess();
  return predicate_failure(predicate_text, texts, {::testing::detail::print(values)...});
}

// The calling thread's count of fatal failures in its running test.
unsigned fatal_failures();

// "with trace file:line: message", the line SCOPED_TRACE adds to the failures under it.
std::string trace_line(const char* file, int line, const Message& message);

template <class Suite, class T>
void run_test();
void run_phases(Test& test);

// What hands the run's events to the appended listeners (src/listeners.cpp).
struct ListenerBridge;

}  // namespace detail

// Predicate-formatters of GoogleTest's (EXPECT_PRED_FORMAT2): `a` <= `b` or almost equal to it;
// `needle` found in `haystack` or not (null strings find nothing and are found in nothing).
AssertionResult FloatLE(const char* a_text, const char* b_text, float a, float b);
AssertionResult DoubleLE(const char* a_text, const char* b_text, double a, double b);
AssertionResult IsSubstring(const char* needle_text, const char* haystack_text, const char* needle,
                            const char* haystack);
AssertionResult IsSubstring(const char* needle_text, const char* haystack_text, const std::string& needle,
                            const std::string& haystack);
AssertionResult IsNotSubstring(const char* needle_text, const char* haystack_text, const char* needle,
                               const char* haystack);
AssertionResult IsNotSubstring(const char* needle_text, const char* haystack_text, const std::string& needle,
                               const std::string& haystack);

// Compiles only when T1 and T2 are the same type.
template <class T1, class T2>
constexpr bool StaticAssertTypeEq() noexcept {
  static_assert(std::is_same_v<T1, T2>, "T1 and T2 are not the same type");
  return true;
}

// A test's fixture; TEST's tests derive from it directly, TEST_F's from the fixture named.
class Test {
 public:
  virtual ~Test();
  // Once before the suite's first test, and once after the run's last test.
  static void SetUpTestSuite() {}
  static void TearDownTestSuite() {}
  static void SetUpTestCase() {}
  static void TearDownTestCase() {}
  // Whether the running test has recorded a fatal failure (ASSERT_*, FAIL()), a nonfatal one, any.
  static bool HasFatalFailure();
  static bool HasNonfatalFailure();
  static bool HasFailure() { return HasFatalFailure() || HasNonfatalFailure(); }
  // Whether the running test asked to be skipped (GTEST_SKIP()).
  static bool IsSkipped();
  // Records the property key=value of the running test for the JUnit document
  // (harness::record_property: the test's own <testsuite> holds it), and writes
  // "RecordProperty key=value" to its captured output, shown with --show-output for a test that
  // passes and in the failure's report for one that fails.
  static void RecordProperty(const std::string& key, const std::string& value);
  static void RecordProperty(const std::string& key, long long value);

 protected:
  Test();
  virtual void SetUp();
  virtual void TearDown();

 private:
  virtual void TestBody() = 0;
  // SetUp, the body and TearDown, as GoogleTest runs them, then the skip asked for.
  void run_phases();
  friend void detail::run_phases(Test& test);
};

// How a test ended, or how the running test stands so far: for a listener's OnTestEnd and for a
// test that asks of itself (current_test_info()->result()->Failed() in TearDown).
class TestResult {
 public:
  bool Passed() const { return !skipped_ && !Failed(); }
  bool Skipped() const { return skipped_ && !Failed(); }
  bool Failed() const { return fatal_ || nonfatal_; }
  bool HasFatalFailure() const { return fatal_; }
  bool HasNonfatalFailure() const { return nonfatal_; }
  // Milliseconds the test ran, when the run measured it (0 otherwise, and while it runs).
  long long elapsed_time() const { return elapsed_ms_; }

 private:
  friend class TestInfo;
  friend class UnitTest;
  friend struct detail::ListenerBridge;
  bool fatal_ = false;
  bool nonfatal_ = false;
  bool skipped_ = false;
  long long elapsed_ms_ = 0;
};

// A test's names, as UnitTest::GetInstance()->current_test_info() gives them for the running test
// and a listener's OnTestStart and OnTestEnd for the test announced or finished.
class TestInfo {
 public:
  const char* test_suite_name() const { return suite_.c_str(); }
  const char* test_case_name() const { return suite_.c_str(); }
  const char* name() const { return name_.c_str(); }
  // A typed test's type, as the compiler names it ("int"); null for other tests.
  const char* type_param() const { return has_type_ ? param_.c_str() : nullptr; }
  // A value-parameterised test's value, as GoogleTest prints it ("1", "\"a b\"", "(false, 7)"); null for
  // other tests.
  const char* value_param() const { return has_value_ ? param_.c_str() : nullptr; }
  const char* file() const { return file_.c_str(); }
  int line() const { return line_; }
  // Whether the test runs (it is not DISABLED_ nor left out by the filter).
  bool should_run() const { return should_run_; }
  // For the running test: its record so far (read afresh by each call); for a listener: how it
  // ended.
  const TestResult* result() const;

 private:
  friend class UnitTest;
  friend struct detail::ListenerBridge;
  std::string suite_;
  std::string name_;
  std::string param_;
  std::string file_;
  int line_ = 0;
  bool has_type_ = false;
  bool has_value_ = false;
  bool should_run_ = true;
  bool live_ = false;
  mutable TestResult result_;
};

// A suite (the tests named "Suite.*"), as a listener's OnTestSuiteStart and OnTestSuiteEnd see it.
class TestSuite {
 public:
  TestSuite() = default;
  const char* name() const { return name_.c_str(); }
  // The suite's tests that the run has started so far (all of them, at OnTestSuiteEnd), and those
  // of them that passed, failed, were skipped.
  int test_to_run_count() const { return started_; }
  int successful_test_count() const { return passed_; }
  int failed_test_count() const { return failed_; }
  int skipped_test_count() const { return skipped_; }
  bool Passed() const { return failed_ == 0; }
  bool Failed() const { return failed_ != 0; }

 private:
  friend struct detail::ListenerBridge;
  friend class UnitTest;
  std::string name_;
  int started_ = 0;
  int passed_ = 0;
  int failed_ = 0;
  int skipped_ = 0;
};
using TestCase = TestSuite;

class UnitTest;
class TestPartResult;

// GoogleTest's events, for a listener to override, handed to the run with
// UnitTest::GetInstance()->listeners().Append(listener). The run calls them on its coordinating
// thread, one at a time and in the run's order (docs/coming-from-googletest.md): OnTestProgramStart,
// OnTestIterationStart, OnEnvironmentsSetUpStart/End, then per test OnTestSuiteStart (its suite's
// first), OnTestStart when the run announces it and OnTestEnd when it has finished, in the order
// tests finish, OnTestDisabled for a DISABLED_ one; after the last, OnTestSuiteEnd for each suite,
// OnEnvironmentsTearDownStart/End, OnTestIterationEnd, and OnTestProgramEnd after the last round.
// OnTestPartResult is not called: a failure's report is the harness's own.
class TestEventListener {
 public:
  virtual ~TestEventListener() = default;
  virtual void OnTestProgramStart(const UnitTest&) = 0;
  virtual void OnTestIterationStart(const UnitTest&, int) = 0;
  virtual void OnEnvironmentsSetUpStart(const UnitTest&) = 0;
  virtual void OnEnvironmentsSetUpEnd(const UnitTest&) = 0;
  virtual void OnTestSuiteStart(const TestSuite&) {}
  virtual void OnTestCaseStart(const TestSuite&) {}
  virtual void OnTestStart(const TestInfo&) = 0;
  virtual void OnTestDisabled(const TestInfo&) {}
  virtual void OnTestPartResult(const TestPartResult&) = 0;
  virtual void OnTestEnd(const TestInfo&) = 0;
  virtual void OnTestSuiteEnd(const TestSuite&) {}
  virtual void OnTestCaseEnd(const TestSuite&) {}
  virtual void OnEnvironmentsTearDownStart(const UnitTest&) = 0;
  virtual void OnEnvironmentsTearDownEnd(const UnitTest&) = 0;
  virtual void OnTestIterationEnd(const UnitTest&, int) = 0;
  virtual void OnTestProgramEnd(const UnitTest&) = 0;
};

// A listener that does nothing, to override only what one needs.
class EmptyTestEventListener : public TestEventListener {
 public:
  void OnTestProgramStart(const UnitTest&) override {}
  void OnTestIterationStart(const UnitTest&, int) override {}
  void OnEnvironmentsSetUpStart(const UnitTest&) override {}
  void OnEnvironmentsSetUpEnd(const UnitTest&) override {}
  void OnTestStart(const TestInfo&) override {}
  void OnTestPartResult(const TestPartResult&) override {}
  void OnTestEnd(const TestInfo&) override {}
  void OnEnvironmentsTearDownStart(const UnitTest&) override {}
  void OnEnvironmentsTearDownEnd(const UnitTest&) override {}
  void OnTestIterationEnd(const UnitTest&, int) override {}
  void OnTestProgramEnd(const UnitTest&) override {}
};

// The run's listeners, called in the order appended. The run owns what is appended and deletes it
// when the process ends normally. The harness writes its report itself (--format, --quiet,
// --gtest_output=xml): default_result_printer() and default_xml_generator() are listeners that do
// nothing, so that a suite may take them away (Release, after which they are null) or wrap them
// in a printer of its own; the harness's report stays as it is.
class TestEventListeners {
 public:
  TestEventListeners();
  TestEventListeners(const TestEventListeners&) = delete;
  TestEventListeners& operator=(const TestEventListeners&) = delete;
  ~TestEventListeners();
  void Append(TestEventListener* listener);
  // Takes `listener` back from the run (the caller owns it again); null when the run does not
  // hold it.
  TestEventListener* Release(TestEventListener* listener);
  TestEventListener* default_result_printer() const { return printer_; }
  TestEventListener* default_xml_generator() const { return xml_generator_; }

 private:
  friend struct detail::ListenerBridge;
  struct Appended;
  Appended* appended_ = nullptr;
  TestEventListener* printer_;
  TestEventListener* xml_generator_;
};

// The run, as a test or a listener asks about it.
class UnitTest {
 public:
  static UnitTest* GetInstance();
  // The calling thread's running test ("Suite" and "Name" of "Suite.Name"), null outside a test;
  // its suite, by name (its counts are the listeners' and read 0 here).
  const TestInfo* current_test_info() const;
  const TestSuite* current_test_suite() const;
  const TestSuite* current_test_case() const { return current_test_suite(); }
  TestEventListeners& listeners();
  // The declared tests (DISABLED_ ones too) and suites; the tests the run runs (after
  // --gtest_filter and the harness's own selection, once the run has started; before that, after
  // --gtest_filter), and, as far as the run has finished them, those that passed, failed, were
  // skipped (a test reads the count of tests finished before it, which on parallel threads is
  // no fixed number).
  int total_test_count() const;
  int total_test_suite_count() const;
  int test_suite_to_run_count() const;
  int test_to_run_count() const;
  int disabled_test_count() const;
  int successful_test_count() const;
  int failed_test_count() const;
  int skipped_test_count() const;
  bool Passed() const { return failed_test_count() == 0; }
  bool Failed() const { return failed_test_count() != 0; }
  // GoogleTest's older names.
  int total_test_case_count() const { return total_test_suite_count(); }
  int test_case_to_run_count() const { return test_suite_to_run_count(); }
  // The seed of --gtest_shuffle (--gtest_random_seed), 0 when not shuffled; the working directory
  // the program started in.
  int random_seed() const;
  const char* original_working_dir() const;
};

// A folder for temporary files, with a trailing separator: the run's own when the harness gives
// one (TEST_TMPDIR, TMPDIR), else the system's.
std::string TempDir();

// SCOPED_TRACE as an object: its line ends every failure report while it lives.
class ScopedTrace {
 public:
  template <class T>
  ScopedTrace(const char* file, int line, const T& message)
      : context_(detail::trace_line(file, line, Message() << message)) {}
  ScopedTrace(const ScopedTrace&) = delete;
  ScopedTrace& operator=(const ScopedTrace&) = delete;

 private:
  ::harness::context context_;
};

// A set-up and tear-down for the whole run: SetUp before the first test, TearDown after the last.
class Environment {
 public:
  virtual ~Environment() = default;
  virtual void SetUp() {}
  virtual void TearDown() {}
};

// Adds `environment`, which the run owns from then on, and returns it.
Environment* AddGlobalTestEnvironment(Environment* environment);

// GoogleTest's flags, as GTEST_FLAG(name), GTEST_FLAG_GET(name) and GTEST_FLAG_SET(name, value)
// name them. Each starts as its GTEST_<NAME> variable gives it (else GoogleTest's default);
// InitGoogleTest sets the ones its command line gives; RUN_ALL_TESTS runs as they then are, so
// that a value set in a suite's own main before RUN_ALL_TESTS acts as the command-line flag would.
// catch_exceptions, break_on_failure, print_time and death_test_style are read and without
// effect: the harness always catches exceptions, prints times with --report-time, and runs each
// death statement in a process of its own.
extern std::string FLAGS_gtest_filter;
extern bool FLAGS_gtest_list_tests;
extern std::string FLAGS_gtest_output;
extern int FLAGS_gtest_repeat;
extern bool FLAGS_gtest_shuffle;
extern int FLAGS_gtest_random_seed;
extern bool FLAGS_gtest_also_run_disabled_tests;
extern bool FLAGS_gtest_fail_fast;
extern bool FLAGS_gtest_brief;
extern std::string FLAGS_gtest_color;
// The three without effect may be set from any thread, as a fixture's SetUp sets them while other
// tests run beside it.
extern std::atomic<bool> FLAGS_gtest_catch_exceptions;
extern std::atomic<bool> FLAGS_gtest_break_on_failure;
extern std::atomic<bool> FLAGS_gtest_print_time;

namespace internal {

// What the calling thread writes to std::cout (CaptureStdout) or to std::cerr and std::clog
// (CaptureStderr) from now on, kept apart from the test's own captured output until
// GetCapturedStdout() / GetCapturedStderr() ends the capture and returns it. Per thread, as the
// harness's capture is, so tests on parallel threads capture only their own writes; printf and
// writes to the file descriptors are not captured. A capture still open when the test ends is
// dropped; starting one while one is open starts it afresh.
void CaptureStdout();
void CaptureStderr();
std::string GetCapturedStdout();
std::string GetCapturedStderr();

// The command line InitGoogleTest was given, GoogleTest's flags included; empty before it.
std::vector<std::string> GetArgvs();

}  // namespace internal

// Reads GoogleTest's flags (--gtest_*) out of the command line, leaving the others for the
// harness; an unknown --gtest_ flag ends the process with a usage error naming it.
void InitGoogleTest(int* argc, char** argv);
void InitGoogleTest();

namespace detail {

// Resets the calling thread's record of fatal failures, failures and skips, and sets up the global
// environments the first time.
void begin_test();

// The slot of the fixture Suite's set-up among the run's shared objects (harness::shared).
template <class Suite>
void*& suite_slot() {
  static void* made = nullptr;
  return made;
}
// What a suite's slot holds once it is set up.
void* suite_marker();

// Before a test of the test class T, of the fixture Suite, is made: the suite's set-up (once, the
// first test of the suite waiting for it; its tear-down after the run's last test), and
// begin_test. T's own static members call the fixture's SetUpTestSuite and TearDownTestSuite: as
// in GoogleTest, they may be protected.
template <class Suite, class T>
void begin_suite() {
  (void)::harness::detail::shared_object(suite_slot<Suite>(), &T::gtest_set_up_suite, &T::gtest_tear_down_suite);
  begin_test();
}

// The phases of `test` (Test::run_phases).
void run_phases(Test& test);

// One run of the test T of the fixture Suite.
template <class Suite, class T>
void run_test() {
  begin_suite<Suite, T>();
  T test;
  run_phases(test);
}

// The entry of TEST(suite, name): named "suite.name". Whether it is disabled (DISABLED_) is read
// when the run starts (RUN_ALL_TESTS), not by the compiler for each test.
constexpr ::harness::TestEntry entry(const char* name, std::size_t name_size, const char* file, std::size_t file_size,
                                     unsigned line, void (*function)()) {
  return ::harness::TestEntry{.name = std::string_view(name, name_size),
                              .source_file = std::string_view(file, file_size),
                              .start_line = line,
                              .start_col = 1,
                              .end_line = line,
                              .end_col = 1,
                              .function = function};
}

// Whether a test of `name` (the whole "Prefix/Suite.Name/label") is one GoogleTest disables.
bool disabled(std::string_view name);

}  // namespace detail

template <class T>
Message detail::MessageStart::operator<<(const T& value) const {
  Message message;
  message << value;
  return message;
}

}  // namespace testing

// Lists or runs the tests as the command line asks, with the harness's options and GoogleTest's
// flags alike, and ends the process with the run's status (0 when every test passed): it never
// returns.
int RUN_ALL_TESTS();

// GoogleTest's feature macros that suites test with #if, as they read on a platform with
// everything (GTEST_OS_* are not given), and the helpers of its interface that suites use.
#define GTEST_HAS_EXCEPTIONS 1
#define GTEST_HAS_RTTI 1
#define GTEST_HAS_STD_WSTRING 1
#define GTEST_HAS_STREAM_REDIRECTION 1
#define GTEST_HAS_TYPED_TEST 1
#define GTEST_HAS_TYPED_TEST_P 1
#define GTEST_HAS_PARAM_TEST 1
#define GTEST_IS_THREADSAFE 1
#define GTEST_LANG_CXX11 1
#define GTEST_API_
#define GTEST_ATTRIBUTE_UNUSED_ __attribute__((unused))
#define GTEST_DISALLOW_ASSIGN_(type) type& operator=(const type&) = delete
#define GTEST_DISALLOW_COPY_AND_ASSIGN_(type) \
  type(const type&) = delete;                 \
  GTEST_DISALLOW_ASSIGN_(type)

#define GTEST_DETAIL_CAT2_(a, b) a##b
#define GTEST_DETAIL_CAT_(a, b) GTEST_DETAIL_CAT2_(a, b)

// ---- Tests ----------------------------------------------------------------------------------------

// The members of a test class of the fixture `parent` that set its suite up and tear it down.
#define GTEST_DETAIL_SUITE_CALLS_(parent)                                   \
 public:                                                                    \
  static void* gtest_set_up_suite() {                                       \
    parent::SetUpTestCase();                                                \
    parent::SetUpTestSuite();                                               \
    return ::testing::detail::suite_marker();                               \
  }                                                                         \
  static void gtest_tear_down_suite(void*) {                                \
    parent::TearDownTestSuite();                                            \
    parent::TearDownTestCase();                                             \
    ::testing::detail::suite_slot<parent>() = nullptr;                      \
  }

// TEST's tests have no suite set-up (Test's is empty): `set_up` is GTEST_DETAIL_SUITE_CALLS_ and
// `begin` begin_suite for TEST_F, nothing and begin_test for TEST.
#define GTEST_DETAIL_TEST_(suite, name, parent, set_up, begin)                                             \
  class suite##_##name##_Test : public parent {                                                            \
    set_up                                                                                                 \
   public:                                                                                                 \
    suite##_##name##_Test() = default;                                                                     \
                                                                                                           \
   private:                                                                                                \
    void TestBody() override;                                                                              \
  };                                                                                                       \
  static void gtest_run_##suite##_##name() {                                                             \
    begin;                                                                                                 \
    suite##_##name##_Test test;                                                                            \
    ::testing::detail::run_phases(test);                                                                   \
  }                                                                                                        \
  HARNESS_DETAIL_PLACED static constexpr ::harness::TestEntry gtest_entry_##suite##_##name =                \
      ::testing::detail::entry(#suite "." #name, sizeof(#suite "." #name) - 1, __FILE__, sizeof(__FILE__) - 1, \
                               __LINE__, &gtest_run_##suite##_##name);                                     \
  HARNESS_DETAIL_REGISTER(gtest_##suite##_##name, gtest_entry_##suite##_##name)                            \
  void suite##_##name##_Test::TestBody()

#define GTEST_TEST(suite, name) GTEST_DETAIL_TEST_(suite, name, ::testing::Test, , ::testing::detail::begin_test())
#define TEST(suite, name) GTEST_TEST(suite, name)
#define TEST_F(fixture, name)                                       \
  GTEST_DETAIL_TEST_(fixture, name, fixture, GTEST_DETAIL_SUITE_CALLS_(fixture), \
                     (::testing::detail::begin_suite<fixture, fixture##_##name##_Test>()))

// ---- Assertions -----------------------------------------------------------------------------------

// Keeps an `else` after the macro from binding to its `if`.
#define GTEST_DETAIL_ELSE_BLOCKER_ \
  switch (0)                       \
  case 0:                          \
  default:

#define GTEST_DETAIL_REPORT_(severity, text) ::testing::detail::Reporter(severity, text) = ::testing::detail::MessageStart()
#define GTEST_DETAIL_NONFATAL_(text) GTEST_DETAIL_REPORT_(::testing::detail::Severity::nonfatal, text)
#define GTEST_DETAIL_FATAL_(text) return GTEST_DETAIL_REPORT_(::testing::detail::Severity::fatal, text)

// `expression` gives an AssertionResult or an Outcome.
#define GTEST_DETAIL_ASSERT_(expression, on_failure) \
  GTEST_DETAIL_ELSE_BLOCKER_                         \
  if (const auto gtest_ar = (expression))            \
    ;                                                \
  else                                               \
    on_failure(gtest_ar)

#define GTEST_DETAIL_BOOLEAN_(condition, text, actual, expected, on_failure)                    \
  GTEST_DETAIL_ELSE_BLOCKER_                                                                    \
  if (const auto& gtest_condition = (condition); static_cast<bool>(gtest_condition))           \
    ;                                                                                           \
  else                                                                                          \
    on_failure(::testing::detail::boolean_failure(gtest_condition, text, #actual, #expected))

#define EXPECT_TRUE(condition) GTEST_DETAIL_BOOLEAN_(condition, #condition, false, true, GTEST_DETAIL_NONFATAL_)
#define EXPECT_FALSE(condition) GTEST_DETAIL_BOOLEAN_(!(condition), #condition, true, false, GTEST_DETAIL_NONFATAL_)
#define ASSERT_TRUE(condition) GTEST_DETAIL_BOOLEAN_(condition, #condition, false, true, GTEST_DETAIL_FATAL_)
#define ASSERT_FALSE(condition) GTEST_DETAIL_BOOLEAN_(!(condition), #condition, true, false, GTEST_DETAIL_FATAL_)
#define GTEST_EXPECT_TRUE(condition) EXPECT_TRUE(condition)
#define GTEST_EXPECT_FALSE(condition) EXPECT_FALSE(condition)
#define GTEST_ASSERT_TRUE(condition) ASSERT_TRUE(condition)
#define GTEST_ASSERT_FALSE(condition) ASSERT_FALSE(condition)

#define EXPECT_PRED_FORMAT1(f, v1) GTEST_DETAIL_ASSERT_(f(#v1, v1), GTEST_DETAIL_NONFATAL_)
#define EXPECT_PRED_FORMAT2(f, v1, v2) GTEST_DETAIL_ASSERT_(f(#v1, #v2, v1, v2), GTEST_DETAIL_NONFATAL_)
#define EXPECT_PRED_FORMAT3(f, v1, v2, v3) GTEST_DETAIL_ASSERT_(f(#v1, #v2, #v3, v1, v2, v3), GTEST_DETAIL_NONFATAL_)
#define EXPECT_PRED_FORMAT4(f, v1, v2, v3, v4) \
  GTEST_DETAIL_ASSERT_(f(#v1, #v2, #v3, #v4, v1, v2, v3, v4), GTEST_DETAIL_NONFATAL_)
#define EXPECT_PRED_FORMAT5(f, v1, v2, v3, v4, v5) \
  GTEST_DETAIL_ASSERT_(f(#v1, #v2, #v3, #v4, #v5, v1, v2, v3, v4, v5), GTEST_DETAIL_NONFATAL_)
#define ASSERT_PRED_FORMAT1(f, v1) GTEST_DETAIL_ASSERT_(f(#v1, v1), GTEST_DETAIL_FATAL_)
#define ASSERT_PRED_FORMAT2(f, v1, v2) GTEST_DETAIL_ASSERT_(f(#v1, #v2, v1, v2), GTEST_DETAIL_FATAL_)
#define ASSERT_PRED_FORMAT3(f, v1, v2, v3) GTEST_DETAIL_ASSERT_(f(#v1, #v2, #v3, v1, v2, v3), GTEST_DETAIL_FATAL_)
#define ASSERT_PRED_FORMAT4(f, v1, v2, v3, v4) \
  GTEST_DETAIL_ASSERT_(f(#v1, #v2, #v3, #v4, v1, v2, v3, v4), GTEST_DETAIL_FATAL_)
#define ASSERT_PRED_FORMAT5(f, v1, v2, v3, v4, v5) \
  GTEST_DETAIL_ASSERT_(f(#v1, #v2, #v3, #v4, #v5, v1, v2, v3, v4, v5), GTEST_DETAIL_FATAL_)

#define GTEST_DETAIL_PRED_(on_failure, pred, texts, ...) \
  GTEST_DETAIL_ASSERT_(::testing::detail::predicate(#pred, texts, pred, __VA_ARGS__), on_failure)
#define EXPECT_PRED1(p, v1) GTEST_DETAIL_PRED_(GTEST_DETAIL_NONFATAL_, p, {#v1}, v1)
#define EXPECT_PRED2(p, v1, v2) GTEST_DETAIL_PRED_(GTEST_DETAIL_NONFATAL_, p, (GTEST_DETAIL_TEXTS_(#v1, #v2)), v1, v2)
#define EXPECT_PRED3(p, v1, v2, v3) \
  GTEST_DETAIL_PRED_(GTEST_DETAIL_NONFATAL_, p, (GTEST_DETAIL_TEXTS_(#v1, #v2, #v3)), v1, v2, v3)
#define EXPECT_PRED4(p, v1, v2, v3, v4) \
  GTEST_DETAIL_PRED_(GTEST_DETAIL_NONFATAL_, p, (GTEST_DETAIL_TEXTS_(#v1, #v2, #v3, #v4)), v1, v2, v3, v4)
#define EXPECT_PRED5(p, v1, v2, v3, v4, v5) \
  GTEST_DETAIL_PRED_(GTEST_DETAIL_NONFATAL_, p, (GTEST_DETAIL_TEXTS_(#v1, #v2, #v3, #v4, #v5)), v1, v2, v3, v4, v5)
#define ASSERT_PRED1(p, v1) GTEST_DETAIL_PRED_(GTEST_DETAIL_FATAL_, p, {#v1}, v1)
#define ASSERT_PRED2(p, v1, v2) GTEST_DETAIL_PRED_(GTEST_DETAIL_FATAL_, p, (GTEST_DETAIL_TEXTS_(#v1, #v2)), v1, v2)
#define ASSERT_PRED3(p, v1, v2, v3) \
  GTEST_DETAIL_PRED_(GTEST_DETAIL_FATAL_, p, (GTEST_DETAIL_TEXTS_(#v1, #v2, #v3)), v1, v2, v3)
#define ASSERT_PRED4(p, v1, v2, v3, v4) \
  GTEST_DETAIL_PRED_(GTEST_DETAIL_FATAL_, p, (GTEST_DETAIL_TEXTS_(#v1, #v2, #v3, #v4)), v1, v2, v3, v4)
#define ASSERT_PRED5(p, v1, v2, v3, v4, v5) \
  GTEST_DETAIL_PRED_(GTEST_DETAIL_FATAL_, p, (GTEST_DETAIL_TEXTS_(#v1, #v2, #v3, #v4, #v5)), v1, v2, v3, v4, v5)
// The argument texts as one initializer list, whose commas the macro must not split.
#define GTEST_DETAIL_TEXTS_(...) std::initializer_list<const char*>{__VA_ARGS__}

#define EXPECT_EQ(a, b) EXPECT_PRED_FORMAT2(::testing::detail::compare_eq, a, b)
#define EXPECT_NE(a, b) EXPECT_PRED_FORMAT2(::testing::detail::compare_ne, a, b)
#define EXPECT_LT(a, b) EXPECT_PRED_FORMAT2(::testing::detail::compare_lt, a, b)
#define EXPECT_LE(a, b) EXPECT_PRED_FORMAT2(::testing::detail::compare_le, a, b)
#define EXPECT_GT(a, b) EXPECT_PRED_FORMAT2(::testing::detail::compare_gt, a, b)
#define EXPECT_GE(a, b) EXPECT_PRED_FORMAT2(::testing::detail::compare_ge, a, b)
#define ASSERT_EQ(a, b) ASSERT_PRED_FORMAT2(::testing::detail::compare_eq, a, b)
#define ASSERT_NE(a, b) ASSERT_PRED_FORMAT2(::testing::detail::compare_ne, a, b)
#define ASSERT_LT(a, b) ASSERT_PRED_FORMAT2(::testing::detail::compare_lt, a, b)
#define ASSERT_LE(a, b) ASSERT_PRED_FORMAT2(::testing::detail::compare_le, a, b)
#define ASSERT_GT(a, b) ASSERT_PRED_FORMAT2(::testing::detail::compare_gt, a, b)
#define ASSERT_GE(a, b) ASSERT_PRED_FORMAT2(::testing::detail::compare_ge, a, b)
#define GTEST_ASSERT_EQ(a, b) ASSERT_EQ(a, b)
#define GTEST_ASSERT_NE(a, b) ASSERT_NE(a, b)
#define GTEST_ASSERT_LT(a, b) ASSERT_LT(a, b)
#define GTEST_ASSERT_LE(a, b) ASSERT_LE(a, b)
#define GTEST_ASSERT_GT(a, b) ASSERT_GT(a, b)
#define GTEST_ASSERT_GE(a, b) ASSERT_GE(a, b)

#define GTEST_DETAIL_STR_(compare, a, b, on_failure)                                                      \
  GTEST_DETAIL_ASSERT_(::testing::detail::compare(#a, #b, ::testing::detail::c_text(a), ::testing::detail::c_text(b)), \
                       on_failure)
#define EXPECT_STREQ(a, b) GTEST_DETAIL_STR_(compare_str_eq, a, b, GTEST_DETAIL_NONFATAL_)
#define EXPECT_STRNE(a, b) GTEST_DETAIL_STR_(compare_str_ne, a, b, GTEST_DETAIL_NONFATAL_)
#define EXPECT_STRCASEEQ(a, b) GTEST_DETAIL_STR_(compare_str_case_eq, a, b, GTEST_DETAIL_NONFATAL_)
#define EXPECT_STRCASENE(a, b) GTEST_DETAIL_STR_(compare_str_case_ne, a, b, GTEST_DETAIL_NONFATAL_)
#define ASSERT_STREQ(a, b) GTEST_DETAIL_STR_(compare_str_eq, a, b, GTEST_DETAIL_FATAL_)
#define ASSERT_STRNE(a, b) GTEST_DETAIL_STR_(compare_str_ne, a, b, GTEST_DETAIL_FATAL_)
#define ASSERT_STRCASEEQ(a, b) GTEST_DETAIL_STR_(compare_str_case_eq, a, b, GTEST_DETAIL_FATAL_)
#define ASSERT_STRCASENE(a, b) GTEST_DETAIL_STR_(compare_str_case_ne, a, b, GTEST_DETAIL_FATAL_)

#define EXPECT_FLOAT_EQ(a, b) EXPECT_PRED_FORMAT2(::testing::detail::compare_float_eq, a, b)
#define EXPECT_DOUBLE_EQ(a, b) EXPECT_PRED_FORMAT2(::testing::detail::compare_double_eq, a, b)
#define ASSERT_FLOAT_EQ(a, b) ASSERT_PRED_FORMAT2(::testing::detail::compare_float_eq, a, b)
#define ASSERT_DOUBLE_EQ(a, b) ASSERT_PRED_FORMAT2(::testing::detail::compare_double_eq, a, b)
#define EXPECT_NEAR(a, b, error) EXPECT_PRED_FORMAT3(::testing::detail::compare_near, a, b, error)
#define ASSERT_NEAR(a, b, error) ASSERT_PRED_FORMAT3(::testing::detail::compare_near, a, b, error)

// The statement runs in a lambda of the enclosing scope, so that its outcome is one value.
#define GTEST_DETAIL_THROW_(statement, type, on_failure)                                   \
  GTEST_DETAIL_ASSERT_(([&]() -> ::testing::AssertionResult {                               \
                         try {                                                              \
                           statement;                                                       \
                         } catch (const type&) {                                            \
                           return ::testing::AssertionSuccess();                            \
                         } catch (...) {                                                    \
                           return ::testing::detail::threw_other(#statement, #type);        \
                         }                                                                  \
                         return ::testing::detail::threw_nothing(#statement, #type);        \
                       }()),                                                                \
                       on_failure)
#define GTEST_DETAIL_ANY_THROW_(statement, on_failure)                                  \
  GTEST_DETAIL_ASSERT_(([&]() -> ::testing::AssertionResult {                            \
                         try {                                                           \
                           statement;                                                    \
                         } catch (...) {                                                 \
                           return ::testing::detail::threw_any();                        \
                         }                                                               \
                         return ::testing::detail::threw_nothing_of_any(#statement);     \
                       }()),                                                             \
                       on_failure)
#define GTEST_DETAIL_NO_THROW_(statement, on_failure)                                \
  GTEST_DETAIL_ASSERT_(([&]() -> ::testing::AssertionResult {                         \
                         try {                                                        \
                           statement;                                                 \
                         } catch (...) {                                              \
                           return ::testing::detail::threw_when_not_to(#statement);   \
                         }                                                            \
                         return ::testing::AssertionSuccess();                        \
                       }()),                                                          \
                       on_failure)
#define EXPECT_THROW(statement, type) GTEST_DETAIL_THROW_(statement, type, GTEST_DETAIL_NONFATAL_)
#define ASSERT_THROW(statement, type) GTEST_DETAIL_THROW_(statement, type, GTEST_DETAIL_FATAL_)
#define EXPECT_ANY_THROW(statement) GTEST_DETAIL_ANY_THROW_(statement, GTEST_DETAIL_NONFATAL_)
#define ASSERT_ANY_THROW(statement) GTEST_DETAIL_ANY_THROW_(statement, GTEST_DETAIL_FATAL_)
#define EXPECT_NO_THROW(statement) GTEST_DETAIL_NO_THROW_(statement, GTEST_DETAIL_NONFATAL_)
#define ASSERT_NO_THROW(statement) GTEST_DETAIL_NO_THROW_(statement, GTEST_DETAIL_FATAL_)

#define GTEST_DETAIL_NO_FATAL_FAILURE_(statement, on_failure)                                             \
  GTEST_DETAIL_ELSE_BLOCKER_                                                                               \
  if (const unsigned gtest_fatal_before = ::testing::detail::fatal_failures();                            \
      ([&] { statement; }(), ::testing::detail::fatal_failures() == gtest_fatal_before))                  \
    ;                                                                                                      \
  else                                                                                                     \
    on_failure("Expected: " #statement " doesn't generate new fatal failures in the current thread.\n"   \
               "  Actual: it does.")
#define EXPECT_NO_FATAL_FAILURE(statement) GTEST_DETAIL_NO_FATAL_FAILURE_(statement, GTEST_DETAIL_NONFATAL_)
#define ASSERT_NO_FATAL_FAILURE(statement) GTEST_DETAIL_NO_FATAL_FAILURE_(statement, GTEST_DETAIL_FATAL_)

#define GTEST_FAIL() GTEST_DETAIL_FATAL_("Failed")
#define FAIL() GTEST_FAIL()
#define ADD_FAILURE() GTEST_DETAIL_NONFATAL_("Failed")
#define ADD_FAILURE_AT(file, line)                                                                    \
  ::testing::detail::Reporter(::testing::detail::Severity::nonfatal, "Failed", ::testing::detail::at(file, line)) = \
      ::testing::detail::MessageStart()
#define GTEST_FAIL_AT(file, line)                                                                    \
  return ::testing::detail::Reporter(::testing::detail::Severity::fatal, "Failed", ::testing::detail::at(file, line)) = \
             ::testing::detail::MessageStart()
#define GTEST_SUCCEED() GTEST_DETAIL_REPORT_(::testing::detail::Severity::success, "")
#define SUCCEED() GTEST_SUCCEED()
#define GTEST_SKIP() return GTEST_DETAIL_REPORT_(::testing::detail::Severity::skip, "")

#define SCOPED_TRACE(message)                                   \
  const ::harness::context GTEST_DETAIL_CAT_(gtest_trace_, __LINE__)( \
      ::testing::detail::trace_line(__FILE__, __LINE__, ::testing::Message() << (message)))

#include "gtest/gtest-death-test.h"
#include "gtest/gtest-param-test.h"
#include "gtest/gtest-typed-test.h"
#include "gtest/gtest_prod.h"
