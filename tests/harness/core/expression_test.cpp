// HARNESS_CHECK and HARNESS_EXPECT: a comparison shows both operands by check_eq's rules, any
// other expression its value; the message streamed after the macro follows, formatted only on
// failure; the report names the macro's place; a HARNESS_EXPECT in a test goes on, a
// HARNESS_CHECK ends it; both are one statement in an unbraced if/else.

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/context.hpp"
#include "harness/core/capture.hpp"
#include "tests/support/check_outcomes.hpp"
#include "harness/core/running_test.hpp"
#include "harness/expression.hpp"

namespace expression_test {

// Counts how often it is written to a stream, by value_text or by a message.
struct Counted {
  int value;
  bool operator==(const Counted&) const = default;
};
int times_written = 0;
std::ostream& operator<<(std::ostream& out, const Counted& counted) {
  ++times_written;
  return out << "Counted(" << counted.value << ")";
}

int f(int x) { return x + 1; }

}  // namespace expression_test

namespace {

using namespace expression_test;

using check_outcomes::expect_outcomes;
using check_outcomes::failure_of;
using check_outcomes::Failure;
using check_outcomes::Case;

TEST(ExpressionCheck, ComparisonsShowBothOperands) {
  expect_outcomes({
      {"== holds", [] { HARNESS_CHECK(f(1) == 2); }, nullptr},
      {"==", [] { int x = 1; HARNESS_CHECK(f(x) == 3); }, "HARNESS_CHECK failed: f(x) == 3\n  left: 2\n right: 3"},
      {"!=", [] { HARNESS_CHECK('a' != 'a'); }, "HARNESS_CHECK failed: 'a' != 'a'\n  left: 'a'\n right: 'a'"},
      {"<", [] { HARNESS_CHECK(3.0 < 3.0); }, "HARNESS_CHECK failed: 3.0 < 3.0\n  left: 3\n right: 3"},
      {"<= holds at equality", [] { HARNESS_CHECK(3 <= 3); }, nullptr},
      {"<=", [] { HARNESS_CHECK(std::string("b") <= "a"); },
       "HARNESS_CHECK failed: std::string(\"b\") <= \"a\"\n  left: \"b\"\n right: \"a\""},
      {">", [] { HARNESS_CHECK(0.1 + 0.2 > 0.4); }, "HARNESS_CHECK failed: 0.1 + 0.2 > 0.4\n  left: 0.30000000000000004\n right: 0.4"},
      {">=", [] { HARNESS_EXPECT(1 >= 2); }, "HARNESS_EXPECT failed: 1 >= 2\n  left: 1\n right: 2"},
      // The operators that bind more tightly are computed first, as the language does.
      {"arithmetic on both sides", [] { int a = 3; HARNESS_CHECK(a + 1 == 2 * a - 1); },
       "HARNESS_CHECK failed: a + 1 == 2 * a - 1\n  left: 4\n right: 5"},
      {"shift", [] { HARNESS_CHECK(1 << 3 == 4); }, "HARNESS_CHECK failed: 1 << 3 == 4\n  left: 8\n right: 4"},
      {"vector", [] { const std::vector<int> v{1, 2}; HARNESS_CHECK(v == std::vector<int>{1, 3}); },
       "HARNESS_CHECK failed: v == std::vector<int>{1, 3}\n  left: [1, 2]\n right: [1, 3]"},
      {"optional against a value", [] { HARNESS_CHECK(std::optional<int>() == 3); },
       "HARNESS_CHECK failed: std::optional<int>() == 3\n  left: nullopt\n right: 3"},
      {"pointer against nullptr", [] { int n = 0; int* p = &n; HARNESS_CHECK(p != nullptr); }, nullptr},
      {"null pointer against nullptr", [] { int* p = nullptr; HARNESS_CHECK(p != nullptr); },
       "HARNESS_CHECK failed: p != nullptr\n  left: nullptr\n right: nullptr"},
  });
}

// Integers compare by value whatever their signedness, two C strings by their text: the rules
// of check_eq, not those of the built-in operators.
TEST(ExpressionCheck, ComparisonsFollowTheRulesOfCheckEq) {
  static char buffer[] = "abc";  // another copy of the text than the literals'
  static const char* const null_text = nullptr;
  expect_outcomes({
      {"-1 < 0u", [] { HARNESS_CHECK(-1 < 0u); }, nullptr},
      {"size() against an int", [] { const std::vector<int> v(3); HARNESS_CHECK(v.size() == 3); }, nullptr},
      {"uint8_t against an int", [] { HARNESS_CHECK(std::uint8_t{200} == 200); }, nullptr},
      {"-1 against UINT_MAX", [] { HARNESS_CHECK(-1 == UINT_MAX); },
       "HARNESS_CHECK failed: -1 == UINT_MAX\n  left: -1\n right: 4294967295"},
      {"uint64 max < -1", [] { HARNESS_CHECK(std::uint64_t{18446744073709551615u} < std::int64_t{-1}); },
       "HARNESS_CHECK failed: std::uint64_t{18446744073709551615u} < std::int64_t{-1}\n"
       "  left: 18446744073709551615\n right: -1"},
      {"two C strings, same text elsewhere", [] { HARNESS_CHECK(buffer == static_cast<const char*>("abc")); }, nullptr},
      {"two C strings ordered by text", [] { HARNESS_CHECK(buffer < "abd"); }, nullptr},
      {"two C strings that differ", [] { HARNESS_CHECK(buffer != "abc"); },
       "HARNESS_CHECK failed: buffer != \"abc\"\n  left: \"abc\"\n right: \"abc\""},
      {"null C string", [] { HARNESS_CHECK(null_text == "x"); },
       "HARNESS_CHECK failed: null_text == \"x\"\n  left: nullptr\n right: \"x\""},
  });
}

TEST(ExpressionCheck, OtherExpressionsShowTheirValue) {
  expect_outcomes({
      {"true", [] { HARNESS_CHECK(true); }, nullptr},
      {"false", [] { const bool ok = false; HARNESS_CHECK(ok); }, "HARNESS_CHECK failed: ok\n value: false"},
      {"negation", [] { const bool ok = true; HARNESS_EXPECT(!ok); }, "HARNESS_EXPECT failed: !ok\n value: false"},
      {"pointer", [] { const int* p = nullptr; HARNESS_CHECK(p); }, "HARNESS_CHECK failed: p\n value: nullptr"},
      {"pointer that is set", [] { const int n = 0; const int* p = &n; HARNESS_CHECK(p); }, nullptr},
      {"optional", [] { const std::optional<int> o; HARNESS_CHECK(o); }, "HARNESS_CHECK failed: o\n value: nullopt"},
      {"number", [] { HARNESS_CHECK(7 % 7); }, "HARNESS_CHECK failed: 7 % 7\n value: 0"},
      {"bitwise and", [] { const unsigned flags = 0b1010; HARNESS_CHECK(flags & 0b0100u); },
       "HARNESS_CHECK failed: flags & 0b0100u\n value: 0"},
      {"bitwise and that holds", [] { const unsigned flags = 0b1010; HARNESS_CHECK(flags & 0b0010u); }, nullptr},
      {"&& in parentheses, as a whole", [] { const int* p = nullptr; HARNESS_CHECK((p != nullptr && *p == 1)); },
       "HARNESS_CHECK failed: (p != nullptr && *p == 1)\n value: false"},
  });
}

TEST(ExpressionCheck, StreamedMessageFollowsTheValues) {
  expect_outcomes({
      {"values as an ostream writes them", [] {
         const std::string file = "notes.txt";
         HARNESS_CHECK(1 == 2) << "row " << 7 << ' ' << file << ", " << 0.5 << std::endl << "next line";
       },
       "HARNESS_CHECK failed: 1 == 2\n  left: 1\n right: 2\nrow 7 notes.txt, 0.5\nnext line"},
      {"a plain expression", [] { HARNESS_EXPECT(false) << "why"; }, "HARNESS_EXPECT failed: false\n value: false\nwhy"},
      {"an empty message adds no line", [] { HARNESS_CHECK(false) << ""; }, "HARNESS_CHECK failed: false\n value: false"},
      {"holds, message unused", [] { HARNESS_CHECK(2 == 2) << "row 7"; }, nullptr},
  });
}

// A check that holds writes nothing: neither its operands nor its message; a failed one writes
// each once.
TEST(ExpressionCheck, NothingIsFormattedWhenTheCheckHolds) {
  times_written = 0;
  HARNESS_CHECK(Counted{1} == Counted{1}) << Counted{2};
  HARNESS_EXPECT(Counted{1} != Counted{2}) << Counted{3} << Counted{4};
  EXPECT_EQ(times_written, 0);
  const std::optional<Failure> failure = failure_of([] { HARNESS_CHECK(Counted{1} == Counted{2}) << Counted{3}; });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, "HARNESS_CHECK failed: Counted{1} == Counted{2}\n  left: Counted(1)\n right: Counted(2)\n"
                              "Counted(3)");
  EXPECT_EQ(times_written, 3);
}

