#pragma once
// Checks of machine-readable reports with real consumers' parsers: a JSON parser and the event
// schema for JSON lines, libxml2's xmllint and the CI servers' JUnit schemas for JUnit documents.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace report_checks {

// Whether the host's validators (xmllint, Python's jsonschema) can be started. They are host
// programs: a test running under Wine cannot start them, and checks that need them are skipped.
bool host_validators_available();

// The reason given when a check is skipped for lack of host validators.
constexpr const char* NO_HOST_VALIDATORS = "xmllint and the JSON schema validator are host programs";

// Splits `text` into lines (each must end in a line feed) and parses each as one JSON value,
// keeping member order. A line that is not JSON fails the calling test.
std::vector<nlohmann::ordered_json> parse_json_lines(const std::string& text);

// The checks below need host_validators_available().

// Runs the schema validator over the lines of `text`; returns its per-line verdicts
// ("line N: ok" / "line N: invalid: ...") and whether every line was valid.
struct SchemaVerdict {
  bool all_valid = false;
  std::string report;
};
SchemaVerdict validate_json_events(const std::string& text);
// The same for the lines of `text` against the schema in `schema_file`.
SchemaVerdict validate_json_lines(const std::string& text, const std::string& schema_file);

// Success when every line of `text` parses and matches the event schema.
::testing::AssertionResult valid_json_events(const std::string& text);

// Success when xmllint parses `document` as well-formed XML.
::testing::AssertionResult well_formed_xml(const std::string& document);

// Whether the JUnit schemas of the CI servers are present beside the project.
bool junit_schemas_present();
// Whether the tests run under CI (the CI variable is set and not empty): there, checks that
// cannot run for want of the schemas fail instead of skipping.
bool under_ci();
// The folder searched for them, for skip messages.
std::string junit_schema_dir();

// Success when `document` is valid against both JUnit schemas.
::testing::AssertionResult valid_junit(const std::string& document);

// The string value of the XPath expression `expr` over `document`, as xmllint reads it.
std::string xpath_string(const std::string& document, const std::string& expr);

}  // namespace report_checks

// In a test body: goes on when the JUnit schemas are present; otherwise fails the test under CI
// and skips it elsewhere, naming the folder searched, so that validation never silently does not
// happen.
#define REQUIRE_JUNIT_SCHEMAS()                                                                 \
  do {                                                                                          \
    if (!report_checks::junit_schemas_present()) {                                              \
      if (report_checks::under_ci()) FAIL() << "JUnit schemas not found in "                    \
                                            << report_checks::junit_schema_dir();               \
      GTEST_SKIP() << "JUnit schemas not found in " << report_checks::junit_schema_dir()        \
                   << "; no document was validated against them";                              \
    }                                                                                           \
  } while (false)
