/*
 * Writes each report to a scratch file, hands it to an external program and turns the exit status
 * and output into a gtest result or a value. The JSON path first parses the lines in-process and
 * then runs a Python validator; the XML paths start xmllint. Each external check owns its scratch
 * file until the child has finished, so concurrent or repeated checks share no files.
 */
#include "tests/support/report_checks.hpp"

#include <cstdlib>

#include <filesystem>

#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"

namespace report_checks {
namespace fs = std::filesystem;

namespace {

// A file holding `text` in a directory of its own, removed with it.
class ScratchFile {
 public:
  ScratchFile(const std::string& name, const std::string& text)
      : dir_(platform::TempDir::create(".report-check")), path_(dir_.path() / name) {
    test_support::write_file(path_, text);
  }
  std::string path() const { return path_.string(); }

 private:
  // Declared before path_ because members are initialised in declaration order and path_ is built
  // from dir_.path().
  platform::TempDir dir_;
  fs::path path_;
};

platform::ProcessResult run(platform::Command command) { return command.run(); }

}  // namespace

bool host_validators_available() { return NAI_HOST_VALIDATORS != 0; }

std::vector<nlohmann::ordered_json> parse_json_lines(const std::string& text) {
  std::vector<nlohmann::ordered_json> lines;
  std::size_t start = 0;
  // For "1\n2\n" start goes 0, 2, 4 and the loop ends at size 4; empty text gives no lines and no
  // failure.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line has no line feed: " << text.substr(start);
      break;
    }
    const std::string line = text.substr(start, end - start);
    try {
      lines.push_back(nlohmann::ordered_json::parse(line));
    } catch (const nlohmann::json::parse_error& error) {
      // The loop goes on after a bad line, so the result can hold fewer values than the text has
      // lines, and indexes then shift.
      ADD_FAILURE() << "not JSON: " << line << "\n" << error.what();
    }
    start = end + 1;
  }
  return lines;
}

SchemaVerdict validate_json_events(const std::string& text) { return validate_json_lines(text, JSON_SCHEMA_FILE); }

SchemaVerdict validate_json_lines(const std::string& text, const std::string& schema_file) {
  const ScratchFile lines("events.jsonl", text);
  const auto result = run(platform::Command(SYSTEM_PYTHON)
                              .arg(VALIDATOR_SCRIPT)
                              .arg(schema_file)
                              .arg(lines.path()));
  return SchemaVerdict{result.status.success(), result.out.str() + result.err.str()};
}

::testing::AssertionResult valid_json_events(const std::string& text) {
  // Called only for the test failures it adds; the verdict returned below comes from the schema
  // validator alone.
  parse_json_lines(text);
  const SchemaVerdict verdict = validate_json_events(text);
  if (verdict.all_valid) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "schema validation failed:\n" << verdict.report << "\nfor:\n" << text;
}

::testing::AssertionResult well_formed_xml(const std::string& document) {
  const ScratchFile file("report.xml", document);
  const auto result = run(platform::Command(XMLLINT_EXE).arg("--noout").arg(file.path()));
  // Anything on stderr counts as failure too, since xmllint can print warnings and still exit with
  // 0.
  if (result.status.success() && result.err.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "xmllint: " << result.err << "\nfor:\n" << document;
}

std::string junit_schema_dir() { return JUNIT_SCHEMA_DIR; }

bool junit_schemas_present() { return fs::is_directory(JUNIT_SCHEMA_DIR); }

bool under_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

::testing::AssertionResult valid_junit(const std::string& document) {
  const ScratchFile file("report.xml", document);
  for (const char* schema : {"jenkins-xunit-junit-10.xsd", "jenkins-junit-4.xsd"}) {
    const std::string xsd = (fs::path(JUNIT_SCHEMA_DIR) / schema).string();
    const auto result =
        run(platform::Command(XMLLINT_EXE).arg("--noout").arg("--schema").arg(xsd).arg(file.path()));
    // Only the exit status decides here: with --schema, xmllint reports on stderr even when the
    // document validates.
    if (!result.status.success()) {
      return ::testing::AssertionFailure() << "not valid against " << schema << ": " << result.err
                                           << "\nfor:\n" << document;
    }
  }
  return ::testing::AssertionSuccess();
}

std::string xpath_string(const std::string& document, const std::string& expr) {
  const ScratchFile file("report.xml", document);
  const auto result =
      run(platform::Command(XMLLINT_EXE).arg("--xpath").arg("string(" + expr + ")").arg(file.path()));
  EXPECT_TRUE(result.status.success()) << "xmllint --xpath " << expr << ": " << result.err;
  std::string value = result.out.str();
  // xmllint ends what it prints with a line feed of its own.
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

}  // namespace report_checks