// The report is written as fail() writes it, head and contexts included, at the position of the
// macro's name (GCC gives it; clang's end of the macro is counted back for a check on one line).
TEST(ExpressionCheck, ReportNamesTheMacrosPlaceAndTheContexts) {
  struct Where {
    const char* what;
    std::function<void()> body;
    unsigned line;
    unsigned column;
  };
  // Each body is written on the line it names, its macro at the column it names.
  const Where cases[] = {
      {"check", [] { HARNESS_CHECK(1 == 2); }, __LINE__, 22},
      {"expect", [] { HARNESS_EXPECT(false) << "x"; }, __LINE__, 23},
      {"check, indented", [] {   HARNESS_CHECK(f(1) != 2); }, __LINE__, 34},
  };
  for (const Where& c : cases) {
    const std::optional<Failure> failure = failure_of(c.body);
    ASSERT_TRUE(failure) << c.what;
    EXPECT_STREQ(failure->location.file, __FILE__) << c.what;
    EXPECT_EQ(failure->location.line, c.line) << c.what;
    EXPECT_EQ(failure->location.column, c.column) << c.what;
  }

  const std::optional<Failure> failure = failure_of([] {
    harness::context row("row", 3);
    HARNESS_CHECK(f(2) == 4) << "the message";
  });
  ASSERT_TRUE(failure);
  const std::string at = "panicked at " + std::string(failure->location.file) + ":" +
                         std::to_string(failure->location.line) + ":" + std::to_string(failure->location.column) +
                         ":\n";
  EXPECT_NE(failure->report.find(at + "HARNESS_CHECK failed: f(2) == 4\n  left: 3\n right: 4\nthe message\n"
                                      "with row = 3\n"),
            std::string::npos)
      << failure->report;
}

