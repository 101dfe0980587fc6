// GoogleTest's assertions on the harness: their failure texts, the record of a running test's
// failures and skip, and the fixture's run.

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "fronts/gtest/src/front_state.hpp"
#include "harness/core/capture.hpp"
#include "harness/core/failure_value.hpp"
#include "harness/core/running_test.hpp"
#include "platform/system.hpp"

namespace testing {
namespace detail {
namespace {

// What the calling thread's running test has recorded through the front: ASSERT_* and FAIL()
// count as fatal, the others as not; a skip waits for the fixture's TearDown.
struct TestRecord {
  // A count, not a flag, so that code reading fatal_failures() before and after a statement can
  // tell whether that statement added one.
  unsigned fatal = 0;
  bool nonfatal = false;
  bool skipped = false;
  std::string skip_reason;
  unsigned death_statements = 0;
};
// Each thread has its own record: a failure reported on another thread counts there, and
// Test::HasFatalFailure() on the test's thread doesn't see it.
thread_local TestRecord record;

// The calling thread's CaptureStdout and CaptureStderr, while open.
struct StreamCapture {
  std::string text;
  // Declared after text, so a diversion still open is destroyed before the string it was given.
  std::optional<::harness::StreamDiversion> diversion;

  // Starting again while a capture is open closes that one and drops its text. The reset comes
  // before the clear, so that nothing of the old diversion can end up in the new text.
  void start(bool standard_error) {
    diversion.reset();
    text.clear();
    diversion.emplace(standard_error, text);
  }
  std::string end() {
    // The diversion closes before the text is taken, so that the text is complete. With no capture
    // open this does nothing, which lets begin_test() and run_phases() call end() unconditionally.
    diversion.reset();
    // The moved-from string is left in an unspecified state; start() clears it before it is used
    // again.
    return std::move(text);
  }
};
// One object for each stream, so both can be captured at the same time and ended in either order.
thread_local StreamCapture stdout_capture;
thread_local StreamCapture stderr_capture;

// Puts a line break only between two parts that both have text: "a" and "b" give "a\nb", while ""
// and "b" give just "b".
std::string joined(std::string text, const std::string& more) {
  if (more.empty()) return text;
  if (!text.empty()) text += '\n';
  text += more;
  return text;
}

// "  a\n    Which is: 1\n", the line of the value left out when it reads as the expression does.
void append_operand(std::string& text, const char* expression, const std::string& value) {
  // The line break leads, so the operand can follow a heading that has none, and the finished text
  // doesn't end in one.
  text += "\n  ";
  text += expression;
  // Compares contents, not addresses. For an operand written 5 with the value "5" the second line
  // is left out; for n with the value "4" it is added.
  if (value != expression) {
    text += "\n    Which is: ";
    text += value;
  }
}

// The type and words of the exception being handled, for "it throws ...": a harness failure or
// skip is not the statement's own and goes on its way.
std::string thrown_description() {
  // Call this only inside a catch handler: the bare throw below ends the program through
  // std::terminate when no exception is being handled.
  const std::exception_ptr thrown = std::current_exception();
  try {
    throw;
  } catch (const ::harness::TestFailure&) {
    // Leaves this function and its caller, so no AssertionResult is made. These two handlers must
    // stay ahead of the general ones, which would otherwise take the exception and describe it.
    throw;
  } catch (const ::harness::TestSkipped&) {
    throw;
  } catch (const std::exception& error) {
    return ::harness::exception_type_name(thrown) + " with description \"" + error.what() + "\"";
  } catch (...) {
    return "an exception of type " + ::harness::exception_type_name(thrown);
  }
}

bool equal_ignoring_case(const char* a, const char* b) {
  // With at least one null, the pointers are equal only if both are null. So null matches null,
  // but not the empty string.
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    // Folds only the ASCII letters, whatever the locale: 'A' is 65, and 65 - 65 + 97 gives 97,
    // 'a'. Other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(*a) != lower(*b)) return false;
  }
  // The loop stops at the end of the shorter text, so both must have ended here: "ab" against
  // "abc" compares '\0' with 'c' and is unequal.
  return *a == *b;
}

bool equal_text(const char* a, const char* b) {
  // strcmp must not be given null, so nulls are settled first, by the same rule as in
  // equal_ignoring_case.
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

bool equal_wide(const wchar_t* a, const wchar_t* b, bool ignoring_case) {
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != L'\0' && *b != L'\0'; ++a, ++b) {
    // Unlike the narrow comparison, folding here goes through towlower and so follows the current
    // C locale.
    if (ignoring_case ? std::towlower(static_cast<std::wint_t>(*a)) != std::towlower(static_cast<std::wint_t>(*b))
                      : *a != *b) {
      return false;
    }
  }
  return *a == *b;
}

// L"..." with printable ASCII as it is and every other character by its number, so that the text
// reads the same whatever the locale.
std::string wide_text(const wchar_t* text) {
  if (text == nullptr) return "nullptr";
  std::string shown = "L\"";
  for (; *text != L'\0'; ++text) {
    // Works on single wchar_t units: where wchar_t has 16 bits, a character stored as a surrogate
    // pair is shown as two numbers.
    const auto c = static_cast<std::uint32_t>(*text);
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      constexpr char DIGITS[] = "0123456789ABCDEF";
      std::string digits;
      // Takes the hexadecimal digits from the lowest up and puts each in front: 233 gives 9, then
      // 14 as E, so the text gets \xE9.
      for (std::uint32_t rest = c; rest != 0 || digits.empty(); rest /= 16) {
        digits.insert(digits.begin(), DIGITS[rest % 16]);
      }
      shown += "\\x" + digits;
    }
  }
  return shown + '"';
}

// Distance in units in the last place, on the sign-and-magnitude bits made monotonic.
template <class Bits, class Float>
Bits ulp_distance(Float a, Float b) {
  static_assert(sizeof(Bits) == sizeof(Float));
  const auto biased = [](Float value) {
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr Bits SIGN = Bits(1) << (sizeof(Bits) * 8 - 1);
    // Moves negative values below the middle and the others above it, in numeric order. As floats,
    // +0 and -0 both become 0x80000000, the smallest positive value 0x80000001 and the smallest
    // negative one 0x7FFFFFFF, so those last two are 2 apart.
    return (bits & SIGN) != 0 ? ~bits + 1 : bits | SIGN;
  };
  const Bits x = biased(a);
  const Bits y = biased(b);
  // Bits is unsigned, so the smaller is taken from the larger; the other way round would wrap to a
  // huge distance.
  return x >= y ? x - y : y - x;
}

template <class Bits, class Float>
AssertionResult almost_equal(const char* a_text, const char* b_text, Float a, Float b) {
  constexpr Bits MAX_ULPS = 4;
  // NaN must be ruled out first, because its bits have a distance too, and a NaN would be 0 away
  // from itself. For floats, 0x3F800000 (1.0) and 0x3F800004 are 4 apart and pass; 0x3F800005
  // fails.
  if (!std::isnan(a) && !std::isnan(b) && ulp_distance<Bits>(a, b) <= MAX_ULPS) return AssertionSuccess();
  return equality_failure(a_text, b_text, print(a), print(b), false);
}

// GlobalEnvironments: made with the first test, destroyed after the last (harness::shared).
std::vector<Environment*>& environments() {
  // Made on first use, so an environment can be registered from the initializer of a global in
  // another source file, whatever the order of initialization.
  static std::vector<Environment*> registered;
  return registered;
}
struct EnvironmentsSetUp {
  // Sets up in the order of registration. It walks the list once, so environments have to be
  // registered before the first test begins.
  EnvironmentsSetUp() {
    for (Environment* environment : environments()) environment->SetUp();
  }
  ~EnvironmentsSetUp() {
    // Tears down in reverse order, so an environment can rely on those registered before it until
    // its own TearDown is done.
    for (auto environment = environments().rbegin(); environment != environments().rend(); ++environment) {
      (*environment)->TearDown();
      // The list owns its environments, so each must come from new and must not be deleted
      // elsewhere.
      delete *environment;
    }
    environments().clear();
  }
};

// Where an exception a phase threw is reported: the test's own declaration.
::harness::SourceLocation test_position() {
  const ::harness::detail::RunningTest* test = ::harness::detail::running_test();
  if (test == nullptr) return ::harness::SourceLocation::current();
  // The entry's file is a view of a literal or of a string kept for the run: NUL-terminated.
  return ::harness::SourceLocation{test->entry->source_file.data(), test->entry->start_line, test->entry->start_col};
}

}  // namespace

