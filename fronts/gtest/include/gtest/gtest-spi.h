#pragma once
// GoogleTest's checks of assertions themselves: EXPECT_FATAL_FAILURE and EXPECT_NONFATAL_FAILURE
// (and their _ON_ALL_THREADS forms), for a project that tests its own assertion helpers.
//
//     EXPECT_NONFATAL_FAILURE(ExpectSorted(v), "element 2 is out of order");
//
// The statement runs with the calling thread's failures caught rather than recorded in the running
// test: the check passes when exactly one failure of the kind asked (ASSERT_*/FAIL() is fatal, the
// others not) was caught and its text (SCOPED_TRACE lines included) contains `substring`. The
// statement may use the enclosing scope's variables (GoogleTest's fatal form does not let it).
// Failures on other threads are not caught: the _ON_ALL_THREADS forms are these.
#pragma GCC system_header

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace testing {
namespace detail {

// While it lives, the failures that the calling thread's assertions report are kept in it instead
// of being recorded in the running test; the one made last catches them.
class FailureInterceptor {
 public:
  FailureInterceptor();
  ~FailureInterceptor();
  FailureInterceptor(const FailureInterceptor&) = delete;
  FailureInterceptor& operator=(const FailureInterceptor&) = delete;

  // Whether exactly one failure, fatal or not as `fatal` says, was caught and it contains
  // `substring`; else the failure naming what was caught.
  AssertionResult judged(bool fatal, const char* statement, const std::string& substring) const;

  // For the front's assertions: keeps a failure, with its `text`, in the calling thread's innermost
  // interceptor; false when the thread has none (the failure is then the running test's).
  static bool caught(bool fatal, std::string text);

 private:
  struct Caught {
    bool fatal;
    std::string text;
  };
  std::vector<Caught> caught_;
  FailureInterceptor* outer_;
};

}  // namespace detail
}  // namespace testing

#define GTEST_DETAIL_EXPECT_FAILURE_(statement, text, substring, fatal)                        \
  GTEST_DETAIL_ELSE_BLOCKER_                                                                    \
  if (const ::testing::AssertionResult gtest_ar = [&]() -> ::testing::AssertionResult {         \
        const ::testing::detail::FailureInterceptor gtest_interceptor;                          \
        [&]() { statement; }();                                                                 \
        return gtest_interceptor.judged(fatal, text, ::std::string(substring));                 \
      }())                                                                                      \
    ;                                                                                           \
  else                                                                                          \
    GTEST_DETAIL_NONFATAL_(gtest_ar)

// The statement's text is taken here, before its macros expand.
#define EXPECT_FATAL_FAILURE(statement, substring) \
  GTEST_DETAIL_EXPECT_FAILURE_(statement, #statement, substring, true)
#define EXPECT_NONFATAL_FAILURE(statement, substring) \
  GTEST_DETAIL_EXPECT_FAILURE_(statement, #statement, substring, false)
#define EXPECT_FATAL_FAILURE_ON_ALL_THREADS(statement, substring) EXPECT_FATAL_FAILURE(statement, substring)
#define EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(statement, substring) EXPECT_NONFATAL_FAILURE(statement, substring)
