#pragma once
// A run of the CLI as the suite judges it and shows it in failure messages.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  // `message` followed by the shown text, as a CliMessage that joins them when it becomes a
  // std::string. The text gives up its bytes, which are released with the last copy of them. When
  // memory cannot hold the text, the message shows "<not shown: out of memory for N bytes>" in
  // its place. A stream the runner could not keep shows "<not captured: out of memory after N
  // bytes>", or for a read error "<not captured: read error after N bytes: {error}>".
  friend class CliMessage;

 private:
  platform::OutputBytes bytes_;
  std::optional<platform::OutputCut> cut_;
};

// A failure message that shows streams of a CLI run: its text and the streams in order, joined
// once, when it becomes a std::string, with room made once for all of it. Each stream is decoded
// a piece at a time and gives back its memory as it goes (platform::OutputBytes::drop_front): a
// message that shows long outputs then holds them about once, never twice, while it is built.
class CliMessage {
 public:
  explicit CliMessage(std::string text) { pieces_.push_back({std::move(text), {}}); }

  friend CliMessage operator+(CliMessage&& message, std::string_view text);
  friend CliMessage operator+(CliMessage&& message, CliText&& text);
  // The message, joined.
  operator std::string() &&;  // NOLINT: reads as the message

 private:
  struct Piece {
    std::string text;  // when `stream` is empty
    CliText stream;
  };
  std::vector<Piece> pieces_;
};

CliMessage operator+(std::string&& message, CliText&& text);
CliMessage operator+(const char* message, CliText&& text);

// The outcome of one CLI run: exit status, standard output, standard error.
struct CliRun {
  platform::ExitStatus status;
  CliText out;
  CliText err;
};

// The CLI run that `result` describes; takes its bytes without copying them.
CliRun cli_run(platform::ProcessResult&& result);

}  // namespace intake
