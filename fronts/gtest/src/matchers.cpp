// The out-of-line parts of GoogleTest's matchers: their words, regular expressions, floating-point
// nearness and the one-to-one matching of UnorderedElementsAre.

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale>
#include <regex>

#include "fronts/gtest/src/front_state.hpp"

namespace testing::detail {
namespace {

// Does the comparing and wording behind the matchers: text by regular expression or without regard
// to case, floating-point nearness, failure messages, and the pairing of elements with matchers.
// almost_equal settles NaN first and leaves the rest to within_four_ulps, which measures distance
// between bit patterns. perfect_matching takes a finished table of which element fits which
// matcher and calls augment for one row after another, all sharing one owner list. Nothing is kept
// between calls except the flag that regex_matches has done its one-time preparation.
template <class Bits, class Float>
bool within_four_ulps(Float a, Float b) {
  // Floats store sign and magnitude, so raw bits of negatives run backwards. This maps them to one
  // rising unsigned scale: for 32 bits, +0.0 (0x00000000) and -0.0 (0x80000000) both become
  // 0x80000000, and the negative next to zero (0x80000001) becomes 0x7FFFFFFF.
  const auto biased = [](Float value) {
    Bits bits;
    // Copying the bytes is the defined way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    constexpr Bits SIGN = Bits(1) << (sizeof(Bits) * 8 - 1);
    return (bits & SIGN) != 0 ? ~bits + 1 : bits | SIGN;
  };
  const Bits x = biased(a);
  const Bits y = biased(b);
  // Subtracts the smaller from the larger, as an unsigned difference would otherwise wrap. From
  // 1.0f (0x3F800000), 0x3F800004 is still near and 0x3F800005 is not.
  return (x >= y ? x - y : y - x) <= 4;
}

// Kuhn's augmenting paths: whether element `row` can take a matcher, moving others as needed.
bool augment(const std::vector<std::vector<bool>>& matches, std::size_t row, std::vector<bool>& seen,
             std::vector<std::size_t>& owner) {
  for (std::size_t column = 0; column < owner.size(); ++column) {
    if (!matches[row][column] || seen[column]) continue;
    // Marked before the recursion, so that a chain of moves cannot come back to this column and
    // loop.
    seen[column] = true;
    // SIZE_MAX marks a free column. If row 0 fits columns 0 and 1 and row 1 fits only 0, row 0
    // first takes 0; row 1 then makes it move to 1 and takes 0 itself.
    if (owner[column] == SIZE_MAX || augment(matches, owner[column], seen, owner)) {
      owner[column] = row;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string quoted(std::string_view text) { return ::harness::value_text(text); }

bool regex_matches(std::string_view text, const std::string& regex, bool whole) {
  // The C++ runtime fills the table of its ctype<char>::narrow on first use of each character,
  // which two threads compiling expressions at once would write together: filled whole, once,
  // before any expression is compiled.
  static const bool narrowed = [] {
    const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
    for (int c = 0; c < 256; ++c) (void)ctype.narrow(static_cast<char>(c), '\0');
    return true;
  }();
  (void)narrowed;
  // Compiled anew on each call; a malformed expression throws std::regex_error from here.
  const std::regex pattern(regex, std::regex::extended);
  const std::string subject(text);
  // For "abbc" and "b+", the search succeeds but the whole match does not.
  return whole ? std::regex_match(subject, pattern) : std::regex_search(subject, pattern);
}

bool regex_found(std::string_view text, const std::string& regex, bool whole) {
  return regex_matches(text, regex, whole);
}

// Folds only the ASCII letters A to Z, whatever the locale. Other bytes must be identical, so
// accented letters in UTF-8 that differ in case are unequal.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool almost_equal(double a, double b, bool nan_equal) {
  // NaN has to be settled before the bits are compared, since two NaNs with the same bits would
  // have distance 0 and pass even without nan_equal.
  if (std::isnan(a) || std::isnan(b)) return nan_equal && std::isnan(a) && std::isnan(b);
  return within_four_ulps<std::uint64_t>(a, b);
}

bool almost_equal(float a, float b, bool nan_equal) {
  if (std::isnan(a) || std::isnan(b)) return nan_equal && std::isnan(a) && std::isnan(b);
  return within_four_ulps<std::uint32_t>(a, b);
}

// Turns a matcher's name into words for its description: "IsEven" and "is_even" both become "is
// even". Digits get no space before them. `name` must be a null-terminated string.
std::string words_of(const char* name) {
  std::string words;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c >= 'A' && *c <= 'Z') {
      if (!words.empty()) words += ' ';
      words += static_cast<char>(*c - 'A' + 'a');
    } else if (*c == '_') {
      words += ' ';
    } else {
      words += *c;
    }
  }
  return words;
}

AssertionResult match_failure(const char* expression, const std::string& value, const std::string& description,
                              const std::string& explanation) {
  std::string text = std::string("Value of: ") + expression + "\nExpected: " + description + "\n  Actual: " + value;
  // The explanation continues the "Actual" line after the value; an empty one leaves no trailing
  // comma.
  if (!explanation.empty()) text += ", " + explanation;
  return failed_with(std::move(text));
}

std::string elements_description(const std::vector<std::string>& descriptions) {
  if (descriptions.empty()) return "is empty";
  std::string text = "has " + std::to_string(descriptions.size()) +
                     (descriptions.size() == 1 ? " element where" : " elements where");
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    text += "\nelement #" + std::to_string(i) + " " + descriptions[i] + (i + 1 < descriptions.size() ? "," : "");
  }
  return text;
}

std::string unordered_description(const std::vector<std::string>& descriptions) {
  if (descriptions.empty()) return "is empty";
  std::string text = "has " + std::to_string(descriptions.size()) +
                     " elements and there exists some permutation of elements such that:";
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    text += "\n - element #" + std::to_string(i) + " " + descriptions[i] + (i + 1 < descriptions.size() ? ", and" : "");
  }
  return text;
}

// Rows are elements and columns matchers, and each row must have at least `columns` entries. True
// means that every row got a column of its own. With fewer rows than columns it can be true with
// matchers left over, so equal counts are for the caller to ensure.
bool perfect_matching(const std::vector<std::vector<bool>>& matches, std::size_t columns) {
  std::vector<std::size_t> owner(columns, SIZE_MAX);
  for (std::size_t row = 0; row < matches.size(); ++row) {
    // Fresh for each row, because a column tried in vain for one row may be reachable for the
    // next; `owner` carries over.
    std::vector<bool> seen(columns, false);
    if (!augment(matches, row, seen, owner)) return false;
  }
  return true;
}

}  // namespace testing::detail