void append_text(std::string& text, std::string_view piece) { text.append(piece); }
void append_signed(std::string& text, long long value) { text += std::to_string(value); }
void append_unsigned(std::string& text, unsigned long long value) { text += std::to_string(value); }
// A manipulator such as std::endl is a function on a stream, so a temporary stream runs it and the
// characters it wrote are kept, here "\n". Formatting state set on that stream is lost with it.
void append_manipulator(std::string& text, std::ostream& (*manipulator)(std::ostream&)) {
  std::ostringstream out;
  out << manipulator;
  text += std::move(out).str();
}

// The string is allocated here and freed by the Reporter that reports the outcome, in its
// operator=.
Outcome failed_outcome(std::string text) { return Outcome{new std::string(std::move(text))}; }

// An assertion with nothing streamed to it takes the same path as one with a message, with an
// empty text.
void Reporter::operator=(MessageStart) const { *this = Message(); }

// The assignment is what makes the report. Since << binds more tightly than =, everything streamed
// after the assertion is already in message when this runs.
void Reporter::operator=(const Message& message) const {
  // Takes ownership before the first return, so the text is freed on each path below. The pointer
  // stays in the Reporter, so a Reporter that owns a text must be assigned to only once.
  const std::unique_ptr<std::string> owned(owned_);
  // A process started for a death statement reports nothing: the test's own run reports it all.
  if (death_child()) return;
  switch (severity_) {
    case Severity::success:
      return;
    case Severity::skip:
      // Only noted here: Test::run_phases() passes the skip to the harness after TearDown, and
      // only if nothing failed. A later skip replaces the reason of an earlier one.
      record.skipped = true;
      record.skip_reason = message.GetString();
      return;
    case Severity::fatal:
    case Severity::nonfatal:
      break;
  }
  // A text built for this failure goes before the fixed one, and the streamed message follows on a
  // line of its own.
  std::string text = joined(owned ? *owned : std::string(text_), message.GetString());
  // Caught by EXPECT_FATAL_FAILURE and the like: the statement's failure, not the test's.
  if (FailureInterceptor::caught(severity_ == Severity::fatal, text + ::harness::context_lines())) return;
  // run_phases() reads the fatal count after SetUp to decide whether the body runs; a nonfatal
  // failure doesn't hold the body back.
  if (severity_ == Severity::fatal) {
    ++record.fatal;
  } else {
    record.nonfatal = true;
  }
  ::harness::record_failure(std::move(text), at_);
}

