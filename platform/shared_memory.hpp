#pragma once
// Memory this process shares with a child it starts: made here, handed over by Command::share,
// mapped by the child, read back here; backed by no file on a disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A fixed number of zero-filled bytes that a child started by a Command given share() maps
// (SharedMapping) and this process reads back: a sealed memory file on Linux, whose size no
// process can change, an unnamed file mapping on Windows. Move-only; the destructor lets go of
// this process's hold and never throws; the memory goes when no process holds or maps it.
class SharedMemory {
 public:
  // Makes `size` bytes (at least one). Throws std::system_error when the system refuses.
  static SharedMemory create(std::size_t size);

  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  ~SharedMemory();

  std::size_t size() const noexcept { return size_; }
  // Copies the bytes at [offset, offset + count) into `out` as they stand now. Returns false when
  // the range leaves the memory or the system fails; `out` is then not to be trusted. Never
  // allocates memory for bytes no process wrote.
  bool read(std::size_t offset, void* out, std::size_t count) const noexcept;
  // What the child gives SharedMapping::attach to map this memory: the number of the handle it
  // inherits and the size, as text.
  std::string token() const;
  // The descriptor (POSIX) or HANDLE (Windows) that a child inherits, for Command::share.
  std::intptr_t native_handle() const noexcept { return handle_; }

 private:
  SharedMemory(std::intptr_t handle, std::size_t size, void* view) noexcept
      : handle_(handle), size_(size), view_(view) {}
  void release() noexcept;

  std::intptr_t handle_ = -1;
  std::size_t size_ = 0;
  void* view_ = nullptr;  // Windows: this process's view, which read() copies from
};

// A child's read-write view of memory its parent shares with it (SharedMemory). The view holds
// when the child then closes every descriptor or handle it has: attach closes the inherited one
// itself. On POSIX it covers the first 64 KiB at first and grows as writable() asks, so that a
// process with little address space to spare (ulimit -v) can still map it. Move-only; the
// destructor unmaps it and never throws.
class SharedMapping {
 public:
  // Maps the memory that `token` (SharedMemory::token, passed on by the parent) names and closes
  // the inherited handle. Throws std::system_error when the token is not one (EINVAL in the
  // generic category), names no such memory, or the system refuses.
  static SharedMapping attach(std::string_view token);

  SharedMapping(SharedMapping&& other) noexcept;
  SharedMapping& operator=(SharedMapping&& other) noexcept;
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;
  ~SharedMapping();

  std::size_t size() const noexcept { return size_; }
  // The first `count` bytes (at most size()), ready to be written: the view grows to cover them,
  // and Windows, which reserves the pages of the memory, commits them. nullptr when the system
  // refuses or `count` is too large; the view is then as it was. The address may change from one
  // call to the next.
  unsigned char* writable(std::size_t count) noexcept;

 private:
  SharedMapping(void* data, std::size_t size, std::size_t mapped) noexcept
      : data_(data), size_(size), mapped_(mapped) {}

  void* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes the view covers
};

}  // namespace platform
