/*
 * Derives the class name and test name of a JUnit testcase from one test entry: a class name the
 * entry gives wins, and otherwise the test's kind decides how its name is split.
 */
#include "harness/report/junit_text.hpp"

namespace harness {
namespace {

std::string trim(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

ClassAndName split_class_name(const TestEntry& entry) {
  const std::string_view name = entry.name;
  if (!entry.class_name.empty()) return {std::string(entry.class_name), std::string(name)};
  switch (entry.kind) {
    case TestKind::integration:
      return {"integration", std::string(name)};
    case TestKind::unit: {
      // Searching from the end keeps nested scopes together: "a::b::c" gives class "a::b" and name
      // "c".
      const std::size_t sep = name.rfind("::");
      if (sep == std::string_view::npos) return {std::string(TOP_LEVEL_CLASSNAME), std::string(name)};
      return {std::string(name.substr(0, sep)), std::string(name.substr(sep + 2))};
    }
    case TestKind::doc_example: {
      // Only the first separator splits, so "a - b - c" gives "a" and "b - c".
      const std::size_t sep = name.find(" - ");
      if (sep == std::string_view::npos) return {std::string(TOP_LEVEL_CLASSNAME), trim(name)};
      return {trim(name.substr(0, sep)), trim(name.substr(sep + 3))};
    }
    case TestKind::unknown:
      break;
  }
  return {"unknown", std::string(name)};
}

}  // namespace harness
