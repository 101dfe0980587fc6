/*
 * Walks the plan once, giving each test to the list writer and counting it, then hands over the
 * totals. The writer is called in a fixed order: start, each test, finish.
 */
#include "harness/report/list_tests.hpp"

#include <optional>
#include <string>

#include "harness/report/borrowed_stream.hpp"
#include "harness/report/writer_factory.hpp"

namespace harness {

void list_tests(const RunOptions& options, const RunPlan& plan, OutputStream& out, LogFile* log_file) {
  auto writer = make_list_writer(options, std::make_unique<BorrowedStream>(out));
  constexpr std::string_view kind = "test";
  writer->listing_start();
  ListingTally tally;
  for (const TestEntry& entry : plan.tests) {
    ++tally.tests;
    // An ignored test is counted in both totals and is still listed.
    if (entry.ignore) ++tally.ignored;
    writer->test_listed(entry, kind);
    if (log_file != nullptr) log_file->write(std::string(kind) + " " + std::string(entry.name) + "\n");
  }
  writer->listing_finish(tally);
}

void list_tests(const RunOptions& options, TestTable table, OutputStream& out) {
  const RunPlan plan = plan_listing(options, table);
  // Created before the listing starts, so a failure here leaves `out` untouched.
  std::optional<LogFile> log = LogFile::create_if_asked(options.logfile);
  list_tests(options, plan, out, log ? &*log : nullptr);
}

}  // namespace harness
