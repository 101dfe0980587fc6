// The JUnit report of tests with properties (harness::record_property): each such test in a
// testsuite of its own after the run's, its properties first, checked byte for byte and against
// both Jenkins schemas.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/report/junit_writer.hpp"
#include "tests/support/report_checks.hpp"
#include "tests/support/synthetic.hpp"

namespace harness {
namespace {

using harness_test::named_entry;
using namespace std::chrono_literals;

// A run of four tests, two with properties: one passed (a name with XML's special characters,
// a value of several lines) and one failed; the others without.
std::string document_with_properties() {
  auto stream = std::make_unique<StringStream>();
  StringStream* out = stream.get();
  JunitReportWriter writer(std::move(stream));
  RunTally tally;
  writer.run_start(4, std::nullopt);
  const auto result = [&](std::string_view name, TestOutcome outcome, TestProperties properties) {
    FinishedTest finished{named_entry(name), std::move(outcome), 1s, std::string()};
    finished.properties = std::move(properties);
    writer.test_start(finished.entry);
    writer.test_result(finished, tally);
  };
  result("plain", TestOutcome::ok(), {});
  result("measured", TestOutcome::ok(), {{"rows", "4"}, {"a<b", "\"x\" &\ny"}});
  result("broken", TestOutcome::failed(), {{"why", "on purpose"}});
  result("skipped", TestOutcome::ignored(), {});
  tally.total = 4;
  tally.passed = 2;
  tally.failed = 1;
  tally.ignored = 1;
  EXPECT_FALSE(writer.run_finish(tally, RunResults{}));
  return out->text();
}

TEST(JunitProperties, EachTestWithPropertiesInASuiteOfItsOwn) {
  // The run's suite counts only the tests it holds; the declared-ignored test has no testcase.
  EXPECT_EQ(document_with_properties(),
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
                R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures="0" tests="2" skipped="1" >)"
                R"(<testcase classname="integration" name="plain" time="1"/><system-out/><system-err/></testsuite>)"
                R"(<testsuite name="test" package="test" id="1" errors="0" failures="0" tests="1" skipped="0">)"
                R"(<properties><property name="rows" value="4"/>)"
                R"(<property name="a&lt;b" value="&quot;x&quot; &amp;&#10;y"/></properties>)"
                R"(<testcase classname="integration" name="measured" time="1"/><system-out/><system-err/></testsuite>)"
                R"(<testsuite name="test" package="test" id="2" errors="0" failures="1" tests="1" skipped="0">)"
                R"(<properties><property name="why" value="on purpose"/></properties>)"
                R"(<testcase classname="integration" name="broken" time="1"><failure type="assert"/></testcase>)"
                "<system-out/><system-err/></testsuite></testsuites>\n");
}

TEST(JunitProperties, DocumentIsValidForBothSchemas) {
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  REQUIRE_JUNIT_SCHEMAS();
  const std::string document = document_with_properties();
  EXPECT_TRUE(report_checks::valid_junit(document));
  EXPECT_EQ(report_checks::xpath_string(document, "string(//testsuite[testcase/@name='measured']/properties/"
                                                  "property[2]/@value)"),
            "\"x\" &\ny");
}

}  // namespace
}  // namespace harness
