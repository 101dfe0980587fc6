#include <windows.h>

#include "platform/cleanup_os.hpp"
#include "platform/temp_dir_os.hpp"

namespace platform {

// A job object holds every process started in it (see cleanup.hpp).
void adopt_orphans() noexcept {}
void end_adopted_orphans(bool) noexcept {}

}  // namespace platform

namespace platform::cleanup {

void end_child(ChildHandle handle) noexcept {
  // The handle is the child's job object: ending the job ends every process in it.
  (void)::TerminateJobObject(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)), 1);
}

// Windows has no signal handlers: the crash path runs in an exception filter, where the ordinary
// removal serves.
void remove_dir_in_signal(const wchar_t* path) noexcept { remove_tree(std::filesystem::path(path)); }

}  // namespace platform::cleanup