AssertionResult failed_with(std::string text) { return AssertionFailure() << text; }

Outcome boolean_failure(const char* message, const char* expression, const char* actual, const char* expected) {
  std::string text = std::string("Value of: ") + expression + "\n  Actual: " + actual;
  // An empty message adds no parentheses. With "too small" the line reads "Actual: false (too
  // small)".
  if (*message != '\0') text += std::string(" (") + message + ")";
  text += std::string("\nExpected: ") + expected;
  return failed_outcome(std::move(text));
}

Outcome equality_outcome(const char* a_text, const char* b_text, const std::string& a, const std::string& b) {
  // Builds the full AssertionResult and takes its text, so the wording stays in one place for
  // outcomes and for predicate formatters.
  return failed_outcome(equality_failure(a_text, b_text, a, b, false).failure_message());
}

Outcome relation_outcome(const char* a_text, const char* b_text, const char* relation, const std::string& a,
                         const std::string& b) {
  return failed_outcome(relation_failure(a_text, b_text, relation, a, b).failure_message());
}

AssertionResult equality_failure(const char* a_text, const char* b_text, const std::string& a, const std::string& b,
                                 bool ignoring_case) {
  // For n holding 4 compared with 5, the text is this heading, then "  n", "    Which is: 4" and "
  // 5", each on its own line.
  std::string text = "Expected equality of these values:";
  append_operand(text, a_text, a);
  append_operand(text, b_text, b);
  if (ignoring_case) text += "\nIgnoring case";
  return failed_with(std::move(text));
}

AssertionResult relation_failure(const char* a_text, const char* b_text, const char* relation, const std::string& a,
                                 const std::string& b) {
  // Gives, for example, "Expected: (a) < (b), actual: 3 vs 2".
  return failed_with(std::string("Expected: (") + a_text + ") " + relation + " (" + b_text + "), actual: " + a +
                     " vs " + b);
}

