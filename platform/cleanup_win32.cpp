#include <windows.h>

#include "platform/os/cleanup_os.hpp"
#include "platform/os/temp_dir_os.hpp"

namespace platform {

// A job object holds every process started in it (see cleanup.hpp).
void adopt_orphans() noexcept {}
void end_adopted_orphans(bool) noexcept {}

// No watcher process: each child's job object is made to end its processes when its last handle
// closes, which the system does when this process ends, however it ends.
void start_watcher(const char*) noexcept {}
void dismiss_watcher() noexcept {}

}  // namespace platform

namespace platform::cleanup {

void* map_shared_memory(std::size_t bytes) noexcept {
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmap_shared_memory(void* memory, std::size_t) noexcept { (void)::VirtualFree(memory, 0, MEM_RELEASE); }

void end_descendants_of_children() noexcept {}

void end_child(ChildHandle handle) noexcept {
  // The handle is the child's job object: ending the job ends every process in it.
  (void)::TerminateJobObject(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)), 1);
}

// Windows has no signal handlers: the crash path runs in an exception filter, where the ordinary
// removal serves.
void remove_dir_in_signal(const wchar_t* path) noexcept { remove_tree(std::filesystem::path(path)); }

}  // namespace platform::cleanup
