/*
 * Maps each report event to a JSON object on a line of its own. Every method builds a local
 * JsonLine and passes its finished text to `out_`, so lines follow the order of the calls. Only
 * `test_result` may write earlier, when captured output is streamed before the rest of its line.
 * Fields that don't apply to a test or run are mostly left out instead of being written as null,
 * so readers must allow for missing keys.
 */
#include "harness/report/json_writer.hpp"

#include "harness/report/duration_text.hpp"
#include "harness/report/json_line.hpp"
#include "harness/report/json_text.hpp"
#include "harness/report/result_view.hpp"
#include "harness/core/text.hpp"

namespace harness {
namespace {

// The switch has no default, so a compiler can warn about an enumerator without a case. `unknown`
// falls through to the final return.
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

// `kind` fills "type", while the separate "kind" field comes from `entry.kind` and needs
// `list_kinds`. "ignore_message" is present even without a message, as an empty string.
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
  if (!entry.labels.empty()) line.strings("labels", entry.labels);
  if (options_.list_kinds) {
    // What harness_discover_tests gives CTest beside the kind; each only where the test has it.
    line.string("kind", kind_word(entry.kind));
    if (!entry.exclusive.empty()) line.string("exclusive", entry.exclusive);
    if (entry.serial) line.flag("serial", true);
    // Zero means not set for both the time limit and the retries, so neither is written as 0.
    if (entry.timeout_ms != 0) line.number("timeout_ms", entry.timeout_ms);
    if (entry.retries != 0) line.number("retries", entry.retries);
  }
  out_->write(line.finish());
}

// With benchmarks at 0, the total equals the number of tests: 5 tests give "tests" 5, "benchmarks"
// 0 and "total" 5.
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
  // Tests whether a seed is present, not its value, so a seed of 0 is still reported.
  if (shuffle_seed) line.number("shuffle_seed", *shuffle_seed);
  out_->write(line.finish());
}

void JsonReportWriter::test_start(const TestEntry& entry) {
  out_->write(
      JsonLine().string("type", "test").string("event", "started").string("name", entry.name).finish());
}

// Reports the event alone. A test failed by its time limit is marked by the "reason" field of its
// result line instead.
void JsonReportWriter::test_timeout(const TestEntry& entry) {
  out_->write(
      JsonLine().string("type", "test").string("event", "timeout").string("name", entry.name).finish());
}

// The tally goes unused because the totals belong to `run_finish`. `view_result` supplies the
// ending, the message and the flags that decide which optional fields follow.
void JsonReportWriter::test_result(const FinishedTest& finished, const RunTally&) {
  const ResultView result = view_result(finished);
  // Any ending other than passed or ignored is reported as "failed".
  std::string_view event = "failed";
  if (result.ending == ResultView::Ending::passed) event = "ok";
  if (result.ending == ResultView::Ending::ignored) event = "ignored";

  JsonLine line;
  line.string("type", "test").string("name", finished.entry.name).string("event", event);
  if (finished.exec_time) line.raw("exec_time", format_duration_seconds(*finished.exec_time));
  // A passing test's output is shown only on request; a failing test's always.
  const bool passed = result.ending == ResultView::Ending::passed;
  if (!finished.captured_output.empty() && (options_.show_output || !passed)) {
    // This writes the line's beginning to `out_` right away. Nothing else may be written there
    // until the `finish` text below completes the line, or the JSON would be broken.
    line.streamed_string(*out_, "stdout", finished.captured_output.pieces());
  }
  // What the ending has to say: a failure's message or an ignore's reason, or the time limit that
  // failed the test; a test has one of these at most.
  if (result.message) line.string("message", *result.message);
  if (result.over_time_limit) line.string("reason", "time limit exceeded");
  // Only for a test that retries are on for.
  if (finished.tries != 0) {
    // "flaky" is nested here, so it never appears without "tries", and it is left out rather than
    // written as false.
    line.number("tries", finished.tries);
    if (result.flaky) line.flag("flaky", true);
  }
  // Only for a test that recorded some: an ordinary run's events are as they were.
  if (!finished.properties.empty()) {
    // Spaced as the line around it is.
    std::string object = "{";
    for (const auto& [name, value] : finished.properties) {
      // A size above 1 means a member already follows the opening brace. Properties a=1 and b=2
      // give `{ "a": "1", "b": "2" }`, with values kept as strings.
      object += object.size() > 1 ? ", \"" : " \"";
      object += escape_json_string(name) + "\": \"" + escape_json_string(value) + '"';
    }
    // The object is already escaped JSON, so it goes in through `raw`; `string` would quote it and
    // escape it again.
    line.raw("properties", object + " }");
  }
  out_->write(line.finish());
}

// The results go unused, as each test has had its own line. The returned verdict matches the
// "event" field, and a run without failures is "ok" even if it ran no tests.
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