AssertionResult predicate_failure(const char* predicate, std::initializer_list<const char*> texts,
                                  std::initializer_list<std::string> values) {
  std::string text = std::string(predicate) + "(";
  bool first = true;
  for (const char* argument : texts) {
    if (!first) text += ", ";
    text += argument;
    first = false;
  }
  text += ") evaluates to false, where";
  // Walks the values in step with the expressions, so there must be at least as many values as
  // texts. For is_even(n) with n 3 the last line is "n evaluates to 3".
  auto value = values.begin();
  for (const char* argument : texts) {
    text += std::string("\n") + argument + " evaluates to " + *value;
    ++value;
  }
  return failed_with(std::move(text));
}

AssertionResult compare_str_eq(const char* a_text, const char* b_text, const char* a, const char* b) {
  if (equal_text(a, b)) return AssertionSuccess();
  return equality_failure(a_text, b_text, print(a), print(b), false);
}

AssertionResult compare_str_ne(const char* a_text, const char* b_text, const char* a, const char* b) {
  if (!equal_text(a, b)) return AssertionSuccess();
  // Both texts are printed although they are equal, since the expressions alone don't show what
  // the shared value was.
  return relation_failure(a_text, b_text, "!=", print(a), print(b));
}

AssertionResult compare_str_case_eq(const char* a_text, const char* b_text, const char* a, const char* b) {
  if (equal_ignoring_case(a, b)) return AssertionSuccess();
  return equality_failure(a_text, b_text, print(a), print(b), true);
}

AssertionResult compare_str_case_ne(const char* a_text, const char* b_text, const char* a, const char* b) {
  if (!equal_ignoring_case(a, b)) return AssertionSuccess();
  // Written out instead of using relation_failure, because the note about case belongs between the
  // expressions and the values.
  return failed_with(std::string("Expected: (") + a_text + ") != (" + b_text + ") (ignoring case), actual: " +
                     print(a) + " vs " + print(b));
}

AssertionResult compare_str_eq(const char* a_text, const char* b_text, const wchar_t* a, const wchar_t* b) {
  if (equal_wide(a, b, false)) return AssertionSuccess();
  // Wide operands go through wide_text, which also shows a null pointer as nullptr.
  return equality_failure(a_text, b_text, wide_text(a), wide_text(b), false);
}

AssertionResult compare_str_ne(const char* a_text, const char* b_text, const wchar_t* a, const wchar_t* b) {
  if (!equal_wide(a, b, false)) return AssertionSuccess();
  return relation_failure(a_text, b_text, "!=", wide_text(a), wide_text(b));
}

AssertionResult compare_str_case_eq(const char* a_text, const char* b_text, const wchar_t* a, const wchar_t* b) {
  if (equal_wide(a, b, true)) return AssertionSuccess();
  return equality_failure(a_text, b_text, wide_text(a), wide_text(b), true);
}

AssertionResult compare_str_case_ne(const char* a_text, const char* b_text, const wchar_t* a, const wchar_t* b) {
  if (!equal_wide(a, b, true)) return AssertionSuccess();
  return failed_with(std::string("Expected: (") + a_text + ") != (" + b_text + ") (ignoring case), actual: " +
                     wide_text(a) + " vs " + wide_text(b));
}

AssertionResult compare_float_eq(const char* a_text, const char* b_text, float a, float b) {
  // The integer type must be as wide as the floating-point type, which ulp_distance checks at
  // compile time.
  return almost_equal<std::uint32_t>(a_text, b_text, a, b);
}

AssertionResult compare_double_eq(const char* a_text, const char* b_text, double a, double b) {
  return almost_equal<std::uint64_t>(a_text, b_text, a, b);
}

AssertionResult compare_near(const char* a_text, const char* b_text, const char* error_text, double a, double b,
                             double error) {
  const double difference = std::fabs(a - b);
  // Equality is tested first because infinity minus infinity is NaN, which is not <= error. If
  // either value is NaN, both tests are false and the check fails. The bound is inclusive: 1.0 and
  // 1.5 with an error of 0.5 pass.
  if (a == b || difference <= error) return AssertionSuccess();
  return failed_with(std::string("The difference between ") + a_text + " and " + b_text + " is " + print(difference) +
                     ", which exceeds " + error_text + ", where\n" + a_text + " evaluates to " + print(a) + ",\n" +
                     b_text + " evaluates to " + print(b) + ", and\n" + error_text + " evaluates to " + print(error) +
                     ".");
}

