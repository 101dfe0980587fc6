#include "harness/report/list_tests.hpp"

#include <optional>
#include <string>

#include "harness/report/borrowed_stream.hpp"
#include "harness/report/json_writer.hpp"
#include "harness/report/log_file.hpp"
#include "harness/report/pretty_writer.hpp"
#include "harness/cli/selection.hpp"
#include "harness/report/terse_writer.hpp"

namespace harness {

std::unique_ptr<ReportWriter> make_list_writer(const RunOptions& options,
                                               std::unique_ptr<OutputStream> out) {
  switch (options.format) {
    case ReportFormat::json:
      return std::make_unique<JsonReportWriter>(std::move(out));
    case ReportFormat::terse:
      return std::make_unique<TerseWriter>(std::make_unique<PlainConsole>(std::move(out)), false);
    case ReportFormat::pretty:
    case ReportFormat::junit:
      break;
  }
  return std::make_unique<PrettyWriter>(std::make_unique<PlainConsole>(std::move(out)), false,
                                        false, std::nullopt);
}

void list_tests(const RunOptions& options, std::span<const TestEntry> table, OutputStream& out) {
  auto writer = make_list_writer(options, std::make_unique<BorrowedStream>(out));
  std::optional<LogFile> log;
  if (options.logfile) log.emplace(LogFile::create(*options.logfile));

  constexpr std::string_view kind = "test";
  writer->listing_start();
  ListingTally tally;
  for (const TestEntry& entry : select_tests(options, table)) {
    ++tally.tests;
    if (entry.ignore) ++tally.ignored;
    writer->test_listed(entry, kind);
    if (log) log->write(std::string(kind) + " " + std::string(entry.name) + "\n");
  }
  writer->listing_finish(tally);
}

void list_tests(const RunOptions& options, std::span<const TestEntry> table) {
  StdoutStream out;
  list_tests(options, table, out);
}

}  // namespace harness
