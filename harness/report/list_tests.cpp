#include "harness/report/list_tests.hpp"

#include <optional>
#include <string>

#include "harness/report/borrowed_stream.hpp"
#include "harness/report/log_file.hpp"
#include "harness/report/writer_factory.hpp"
#include "harness/cli/selection.hpp"

namespace harness {

void list_tests(const RunOptions& options, TestTable table, OutputStream& out) {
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

void list_tests(const RunOptions& options, TestTable table) {
  StdoutStream out;
  list_tests(options, table, out);
}

}  // namespace harness
