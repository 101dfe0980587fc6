#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/os/shared_memory_os.hpp"
#include "platform/os/unique_fd_posix.hpp"
#include "platform/shared_memory.hpp"

namespace platform {
namespace {

[[noreturn]] void throw_errno(const char* what) { throw std::system_error(errno, std::system_category(), what); }

// What a view covers at first: more than an ordinary outcome record needs, next to nothing of
// what a process under an address-space limit has.
constexpr std::size_t FIRST_VIEW = std::size_t{64} << 10;

std::size_t page_rounded(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

SharedMemory SharedMemory::create(std::size_t size) {
  if (size == 0 || size > static_cast<std::size_t>(INT64_MAX)) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument), "make shared memory");
  }
  // The name is only what /proc/<pid>/maps shows. Close-on-exec: only the child a Command shares
  // it with inherits it, by name of its descriptor (process_posix.cpp).
  UniqueFd fd(::memfd_create("harness shared memory", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.valid()) throw_errno("make shared memory");
  // Kept clear of the standard streams, which a child's start puts in place over descriptors 0 to
  // 2: a process started with one of them closed would otherwise get it here.
  if (fd.get() < 3) {
    UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
    if (!moved.valid()) throw_errno("make shared memory");
    fd = std::move(moved);
  }
  // Sealed at its size: a child can neither shrink it under the parent's reads nor grow it.
  if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 ||
      ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    throw_errno("make shared memory");
  }
  return SharedMemory(fd.release(), size, nullptr);
}

void SharedMemory::release() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

bool SharedMemory::read(std::size_t offset, void* out, std::size_t count) const noexcept {
  if (handle_ < 0 || offset > size_ || count > size_ - offset) return false;
  // pread rather than a mapping: the pages no process wrote read as zeros without being made.
  auto* bytes = static_cast<char*>(out);
  while (count > 0) {
    const ssize_t n = ::pread(static_cast<int>(handle_), bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<std::size_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

SharedMapping SharedMapping::attach(std::string_view token) {
  const std::optional<SharedMemoryToken> parsed = parse_shared_memory_token(token);
  if (!parsed || parsed->handle > INT32_MAX) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument), "map shared memory");
  }
  const int fd = static_cast<int>(parsed->handle);
  // Only the memory itself, of its size: a descriptor that the process has by that number for
  // something else (a file, a pipe) is refused and left open, as it is not this one's to close.
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw_errno("map shared memory");
  if (!S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) != parsed->size ||
      ::fcntl(fd, F_GET_SEALS) < 0) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument), "map shared memory");
  }
  const UniqueFd inherited(fd);
  const std::size_t mapped = std::min(parsed->size, FIRST_VIEW);
  void* data = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) throw_errno("map shared memory");
  return SharedMapping(data, parsed->size, mapped);
}

SharedMapping::~SharedMapping() {
  if (data_ != nullptr) ::munmap(data_, mapped_);
}

unsigned char* SharedMapping::writable(std::size_t count) noexcept {
  if (data_ == nullptr || count > size_) return nullptr;
  if (count > mapped_) {
    // The view grows over the memory file itself, which needs no descriptor: the test may have
    // closed them all.
    const std::size_t wanted = std::min(size_, page_rounded(count));
    void* grown = ::mremap(data_, mapped_, wanted, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) return nullptr;
    data_ = grown;
    mapped_ = wanted;
  }
  return static_cast<unsigned char*>(data_);
}

}  // namespace platform
