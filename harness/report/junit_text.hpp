#pragma once
// Text pieces of the JUnit document: CDATA sections, attribute values and class names.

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

// Splits a test name by its kind: integration tests under "integration", unknown ones under
// "unknown", unit tests at their last `::` (TOP_LEVEL_CLASSNAME when there is none), and
// documentation examples at their first " - " with white space trimmed from both parts (a name
// without " - " keeps its whole trimmed name under TOP_LEVEL_CLASSNAME).
ClassAndName split_class_name(const TestEntry& entry);

// `text` as CDATA: every "]]>" becomes "]]]]><![CDATA[>", every "<?" becomes "<]]><![CDATA[?",
// every line feed becomes "]]>&#xA;<![CDATA[", every empty section "<![CDATA[]]>" is deleted, and
// the result is enclosed in "<![CDATA[" and "]]>".
std::string wrap_cdata(std::string_view text);

// `text` (valid UTF-8) with every character that XML 1.0 does not allow anywhere (control
// characters other than tab, line feed and carriage return; U+FFFE and U+FFFF) replaced by U+FFFD.
std::string replace_invalid_xml_chars(std::string_view text);

// `text` (valid UTF-8) for use between the double quotes of an attribute: invalid characters
// replaced as above, then `"`, `&`, `<`, `>` and tab, line feed, carriage return written as
// character references so that a reader gets the exact text back.
std::string escape_xml_attribute(std::string_view text);

}  // namespace harness