AssertionResult threw_nothing(const char* statement, const char* type) {
  return failed_with(std::string("Expected: ") + statement + " throws an exception of type " + type +
                     ".\n  Actual: it throws nothing.");
}

AssertionResult threw_other(const char* statement, const char* type) {
  // Has to run inside the handler that caught the exception. A harness failure or skip leaves from
  // here, so it isn't reported as the wrong type.
  const std::string description = thrown_description();
  return failed_with(std::string("Expected: ") + statement + " throws an exception of type " + type +
                     ".\n  Actual: it throws " + description + ".");
}

// The description is thrown away; the call is made so that a harness failure or skip travels on
// and doesn't count as the expected exception.
AssertionResult threw_any() {
  (void)thrown_description();
  return AssertionSuccess();
}

AssertionResult threw_nothing_of_any(const char* statement) {
  return failed_with(std::string("Expected: ") + statement + " throws an exception.\n  Actual: it doesn't.");
}

AssertionResult threw_when_not_to(const char* statement) {
  const std::string description = thrown_description();
  return failed_with(std::string("Expected: ") + statement + " doesn't throw an exception.\n  Actual: it throws " +
                     description + ".");
}

unsigned fatal_failures() { return record.fatal; }

// Increments before returning, so the first death statement of a test gets 1; begin_test() starts
// the count again.
unsigned next_death_index() { return ++record.death_statements; }

std::string trace_line(const char* file, int line, const Message& message) {
  return std::string("trace ") + file + ":" + std::to_string(line) + ": " + message.GetString();
}

void begin_test() {
  // Must run on the thread that will run the test, because the record and both captures belong to
  // the calling thread. Without it, a thread used for several tests would carry failures and skips
  // over.
  record = TestRecord{};
  (void)stdout_capture.end();
  (void)stderr_capture.end();
  // With no environment registered, the shared object isn't created at all.
  if (!environments().empty()) (void)::harness::shared<EnvironmentsSetUp>();
}

void run_phases(Test& test) {
  // A capture the test left open closes with it, on its own thread: a diversion still open when
  // the thread ends would be undone by a thread-local destructor after the thread's other
  // thread-local storage is gone (MinGW frees it first).
  struct CloseCaptures {
    ~CloseCaptures() {
      (void)stdout_capture.end();
      (void)stderr_capture.end();
    }
  } close_captures;
  // run_phases() can leave by an exception, so the captures are closed by a destructor and not by
  // statements after this call.
  test.run_phases();
}

void* suite_marker() {
  // Only the address matters: it is unique in the program and stays the same for its whole run.
  static char marker;
  return &marker;
}

bool disabled(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view suite = name.substr(0, dot);
  // Without the check for a missing dot, npos + 1 would wrap to 0 and the whole name would be
  // taken as the test's name as well as the suite's.
  const std::string_view test = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  // The prefix counts at the start of the suite, after a slash in it, or at the start of the test:
  // "DISABLED_A.x", "P/DISABLED_A.x/0" and "A.DISABLED_x" match, "A.x_DISABLED_" doesn't.
  return suite.starts_with("DISABLED_") || suite.find("/DISABLED_") != std::string_view::npos ||
         test.starts_with("DISABLED_");
}

}  // namespace detail

namespace {

template <class Float>
AssertionResult less_or_almost_equal(const char* a_text, const char* b_text, Float a, Float b) {
  // A NaN operand makes this false and is then refused by the equality check as well, so the
  // comparison fails.
  if (a < b) return AssertionSuccess();
  // Both branches are compiled for both types, hence the casts, but only the one that fits the
  // size of Float runs. The text of a failed equality is dropped in favour of the <= wording
  // below.
  if (const AssertionResult equal = sizeof(Float) == sizeof(float)
                                        ? detail::compare_float_eq(a_text, b_text, static_cast<float>(a),
                                                                   static_cast<float>(b))
                                        : detail::compare_double_eq(a_text, b_text, a, b)) {
    return AssertionSuccess();
  }
  return detail::failed_with(std::string("Expected: (") + a_text + ") <= (" + b_text + ")\n  Actual: " +
                             detail::print(a) + " vs " + detail::print(b));
}

AssertionResult substring(bool expected, const char* needle_text, const char* haystack_text, const char* needle,
                          const char* haystack) {
  // strstr must not be given null. A null on either side counts as not found, so IsSubstring fails
  // and IsNotSubstring succeeds. An empty needle is found in every non-null haystack.
  const bool found = needle != nullptr && haystack != nullptr && std::strstr(haystack, needle) != nullptr;
  if (found == expected) return AssertionSuccess();
  return detail::failed_with(std::string("Value of: ") + needle_text + "\n  Actual: " + detail::print(needle) +
                             "\nExpected: " + (expected ? "a substring of " : "not a substring of ") + haystack_text +
                             "\nWhich is: " + detail::print(haystack));
}

}  // namespace

