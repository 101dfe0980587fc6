/*
 * Turns the run options into one ready ReportWriter, so that callers deal only with that
 * interface. A run's writer makes its own stream on standard output, while a listing's writer is
 * built over the stream its caller gives up. The JSON and JUnit writers sit directly on their
 * stream; the terse and pretty ones write through a console, and that console and the writer's
 * colour setting are chosen together.
 */
#include "harness/report/writer_factory.hpp"

#include "harness/report/console_output.hpp"
#include "harness/report/json_writer.hpp"
#include "harness/report/junit_writer.hpp"
#include "harness/report/output.hpp"
#include "harness/report/pretty_writer.hpp"
#include "harness/report/terse_writer.hpp"

namespace harness {

std::unique_ptr<ReportWriter> make_run_writer(const RunOptions& options, std::uint64_t concurrency) {
  if (options.format == ReportFormat::json) {
    return std::make_unique<JsonReportWriter>(std::make_unique<StdoutStream>(),
                                              JsonReportOptions{.show_output = options.show_output});
  }
  if (options.format == ReportFormat::junit) {
    return std::make_unique<JunitReportWriter>(std::make_unique<StdoutStream>(), options.show_output);
  }
  // Asked only once json and junit have returned, so colour plays no part in those two formats.
  const bool color = use_color(options);
  // Without colour the console is only ever written to: no terminal description is read for it.
  std::unique_ptr<ConsoleOutput> console =
      color ? make_console_output() : std::make_unique<PlainConsole>(std::make_unique<StdoutStream>());
  if (options.format == ReportFormat::terse) {
    return std::make_unique<TerseWriter>(std::move(console), color, options.show_output);
  }
  PrettyOptions pretty{.use_color = color,
                       .multi_threaded = concurrency > 1,
                       .time_options = options.time_options,
                       .show_output = options.show_output};
  return std::make_unique<PrettyWriter>(std::move(console), std::move(pretty));
}


std::unique_ptr<ReportWriter> make_list_writer(const RunOptions& options,
                                               std::unique_ptr<OutputStream> out) {
  switch (options.format) {
    case ReportFormat::json:
      return std::make_unique<JsonReportWriter>(std::move(out),
                                                JsonReportOptions{.list_kinds = options.list_kinds});
    case ReportFormat::terse:
      return std::make_unique<TerseWriter>(std::make_unique<PlainConsole>(std::move(out)), false);
    // With no default label, a compiler that warns about unhandled enumerators can point at a
    // format added later.
    case ReportFormat::pretty:
    case ReportFormat::junit:
      break;
  }
  return std::make_unique<PrettyWriter>(std::make_unique<PlainConsole>(std::move(out)), PrettyOptions{});
}

}  // namespace harness
