#pragma once
// Going on in a fresh image of the same executable: the bytes a process hands to the image that
// replaces it, and the exit and quick_exit calls a run must see before the process ends.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Whether exec_self_with can work here.
bool fresh_image_supported() noexcept;

// Replaces this process with a fresh image of its own executable, started with `argv` (argc
// entries, as main got them; Windows: the process's command line), from the directory it was
// started in, and with the environment of now plus `variable` naming an inherited descriptor
// (POSIX: a memory file; Windows: a file mapping's handle) that holds `bytes`. On Windows, which
// has no exec, the new process is started with this one's standard handles, every other thread of
// this one is suspended, and this one ends with the new one's exit status. Returns only when that
// fails, with the reason; the caller then ends the process as it would have without going on.
std::string exec_self_with(int argc, char** argv, const char* variable, std::string_view bytes);

// When `variable` names a handed-over descriptor: its bytes, the descriptor closed and the
// variable removed, so that nothing this image starts inherits either. Nothing when the variable
// is not set; a value that names no readable descriptor is an error (its text in `error`).
std::optional<std::string> take_handed_bytes(const char* variable, std::string& error);

// Calls `seen` on the calling thread when the process calls exit (with the status, when the C
// library tells it) or quick_exit (with nothing), before the handlers registered earlier; not in a
// child forked from this process. `seen` may block for good. Registered once; a second call changes
// nothing.
void watch_exit_calls(void (*seen)(std::optional<int> status));

}  // namespace platform
