#pragma once
// The backtrace part of failure reports, chosen by the BACKTRACE environment variable.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backtrace.hpp"

namespace harness {

// What the failure reports of this process show after the message.
enum class BacktraceStyle {
  off,         // BACKTRACE unset or "0": a note, on the first report of the process only
  short_form,  // any other value: the frames from the failure up to the test body's caller
  full,        // "full": every frame with its address and module
};

// The style the BACKTRACE variable asks for; read on the first call, the same for the whole
// process afterwards.
BacktraceStyle backtrace_style();

// The style for one value of BACKTRACE (std::nullopt when it is unset or not valid Unicode).
BacktraceStyle backtrace_style_for(const std::optional<std::string>& value);

// "stack backtrace:\n" and one line per frame, innermost first, each followed by an indented
// "at file:line" line where the frame's source position is known. The full form starts each frame
// line with its address and adds an "at module +offset" line. The short form leaves out the
// frames of the harness's own reporting at the top and everything below the call of the test
// body, and ends with a note on how to see the full form.
// A frame's file under `root` is shown relative to it.
std::string format_backtrace(const std::vector<platform::StackFrame>& frames, BacktraceStyle style,
                             std::string_view root = {});

// The root of the project whose test declares itself in `source_file` (relative to that root, as
// the declaration names it), as the frames' paths show it: the path of a frame in that file
// without the file's own part, "/" ended. Empty when `source_file` is empty or absolute, or no
// frame is in it. Debug information names files by their real paths; this lets a backtrace name
// them as the test's own position does.
std::string project_root(const std::vector<platform::StackFrame>& frames, std::string_view source_file);

}  // namespace harness
