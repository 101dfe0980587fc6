#pragma once
// How the JUnit document names a test: its class name and its name within the class.

#include <string>
#include <string_view>

#include "harness/test_entry.hpp"

namespace harness {

// The class name and the test name a testcase element carries.
struct ClassAndName {
  std::string classname;
  std::string name;
};

// The classname of a test whose name names no enclosing scope (a unit test without `::`, a
// documentation example without " - "): it sits at the top level of the code under test.
inline constexpr std::string_view TOP_LEVEL_CLASSNAME = "root";

// The entry's class_name and whole name when it gives a class; else splits a test name by its
// kind: integration tests under "integration", unknown ones under
// "unknown", unit tests at their last `::` (TOP_LEVEL_CLASSNAME when there is none), and
// documentation examples at their first " - " with white space trimmed from both parts (a name
// without " - " keeps its whole trimmed name under TOP_LEVEL_CLASSNAME).
ClassAndName split_class_name(const TestEntry& entry);

}  // namespace harness