AssertionResult FloatLE(const char* a_text, const char* b_text, float a, float b) {
  return less_or_almost_equal(a_text, b_text, a, b);
}
AssertionResult DoubleLE(const char* a_text, const char* b_text, double a, double b) {
  return less_or_almost_equal(a_text, b_text, a, b);
}
AssertionResult IsSubstring(const char* needle_text, const char* haystack_text, const char* needle,
                            const char* haystack) {
  return substring(true, needle_text, haystack_text, needle, haystack);
}
AssertionResult IsSubstring(const char* needle_text, const char* haystack_text, const std::string& needle,
                            const std::string& haystack) {
  // Passed as C strings, so the search and the printed values end at the first NUL character in
  // either string.
  return substring(true, needle_text, haystack_text, needle.c_str(), haystack.c_str());
}
AssertionResult IsNotSubstring(const char* needle_text, const char* haystack_text, const char* needle,
                               const char* haystack) {
  return substring(false, needle_text, haystack_text, needle, haystack);
}
AssertionResult IsNotSubstring(const char* needle_text, const char* haystack_text, const std::string& needle,
                               const std::string& haystack) {
  return substring(false, needle_text, haystack_text, needle.c_str(), haystack.c_str());
}

AssertionResult AssertionSuccess() { return AssertionResult(true); }
AssertionResult AssertionFailure() { return AssertionResult(false); }
AssertionResult AssertionFailure(const Message& message) { return AssertionFailure() << message.GetString(); }

Message& Message::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
  detail::append_manipulator(text_, manipulator);
  return *this;
}

Test::Test() = default;
Test::~Test() = default;
void Test::SetUp() {}
void Test::TearDown() {}

bool Test::HasFatalFailure() { return detail::record.fatal != 0; }
bool Test::HasNonfatalFailure() { return detail::record.nonfatal; }
// A failure outweighs a skip: a test that did both isn't reported as skipped.
bool Test::IsSkipped() { return detail::record.skipped && !HasFailure(); }

void Test::RecordProperty(const std::string& key, const std::string& value) {
  // In the JUnit document, and in the test's output as before, where --show-output shows it.
  // Where no test runs (a suite's main before RUN_ALL_TESTS), the output line is all there is.
  if (!::harness::current_test_name().empty()) ::harness::record_property(key, value);
  ::harness::write_thread_stderr("RecordProperty " + key + "=" + value + "\n");
}

void Test::RecordProperty(const std::string& key, long long value) { RecordProperty(key, std::to_string(value)); }

void Test::run_phases() {
  // GoogleTest's order: TearDown runs whatever SetUp and the body did. An exception is a fatal
  // failure of its phase; a harness check's failure or skip ends the test once TearDown has run.
  std::exception_ptr ending;
  // Runs one phase and keeps its exceptions from stopping the later ones. Calling through the
  // member pointer is still virtual, so the fixture's override runs.
  const auto guarded = [&](void (Test::*phase)(), const char* where) {
    try {
      (this->*phase)();
    } catch (const ::harness::TestFailure&) {
      // The first ending is kept: one thrown by TearDown doesn't replace one from SetUp or the
      // body.
      if (!ending) ending = std::current_exception();
    } catch (const ::harness::TestSkipped&) {
      if (!ending) ending = std::current_exception();
    } catch (const std::exception& error) {
      const std::exception_ptr thrown = std::current_exception();
      // Reported at once and not stored in ending, so nothing is rethrown for it; the count it
      // adds is what stops the body after a throwing SetUp.
      detail::Reporter(detail::Severity::fatal,
                       detail::failed_outcome("C++ exception of type " + ::harness::exception_type_name(thrown) +
                                              " with description \"" + error.what() + "\" thrown in " + where + "."),
                       detail::test_position()) = Message();
    } catch (...) {
      const std::exception_ptr thrown = std::current_exception();
      detail::Reporter(detail::Severity::fatal,
                       detail::failed_outcome("C++ exception of type " + ::harness::exception_type_name(thrown) +
                                              " thrown in " + where + "."),
                       detail::test_position()) = Message();
    }
  };
  guarded(&Test::SetUp, "SetUp()");
  // The body is left out after a harness exception, a fatal failure or a skip in SetUp. A nonfatal
  // failure there lets it run.
  if (!ending && !HasFatalFailure() && !detail::record.skipped) guarded(&Test::TestBody, "the test body");
  guarded(&Test::TearDown, "TearDown()");
  // Comes before the skip, so a harness failure isn't hidden by a GTEST_SKIP recorded in the same
  // test.
  if (ending) std::rethrow_exception(ending);
  if (detail::record.skipped && !HasFailure()) ::harness::skip(detail::record.skip_reason);
}

