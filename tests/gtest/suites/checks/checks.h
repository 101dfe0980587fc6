// A project's own assertion helpers, as many projects keep them beside their tests: the library
// the checks suite tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace checks {

// Whether `text` is a palindrome, ignoring case.
inline bool IsPalindrome(const std::string& text) {
  for (size_t i = 0, j = text.size(); i < j; ++i, --j) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(text[j - 1]))) {
      return false;
    }
  }
  return true;
}

// A predicate-formatter: both vectors of the same size and each pair within `tolerance`.
inline ::testing::AssertionResult VectorsNear(const char* a_expr, const char* b_expr, const char* tolerance_expr,
                                              const std::vector<double>& a, const std::vector<double>& b,
                                              double tolerance) {
  if (a.size() != b.size()) {
    return ::testing::AssertionFailure() << a_expr << " and " << b_expr << " differ in size: " << a.size()
                                         << " vs " << b.size();
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::fabs(a[i] - b[i]) > tolerance) {
      return ::testing::AssertionFailure() << a_expr << "[" << i << "] = " << a[i] << " and " << b_expr << "["
                                           << i << "] = " << b[i] << " differ by more than " << tolerance_expr;
    }
  }
  return ::testing::AssertionSuccess();
}

// The project's own assertion: both halves of a key=value line.
inline void ExpectKeyValue(const std::string& line, const std::string& key, const std::string& value) {
  SCOPED_TRACE(::testing::Message() << "line \"" << line << "\"");
  const size_t equals = line.find('=');
  ASSERT_NE(equals, std::string::npos) << "no '=' in the line";
  EXPECT_EQ(line.substr(0, equals), key);
  EXPECT_EQ(line.substr(equals + 1), value);
}

}  // namespace checks
