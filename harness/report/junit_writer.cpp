#include "harness/report/junit_writer.hpp"

#include <utility>

#include "harness/report/duration_text.hpp"
#include "harness/report/junit_text.hpp"
#include "harness/report/xml_builder.hpp"

namespace harness {
namespace {

// The captured output of `result` as the test's <system-out>: for a test that ran more than once,
// under the line that says how its tries went.
void system_out(XmlBuilder& xml, const CollectedResult& result) {
  xml.open("system-out");
  const auto pieces = result.captured_output.pieces();
  if (result.tries.empty()) {
    xml.cdata(pieces);
  } else {
    const std::string head = result.tries + "\n";
    const std::string_view all[] = {head, pieces[0], pieces[1], pieces[2]};
    xml.cdata(all);
  }
  xml.close();
}

void failure(XmlBuilder& xml, const char* type, const std::string* message = nullptr) {
  xml.open("failure");
  if (message != nullptr) xml.attribute("message", *message);
  xml.attribute("type", type).close();
}

// The testcase element of one result; none for a test declared ignored, which never ran.
void testcase(XmlBuilder& xml, const CollectedResult& result, bool show_output) {
  using Ending = ResultView::Ending;
  if (result.ending == Ending::ignored && !result.skipped) return;
  const ClassAndName names = split_class_name(result.entry);
  xml.open("testcase")
      .attribute("classname", names.classname)
      .attribute("name", names.name)
      .attribute("time", format_duration_seconds(result.exec_time));
  const bool has_output = !result.captured_output.empty() || !result.tries.empty();
  switch (result.ending) {
    case Ending::passed:
      // A flaky test's tries are always shown: they are why it is flaky.
      if (has_output && (show_output || !result.tries.empty())) system_out(xml, result);
      break;
    case Ending::failed:
      if (result.over_time_limit) {
        failure(xml, "timeout");
        if (!result.tries.empty()) system_out(xml, result);
      } else {
        failure(xml, "assert", result.message ? &*result.message : nullptr);
        if (has_output) system_out(xml, result);
      }
      break;
    case Ending::ignored:
      // A test that skipped itself ran: it has its testcase, the reason as the skip's text.
      xml.open("skipped");
      if (result.message && !result.message->empty()) xml.text(*result.message);
      xml.close();
      break;
  }
  xml.close();
}

// A test with properties, after the run's suite: a suite of its own, numbered `id`, with the
// properties first.
void suite_of_one(XmlBuilder& xml, const CollectedResult& result, std::uint64_t id, bool show_output) {
  const bool failed = result.ending == ResultView::Ending::failed;
  const bool skipped = result.ending == ResultView::Ending::ignored;
  xml.open("testsuite")
      .attribute("name", "test")
      .attribute("package", "test")
      .attribute("id", id)
      .attribute("errors", "0")
      .attribute("failures", std::uint64_t{failed ? 1u : 0u})
      .attribute("tests", std::uint64_t{1})
      .attribute("skipped", std::uint64_t{skipped ? 1u : 0u})
      .open("properties");
  for (const auto& [name, value] : result.properties) {
    xml.open("property").attribute("name", name).attribute("value", value).close();
  }
  xml.close();
  testcase(xml, result, show_output);
  xml.open("system-out").close().open("system-err").close().close();
}

}  // namespace

JunitReportWriter::JunitReportWriter(std::unique_ptr<OutputStream> out, bool show_output)
    : out_(std::move(out)), show_output_(show_output) {}

void JunitReportWriter::run_start(std::uint64_t, std::optional<std::uint64_t>) {
  out_->write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

void JunitReportWriter::test_result(const FinishedTest& finished, const RunTally&) {
  ResultView result = view_result(finished);
  std::optional<std::string> message;
  if (result.message) message.emplace(*result.message);
  results_.push_back(CollectedResult{finished.entry, result.ending, result.over_time_limit, std::move(message),
                                     finished.exec_time.value_or(Duration{0}), finished.captured_output,
                                     result.skipped, std::move(result.tries)});
  results_.back().properties = finished.properties;
}

bool JunitReportWriter::run_finish(const RunTally& tally, const RunResults&) {
  // Dropped as this returns, whether the document could be written or not.
  const std::vector<CollectedResult> results = std::exchange(results_, {});
  // The tests with properties are counted in their own suites, not in the run's.
  std::uint64_t apart = 0;
  std::uint64_t apart_failed = 0;
  std::uint64_t apart_skipped = 0;
  for (const CollectedResult& result : results) {
    if (result.properties.empty()) continue;
    ++apart;
    apart_failed += result.ending == ResultView::Ending::failed ? 1 : 0;
    apart_skipped += result.ending == ResultView::Ending::ignored ? 1 : 0;
  }
  // Written as it is built: a test's long output is escaped and written a piece at a time.
  XmlBuilder xml(*out_);
  xml.open("testsuites")
      .open("testsuite")
      .attribute("name", "test")
      .attribute("package", "test")
      .attribute("id", "0")
      .attribute("errors", "0")
      .attribute("failures", tally.failed - apart_failed)
      .attribute("tests", tally.total - apart)
      .attribute("skipped", tally.ignored - apart_skipped)
      .space_before_close();
  for (const CollectedResult& result : results) {
    if (result.properties.empty()) testcase(xml, result, show_output_);
  }
  xml.open("system-out").close().open("system-err").close();
  xml.close();
  std::uint64_t id = 0;
  for (const CollectedResult& result : results) {
    if (!result.properties.empty()) suite_of_one(xml, result, ++id, show_output_);
  }
  xml.close().raw("\n");
  (void)xml.finish();
  return tally.failed == 0;
}

}  // namespace harness
