#include "harness/report/json_writer.hpp"

#include "harness/report/duration_text.hpp"
#include "harness/report/json_line.hpp"
#include "harness/core/text.hpp"

namespace harness {
namespace {

std::string_view kind_word(TestKind kind) {
  switch (kind) {
    case TestKind::unit: return "unit";
    case TestKind::integration: return "integration";
    case TestKind::doc_example: return "doc_example";
    case TestKind::unknown: break;
  }
  return "unknown";
}

}  // namespace

JsonReportWriter::JsonReportWriter(std::unique_ptr<OutputStream> out, JsonReportOptions options)
    : out_(std::move(out)), options_(options) {}

void JsonReportWriter::listing_start() {
  out_->write(JsonLine().string("type", "suite").string("event", "discovery").finish());
}

void JsonReportWriter::test_listed(const TestEntry& entry, std::string_view kind) {
  JsonLine line;
  line.string("type", kind)
      .string("event", "discovered")
      .string("name", entry.name)
      .flag("ignore", entry.ignore)
      .string("ignore_message", entry.has_ignore_message ? entry.ignore_message : "")
      .string("source_path", entry.source_file)
      .number("start_line", entry.start_line)
      .number("start_col", entry.start_col)
      .number("end_line", entry.end_line)
      .number("end_col", entry.end_col);
  if (options_.list_kinds) line.string("kind", kind_word(entry.kind));
  out_->write(line.finish());
}

void JsonReportWriter::listing_finish(const ListingTally& tally) {
  constexpr std::uint64_t benchmarks = 0;  // this harness lists no benchmarks
  out_->write(JsonLine()
                  .string("type", "suite")
                  .string("event", "completed")
                  .number("tests", tally.tests)
                  .number("benchmarks", benchmarks)
                  .number("total", tally.tests + benchmarks)
                  .number("ignored", tally.ignored)
                  .finish());
}

void JsonReportWriter::run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  JsonLine line;
  line.string("type", "suite").string("event", "started").number("test_count", test_count);
  if (shuffle_seed) line.number("shuffle_seed", *shuffle_seed);
  out_->write(line.finish());
}

void JsonReportWriter::test_start(const TestEntry& entry) {
  out_->write(
      JsonLine().string("type", "test").string("event", "started").string("name", entry.name).finish());
}

void JsonReportWriter::test_timeout(const TestEntry& entry) {
  out_->write(
      JsonLine().string("type", "test").string("event", "timeout").string("name", entry.name).finish());
}

void JsonReportWriter::test_result(const FinishedTest& finished, const RunTally&) {
  using Kind = TestOutcome::Kind;
  std::string_view event = "failed";
  if (finished.outcome.kind == Kind::Ok) event = "ok";
  if (finished.outcome.kind == Kind::Ignored) event = "ignored";

  JsonLine line;
  line.string("type", "test").string("name", finished.entry.name).string("event", event);
  if (finished.exec_time) line.raw("exec_time", format_duration_seconds(*finished.exec_time));
  // A passing test's output is shown only on request; a failing test's always.
  if (!finished.captured_output.empty() && (options_.show_output || finished.outcome.kind != Kind::Ok)) {
    line.streamed_string(*out_, "stdout", finished.captured_output.pieces());
  }
  switch (finished.outcome.kind) {
    case Kind::FailedWithMessage:
      line.string("message", finished.outcome.message);
      break;
    case Kind::Ignored:
      if (finished.entry.has_ignore_message) line.string("message", finished.entry.ignore_message);
      break;
    case Kind::TimeLimitExceeded:
      line.string("reason", "time limit exceeded");
      break;
    case Kind::Ok:
    case Kind::Failed:
      break;
  }
  // Only for a test that retries are on for.
  if (finished.tries != 0) {
    line.number("tries", finished.tries);
    if (finished.outcome.kind == Kind::Ok && finished.tries > 1) line.flag("flaky", true);
  }
  out_->write(line.finish());
}

bool JsonReportWriter::run_finish(const RunTally& tally, const RunResults&) {
  const bool success = tally.failed == 0;
  JsonLine line;
  line.string("type", "suite")
      .string("event", success ? "ok" : "failed")
      .number("passed", tally.passed)
      .number("failed", tally.failed)
      .number("ignored", tally.ignored)
      .number("measured", tally.measured)
      .number("filtered_out", tally.filtered_out);
  if (tally.exec_time) line.raw("exec_time", format_duration_seconds(*tally.exec_time));
  out_->write(line.finish());
  return success;
}

}  // namespace harness
