// The matchers' out-of-line parts: regular expressions, text search, ULP distance, the pairing of
// unordered_elements_are, and the report of a failed check_that.

#include "harness/matchers.hpp"

#include <atomic>
#include <bit>
#include <cstdint>
#include <regex>
#include <stdexcept>
#include <vector>

namespace harness {

// One compiled expression with its owner count. The count starts at 1 for the matcher that
// compiles it, and whichever owner brings it down to 0 deletes it.
struct RegexMatcher::Compiled {
  explicit Compiled(const std::string& pattern) : regex(pattern, std::regex::ECMAScript) {}
  std::regex regex;
  // Copies of a matcher share one compiled expression, and may be copied on other threads.
  std::atomic<std::size_t> owners{1};
};

// The expression is built from pattern_, since the parameter has been moved from by then. When
// compiling throws, the destructor does not run, so it never meets the null compiled_.
RegexMatcher::RegexMatcher(std::string pattern) : pattern_(std::move(pattern)), compiled_(nullptr) {
  try {
    compiled_ = new Compiled(pattern_);
  } catch (const std::regex_error& error) {
    // std::regex_error would make every caller that handles it include <regex>.
    throw std::invalid_argument("invalid regular expression " + value_text(pattern_) + ": " + error.what());
  }
}

RegexMatcher::RegexMatcher(const RegexMatcher& other) noexcept
    : pattern_(other.pattern_), compiled_(other.compiled_) {
  // Relaxed is enough here: `other` holds a count of its own, so the expression cannot go away
  // meanwhile.
  compiled_->owners.fetch_add(1, std::memory_order_relaxed);
}

RegexMatcher& RegexMatcher::operator=(const RegexMatcher& other) noexcept {
  if (this != &other) {
    other.compiled_->owners.fetch_add(1, std::memory_order_relaxed);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last owner.
    // acq_rel makes the other owners' uses of the expression happen before the delete.
    if (compiled_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete compiled_;
    pattern_ = other.pattern_;
    compiled_ = other.compiled_;
  }
  return *this;
}

RegexMatcher::~RegexMatcher() {
  if (compiled_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete compiled_;
}

bool RegexMatcher::matches_text(std::string_view text) const {
  // regex_match needs the whole text to match: the pattern "b" does not match "abc".
  return std::regex_match(text.begin(), text.end(), compiled_->regex);
}

namespace detail {

// An empty `part` is found in every text, the empty one included.
bool text_contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A negated ordering keeps its "not" instead of turning into the opposite relation: with a NaN,
// "is not less than" holds where "is greater than or equal to" would not.
std::string_view relation_words(Comparison comparison, bool negated) {
  switch (comparison) {
    case Comparison::eq: return negated ? "is not equal to " : "is equal to ";
    case Comparison::ne: return negated ? "is equal to " : "is not equal to ";
    case Comparison::lt: return negated ? "is not less than " : "is less than ";
    case Comparison::le: return negated ? "is not less than or equal to " : "is less than or equal to ";
    case Comparison::gt: return negated ? "is not greater than " : "is greater than ";
    case Comparison::ge: return negated ? "is not greater than or equal to " : "is greater than or equal to ";
  }
  return "? ";
}

std::string count_text(std::size_t count, std::string_view noun) {
  std::string text = "which has " + std::to_string(count) + " ";
  text += noun;
  // Zero takes the plural too; `noun` must be one that forms it with a plain "s".
  if (count != 1) text += 's';
  return text;
}

std::string ulps_text(unsigned long long ulps) { return std::to_string(ulps) + (ulps == 1 ? " ULP" : " ULPs"); }

namespace {

// Sign and magnitude made one unsigned scale in the values' order: negatives below the sign bit,
// positives above it, -0 and +0 both on it.
template <class Bits, class Float>
Bits on_scale(Float value) {
  const Bits bits = std::bit_cast<Bits>(value);
  constexpr Bits SIGN = Bits(1) << (sizeof(Bits) * 8 - 1);
  // For float, +0 and -0 both give 0x80000000, the smallest positive value 0x80000001 and the
  // smallest negative one 0x7FFFFFFF, so those last two are 2 apart.
  return (bits & SIGN) != 0 ? static_cast<Bits>(~bits + 1) : static_cast<Bits>(bits | SIGN);
}

template <class Bits, class Float>
unsigned long long scale_distance(Float a, Float b) {
  const Bits x = on_scale<Bits>(a);
  const Bits y = on_scale<Bits>(b);
  // The smaller is taken from the larger because the unsigned difference would otherwise wrap
  // around. NaN bits are scaled like any others, so callers have to deal with NaN themselves.
  return x > y ? x - y : y - x;
}

}  // namespace

unsigned long long ulps_between(float a, float b) { return scale_distance<std::uint32_t>(a, b); }
unsigned long long ulps_between(double a, double b) { return scale_distance<std::uint64_t>(a, b); }

std::string_view list_separator(std::size_t index, std::size_t count, std::string_view last) {
  if (index == 0) return {};
  // With a count of 3 the separators are nothing, ", " and `last`; with 2, nothing and `last`.
  return index + 1 == count ? last : ", ";
}

namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// Kuhn's augmenting paths: gives `element` a matcher, taking one from another element when that
// one can move to a matcher of its own.
bool augment(std::string_view table, std::size_t n, std::size_t element, std::vector<char>& seen,
             std::vector<std::size_t>& element_of) {
  for (std::size_t matcher = 0; matcher < n; ++matcher) {
    // The table has a row of n bytes per element and a column per matcher, non-zero where they
    // match.
    if (table[element * n + matcher] == 0 || seen[matcher] != 0) continue;
    // Marked before the recursion, so that a chain of moves cannot come back to this matcher and
    // run forever.
    seen[matcher] = 1;
    // If element 0 fits matchers 0 and 1 and element 1 only matcher 0, element 0 first takes 0;
    // element 1 then makes it move to 1, and both are paired.
    if (element_of[matcher] == NONE || augment(table, n, element_of[matcher], seen, element_of)) {
      element_of[matcher] = element;
      return true;
    }
  }
  return false;
}

}  // namespace

Pairing best_pairing(std::string_view table, std::size_t n) {
  std::vector<std::size_t> element_of(n, NONE);
  std::vector<char> seen(n);
  Pairing pairing;
  for (std::size_t element = 0; element < n; ++element) {
    // Each element's search starts with no matcher tried; marks left from the previous one would
    // hide possible moves.
    seen.assign(n, 0);
    if (augment(table, n, element, seen, element_of)) ++pairing.paired;
  }
  // n stands for no matcher left over; otherwise the first free one is reported.
  pairing.unpaired = n;
  for (std::size_t matcher = 0; matcher < n; ++matcher) {
    if (element_of[matcher] == NONE) {
      pairing.unpaired = matcher;
      break;
    }
  }
  return pairing;
}

void match_failed(bool fatal, std::string value, std::string description, std::string explanation,
                  std::string_view message, SourceLocation location) {
  std::string text = fatal ? "check_that" : "expect_that";
  text += " failed: value " + description + "\n   value: " + value + "\nexpected: " + description;
  if (!explanation.empty()) {
    std::string_view why = explanation;
    std::string_view label = "which";
    for (const std::string_view word : {std::string_view("which"), std::string_view("whose")}) {
      // "which has 2 items" becomes "which: has 2 items"; an explanation without either word keeps
      // its full text after "which". The size test keeps the index of the following space in
      // range.
      if (why.size() > word.size() && why.starts_with(word) && why[word.size()] == ' ') {
        label = word;
        why.remove_prefix(word.size() + 1);
        break;
      }
    }
    text.append("\n   ").append(label).append(": ").append(why);
  }
  if (!message.empty()) text.append("\n").append(message);
  // Relies on fail not returning: `text` is given away here, and the next line would record a
  // second failure.
  if (fatal) fail(std::move(text), location);
  record_failure(std::move(text), location);
}

}  // namespace detail

}  // namespace harness
