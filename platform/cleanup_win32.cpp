#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/os/cleanup_os.hpp"
#include "platform/os/temp_dir_os.hpp"

namespace platform {

// A job object holds every process started in it (see cleanup.hpp).
void adopt_orphans() noexcept {}
void end_adopted_orphans(bool) noexcept {}

}  // namespace platform

namespace platform::cleanup {

namespace {

// Each mapping keeps its own handle in front of the memory it hands out, so that the memory alone
// finds it: for the watcher, which inherits the record's mapping, and for the release. 16 bytes
// keep the memory as aligned as the view.
constexpr std::size_t HEADER = 16;

}  // namespace

void* map_shared_memory(std::size_t bytes) noexcept {
  const auto size = static_cast<std::uint64_t>(bytes) + HEADER;
  // Backed by the paging file, zero-filled, committed page by page as it is touched.
  const HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                              static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
  if (section == nullptr) return nullptr;
  auto* view = static_cast<unsigned char*>(::MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (view == nullptr) {
    ::CloseHandle(section);
    return nullptr;
  }
  std::memcpy(view, &section, sizeof section);
  return view + HEADER;
}

void* shared_memory_mapping(const void* memory) noexcept {
  if (memory == nullptr) return nullptr;
  HANDLE section = nullptr;
  std::memcpy(&section, static_cast<const unsigned char*>(memory) - HEADER, sizeof section);
  return section;
}

void unmap_shared_memory(void* memory, std::size_t) noexcept {
  const HANDLE section = shared_memory_mapping(memory);
  (void)::UnmapViewOfFile(static_cast<unsigned char*>(memory) - HEADER);
  ::CloseHandle(section);
}

bool attach_record(void* mapping) noexcept {
  auto* view = static_cast<unsigned char*>(
      ::MapViewOfFile(static_cast<HANDLE>(mapping), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  if (view == nullptr) return false;
  use_record(view + HEADER);
  return true;
}

void end_descendants_of_children() noexcept {}

void end_child(ChildHandle handle) noexcept {
  // The handle is the child's job object: ending the job ends every process in it.
  (void)::TerminateJobObject(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)), 1);
}

// Windows has no signal handlers: the crash path runs in an exception filter, where the ordinary
// removal serves.
void remove_dir_in_signal(const wchar_t* path) noexcept { remove_tree(std::filesystem::path(path)); }

bool dir_exists(const wchar_t* path) noexcept { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

void pause_a_millisecond() noexcept { ::Sleep(1); }

}  // namespace platform::cleanup
