// The intake suite's own table behind a small stand-in command line, so that the machine-readable
// reports and the listing of the real suite can be checked end to end before the harness's full
// command line takes these options. The suite's source is compiled into this executable with its
// call of `harness::harness_main` renamed to `harness::report_fixture_main` (see CMakeLists.txt).
//
//   report_fixture [--list] [--format pretty|terse|json|junit] [--show-output] [--logfile PATH]
//                  [--exact] [FILTER...]
//
// Tests always run one at a time, so that the order of the report is fixed.

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "harness/capture.hpp"
#include "harness/check.hpp"
#include "harness/harness_main.hpp"
#include "platform/system.hpp"

namespace harness {

[[noreturn]] void report_fixture_main(int argc, char** argv, std::span<const TestEntry> table) {
  platform::init_process();
  install_capture_streams();
  set_current_thread_name("main");

  RunOptions options;
  options.test_threads = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--list") {
      options.list = true;
    } else if (arg == "--show-output") {
      options.show_output = true;
    } else if (arg == "--exact") {
      options.exact = true;
    } else if (arg == "--logfile" && i + 1 < argc) {
      options.logfile = argv[++i];
    } else if (arg == "--format" && i + 1 < argc) {
      const std::string_view format = argv[++i];
      if (format == "terse") options.format = ReportFormat::terse;
      if (format == "json") options.format = ReportFormat::json;
      if (format == "junit") options.format = ReportFormat::junit;
    } else {
      options.filters.emplace_back(arg);
    }
  }
  std::exit(run_with_options(options, table));
}

}  // namespace harness
