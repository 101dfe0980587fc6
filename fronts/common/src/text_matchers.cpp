// The text matchers of the fronts that the harness's own do not cover: regardless of case.

#include <cctype>

#include "harness_front/matchers.hpp"

namespace harness::front {
namespace {

// The copy is made even without folding, so the caller compares two owned strings either way. The
// cast to unsigned char keeps tolower defined for negative chars.
std::string folded(std::string_view text, bool fold) {
  std::string out(text);
  if (fold) {
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

bool text_holds(TextRelation relation, std::string_view value, std::string_view expected, bool fold) {
  const std::string a = folded(value, fold);
  const std::string b = folded(expected, fold);
  switch (relation) {
    case TextRelation::equals: return a == b;
    case TextRelation::contains: return a.find(b) != std::string::npos;
    case TextRelation::starts_with: return a.starts_with(b);
    case TextRelation::ends_with: return a.ends_with(b);
  }
  // Reached only by a value that is none of the enumerators.
  return false;
}

std::string text_description(TextRelation relation, std::string_view expected, bool fold) {
  const char* const words[] = {"is equal to ", "contains ", "starts with ", "ends with "};
  // The relation's number is the index, so the words must stay in the order in which TextRelation
  // declares its enumerators.
  return words[static_cast<int>(relation)] + value_text(expected) + (fold ? " (regardless of case)" : "");
}

}  // namespace harness::front
