#include <windows.h>

#include <cstring>
#include <system_error>

#include "platform/os/shared_memory_os.hpp"
#include "platform/os/win32_util.hpp"
#include "platform/shared_memory.hpp"

namespace platform {
namespace {

[[noreturn]] void throw_last_error(const char* what) { throw std::system_error(last_error(), what); }

}  // namespace

SharedMemory SharedMemory::create(std::size_t size) {
  if (size == 0) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "make shared memory");
  // Inheritable, for the handle list of the child a Command shares it with (process_win32.cpp);
  // a child started elsewhere with every inheritable handle gets it too, and can only keep the
  // memory alive. SEC_RESERVE: the pages count against the system's commit only once used.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto wide = static_cast<unsigned long long>(size);
  UniqueHandle section(::CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE | SEC_RESERVE,
                                            static_cast<DWORD>(wide >> 32), static_cast<DWORD>(wide), nullptr));
  if (section.get() == nullptr) throw_last_error("make shared memory");
  void* view = ::MapViewOfFile(section.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
  if (view == nullptr) throw_last_error("make shared memory");
  return SharedMemory(reinterpret_cast<std::intptr_t>(section.release()), size, view);
}

void SharedMemory::release() noexcept {
  if (view_ != nullptr) ::UnmapViewOfFile(view_);
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  view_ = nullptr;
  handle_ = -1;
}

bool SharedMemory::read(std::size_t offset, void* out, std::size_t count) const noexcept {
  if (view_ == nullptr || offset > size_ || count > size_ - offset) return false;
  if (count == 0) return true;
  // Pages no process committed cannot be read: committed here, they read as zeros.
  char* from = static_cast<char*>(view_) + offset;
  if (::VirtualAlloc(from, count, MEM_COMMIT, PAGE_READWRITE) == nullptr) return false;
  std::memcpy(out, from, count);
  return true;
}

SharedMapping SharedMapping::attach(std::string_view token) {
  const std::optional<SharedMemoryToken> parsed = parse_shared_memory_token(token);
  if (!parsed) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "map shared memory");
  const auto section = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(parsed->handle));
  // A handle that names no section of that size is refused by the mapping, and left open: it is not
  // this one's to close.
  void* data = ::MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, parsed->size);
  if (data == nullptr) throw_last_error("map shared memory");
  ::CloseHandle(section);
  // Reserved whole: address space that a job's limits do not count.
  return SharedMapping(data, parsed->size, parsed->size);
}

SharedMapping::~SharedMapping() {
  if (data_ != nullptr) ::UnmapViewOfFile(data_);
}

unsigned char* SharedMapping::writable(std::size_t count) noexcept {
  if (data_ == nullptr || count > size_) return nullptr;
  if (count > 0 && ::VirtualAlloc(data_, count, MEM_COMMIT, PAGE_READWRITE) == nullptr) return nullptr;
  return static_cast<unsigned char*>(data_);
}

}  // namespace platform