// In a running test a HARNESS_EXPECT records its failure and the body goes on; a HARNESS_CHECK
// ends the body once its message is collected.
TEST(ExpressionCheck, ExpectGoesOnCheckEndsTheTest) {
  harness::detail::RunningTest test;
  const harness::detail::RunningTestScope scope(test);
  harness::CaptureScope capture;
  std::vector<int> reached;
  try {
    HARNESS_EXPECT(1 == 2) << "first";
    reached.push_back(1);
    HARNESS_CHECK(3 == 4) << "second " << [&] { reached.push_back(2); return 2; }();
    reached.push_back(3);
  } catch (const harness::TestFailure& failure) {
    EXPECT_EQ(failure.message(), "HARNESS_CHECK failed: 3 == 4\n  left: 3\n right: 4\nsecond 2");
  }
  EXPECT_EQ(reached, (std::vector<int>{1, 2}));
  EXPECT_EQ(test.first_failure(), "HARNESS_EXPECT failed: 1 == 2\n  left: 1\n right: 2\nfirst");
  const std::string report = capture.finish().str();
  EXPECT_NE(report.find("HARNESS_EXPECT failed: 1 == 2"), std::string::npos) << report;
  EXPECT_NE(report.find("HARNESS_CHECK failed: 3 == 4"), std::string::npos) << report;
}

// Each macro is one statement: an else after it belongs to the caller's if (and, the dev build
// treating warnings as errors, draws no warning of an ambiguous else).
TEST(ExpressionCheck, OneStatementInAnUnbracedIfElse) {
  const auto branch = [](bool first) {
    std::vector<std::string> taken;
    if (first)
      HARNESS_EXPECT(taken.empty()) << "first";
    else
      taken.push_back("else");
    if (!first) HARNESS_CHECK(taken.size() == 1u); else taken.push_back("second else");
    return taken;
  };
  EXPECT_EQ(branch(true), (std::vector<std::string>{"second else"}));
  EXPECT_EQ(branch(false), (std::vector<std::string>{"else"}));
}

}  // namespace
