// A small suite for the terminal tests of the console report: one test passes, one fails, one is
// ignored. Its own minimal option reading stands in for the harness command line:
//   --color=auto|always|never   --no-capture   --terse   --report-time

#include <cstdlib>
#include <span>
#include <string>

#include "harness/capture.hpp"
#include "harness/check.hpp"
#include "harness/execution.hpp"
#include "harness/test_entry.hpp"
#include "platform/system.hpp"

namespace {

void passes() {}
int fails() { return 1; }

const harness::TestEntry TESTS[] = {
    {.name = "fails", .kind = harness::TestKind::unit, .body = harness::test_body<&fails>},
    {.name = "ignored", .ignore = true, .has_ignore_message = true, .ignore_message = "not today",
     .kind = harness::TestKind::unit, .body = harness::test_body<&passes>},
    {.name = "passes", .kind = harness::TestKind::unit, .body = harness::test_body<&passes>},
};

}  // namespace

int main(int argc, char** argv) {
  platform::init_process();
  harness::install_capture_streams();
  harness::set_current_thread_name("main");
  harness::RunOptions options;
  options.test_threads = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--color=always") options.color = harness::ColorChoice::always;
    else if (arg == "--color=never") options.color = harness::ColorChoice::never;
    else if (arg == "--color=auto") options.color = harness::ColorChoice::auto_;
    else if (arg == "--no-capture") options.no_capture = true;
    else if (arg == "--terse") options.format = harness::ReportFormat::terse;
    else if (arg == "--report-time") options.time_options = harness::TimeOptions{};
    else return 2;
  }
  return harness::run_console(options, TESTS) ? 0 : 101;
}
