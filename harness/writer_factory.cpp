#include "harness/writer_factory.hpp"

#include "harness/output.hpp"
#include "harness/pretty_writer.hpp"

namespace harness {

std::unique_ptr<ReportWriter> make_run_writer(const RunOptions& options, std::uint64_t concurrency) {
  auto console = std::make_unique<PlainConsole>(std::make_unique<StdoutStream>());
  return std::make_unique<PrettyWriter>(std::move(console), false, concurrency > 1,
                                        options.time_options);
}

}  // namespace harness