UnitTest* UnitTest::GetInstance() {
  static UnitTest instance;
  return &instance;
}

const TestInfo* UnitTest::current_test_info() const {
  // One object for each thread, refilled by each call: the pointer stays valid, but what it shows
  // changes when this thread asks again in a later test.
  thread_local TestInfo info;
  const std::string_view name = ::harness::current_test_name();
  if (name.empty()) return nullptr;
  // Splits at the first dot: "Suite.Case/0" becomes the suite "Suite" and the name "Case/0".
  const std::size_t dot = name.find('.');
  info.suite_ = std::string(name.substr(0, dot));
  info.name_ = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
  const detail::Parameter* parameter = detail::parameter_of(name);
  // A parameter is either a type or a value, so at most one of the two flags is set, and both are
  // false for a test without one.
  info.has_type_ = parameter != nullptr && parameter->is_type;
  info.has_value_ = parameter != nullptr && !parameter->is_type;
  info.param_ = parameter != nullptr ? parameter->text : std::string();
  const ::harness::detail::RunningTest* test = ::harness::detail::running_test();
  info.file_ = test != nullptr ? std::string(test->entry->source_file) : std::string();
  info.line_ = test != nullptr ? static_cast<int>(test->entry->start_line) : 0;
  // Makes result() read the thread's current record, so that failures recorded after this call
  // show too.
  info.live_ = true;
  return &info;
}

const TestSuite* UnitTest::current_test_suite() const {
  thread_local TestSuite suite;
  const TestInfo* info = current_test_info();
  if (info == nullptr) return nullptr;
  suite.name_ = info->test_suite_name();
  return &suite;
}

const TestResult* TestInfo::result() const {
  // A live result is refreshed on each request, from the record of the thread that asks; one that
  // isn't live keeps the values it holds.
  if (live_) {
    result_.fatal_ = Test::HasFatalFailure();
    result_.nonfatal_ = Test::HasNonfatalFailure();
    // The plain flag, so it can be true beside a failure, where Test::IsSkipped() gives false.
    result_.skipped_ = detail::record.skipped;
  }
  return &result_;
}

std::string TempDir() {
  for (const char* variable : {"TEST_TMPDIR", "TMPDIR", "TEMP", "TMP"}) {
    // The first variable that is set and not empty wins, in the order listed.
    if (const std::optional<std::string> folder = platform::get_env(variable); folder && !folder->empty()) {
      // Callers can append a file name directly: "/tmp" becomes "/tmp/", while a folder already
      // ending in either slash is left as it is.
      return folder->back() == '/' || folder->back() == '\\' ? *folder : *folder + "/";
    }
  }
  return platform::path_bytes(std::filesystem::temp_directory_path()) + "/";
}

Environment* AddGlobalTestEnvironment(Environment* environment) {
  // From here the list owns the environment and deletes it after its TearDown. Null is ignored and
  // handed back.
  if (environment != nullptr) detail::environments().push_back(environment);
  return environment;
}

namespace internal {

void CaptureStdout() { detail::stdout_capture.start(false); }
void CaptureStderr() { detail::stderr_capture.start(true); }
// Reading also ends the capture, so later output goes its usual way until CaptureStdout() is
// called again.
std::string GetCapturedStdout() { return detail::stdout_capture.end(); }
std::string GetCapturedStderr() { return detail::stderr_capture.end(); }

}  // namespace internal
}  // namespace testing
