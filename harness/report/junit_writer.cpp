#include "harness/report/junit_writer.hpp"

#include "harness/report/duration_text.hpp"
#include "harness/report/junit_text.hpp"
#include "harness/core/text.hpp"

namespace harness {
namespace {

// Captured bytes as a CDATA section: decoded, stripped of what XML cannot hold, wrapped.
std::string output_cdata(const CapturedOutput& captured) {
  // The pieces decode one by one as the whole does (CapturedOutput).
  std::string decoded;
  decoded.reserve(captured.size());
  for (const std::string_view piece : captured.pieces()) append_utf8_lossy(decoded, piece);
  return wrap_cdata(replace_invalid_xml_chars(decoded));
}

std::string testcase_open(const CollectedResult& result) {
  const ClassAndName names = split_class_name(result.entry);
  return "<testcase classname=\"" + escape_xml_attribute(names.classname) + "\" name=\"" +
         escape_xml_attribute(names.name) + "\" time=\"" +
         format_duration_seconds(result.exec_time) + "\"";
}

std::string system_out(const CapturedOutput& captured) {
  return "<system-out>" + output_cdata(captured) + "</system-out>";
}

// The pieces of one result's testcase element; empty for an ignored test.
std::string testcase(const CollectedResult& result, bool show_output) {
  using Kind = TestOutcome::Kind;
  const CapturedOutput& output = result.captured_output;
  switch (result.outcome.kind) {
    case Kind::Ok:
      if (output.empty() || !show_output) return testcase_open(result) + "/>";
      return testcase_open(result) + ">" + system_out(output) + "</testcase>";
    case Kind::Failed:
    case Kind::FailedWithMessage: {
      std::string text = testcase_open(result) + ">";
      if (result.outcome.kind == Kind::Failed) {
        text += "<failure type=\"assert\"/>";
      } else {
        text += "<failure message=\"" + escape_xml_attribute(result.outcome.message) +
                "\" type=\"assert\"/>";
      }
      if (!output.empty()) text += system_out(output);
      return text + "</testcase>";
    }
    case Kind::TimeLimitExceeded:
      return testcase_open(result) + "><failure type=\"timeout\"/></testcase>";
    case Kind::Ignored:
      // A test that skipped itself ran: it has its testcase, the reason as the skip's text. A test
      // declared ignored never ran and has none.
      if (!result.skipped) break;
      if (result.entry.ignore_message.empty()) return testcase_open(result) + "><skipped/></testcase>";
      return testcase_open(result) + "><skipped>" + escape_xml_attribute(result.entry.ignore_message) +
             "</skipped></testcase>";
  }
  return {};
}

}  // namespace

JunitReportWriter::JunitReportWriter(std::unique_ptr<OutputStream> out) : out_(std::move(out)) {}


void JunitReportWriter::run_start(std::uint64_t, std::optional<std::uint64_t>) {
  out_->write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}


void JunitReportWriter::test_result(const FinishedTest& finished, const RunTally&) {
  const TestEntry& entry = finished.entry;
  const TestOutcome& outcome = finished.outcome;
  const std::optional<Duration>& exec_time = finished.exec_time;
  results_.push_back(CollectedResult{entry, outcome, exec_time.value_or(Duration{0}), finished.captured_output,
                                     finished.skipped});
}

bool JunitReportWriter::run_finish(const RunTally& tally) {
  std::string document = "<testsuites>";
  document += "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
              std::to_string(tally.failed) + "\" tests=\"" + std::to_string(tally.total) +
              "\" skipped=\"" + std::to_string(tally.ignored) + "\" >";
  for (const CollectedResult& result : results_) document += testcase(result, tally.show_output);
  document += "<system-out/><system-err/></testsuite></testsuites>\n";
  results_.clear();
  out_->write(document);
  return tally.failed == 0;
}

}  // namespace harness
