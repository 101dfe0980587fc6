#pragma once
// A run of the CLI as the suite judges it and shows it in failure messages.

#include <optional>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace intake {

// One output stream of a CLI run as a failure message shows it: its bytes decoded as UTF-8, each
// maximal invalid sequence replaced by U+FFFD, or a note that says why the bytes are missing.
// Holds the stream's bytes, shared with any copy, without copying them.
class CliText {
 public:
  CliText() = default;
  // The bytes of one stream, and why they are missing when the runner could not keep them.
  CliText(platform::OutputBytes bytes, std::optional<platform::OutputCut> cut)
      : bytes_(std::move(bytes)), cut_(cut) {}

  // Whether the shown text contains `marker`, which must be ASCII.
  bool contains(std::string_view marker) const;

  // `message` followed by the shown text, built with room made once. The text gives up its bytes,
  // which are released with the last copy of them: a failure message that shows a long output
  // then holds it once, not once more beside the output. When memory cannot hold the text, the
  // message shows "<not shown: out of memory for N bytes>" in its place. A stream the runner could
  // not keep shows "<not captured: out of memory after N bytes>", or for a read error "<not
  // captured: read error after N bytes: {error}>".
  friend std::string operator+(std::string&& message, CliText&& text);
  friend std::string operator+(const char* message, CliText&& text);

 private:
  platform::OutputBytes bytes_;
  std::optional<platform::OutputCut> cut_;
};

// The outcome of one CLI run: exit status, standard output, standard error.
struct CliRun {
  platform::ExitStatus status;
  CliText out;
  CliText err;
};

// The CLI run that `result` describes; takes its bytes without copying them.
CliRun cli_run(platform::ProcessResult&& result);

}  // namespace intake
