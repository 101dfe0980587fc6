#include "platform/os/growing_mapping_posix.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define PLATFORM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLATFORM_THREAD_SANITIZER 1
#endif
#endif

namespace platform {
namespace {

// Output is read into an area that starts small and doubles, so a short output costs little and a
// long one few system calls.
constexpr std::size_t FIRST_BLOCK = 64 * 1024;
// Memory of at least this size is asked to be backed by huge pages where the system offers them
// on request: a gibibyte of output then costs hundreds of page faults instead of a quarter million.
constexpr std::size_t HUGE_PAGE = 2 * 1024 * 1024;

// Asks for huge pages on the whole huge pages inside [data, data + size). Advice only: failure
// (no such support) changes nothing but speed.
void advise_huge_pages(void* data, std::size_t size) noexcept {
  if (size < 2 * HUGE_PAGE) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t last = (begin + size) & ~(HUGE_PAGE - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// From this much output on, back_ahead makes memory resident before the reads need it; below it a
// read faults in its own pages, and a short output touches no page it does not fill.
constexpr std::size_t BACK_AHEAD_FROM = 1024 * 1024;
// How far ahead of the bytes held it makes memory resident before a read when less than a full
// pipe's worth (PIPE_SIZE in process_posix.cpp) is, and how far while the reader has nothing to read.
constexpr std::size_t BACK_AHEAD = 4 * 1024 * 1024;
constexpr std::size_t BACK_AHEAD_LOW = 1024 * 1024;
constexpr std::size_t BACK_AHEAD_FAR = 16 * 1024 * 1024;

// Gives back the memory of the pages of a mapping that end by `end`, from the page `begin` is in:
// every byte before `end` is forgotten (OutputBytes::drop_front), so they read as zeros after.
void give_back_pages(const char* begin, const char* end) noexcept {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(begin) & ~(page - 1);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace

GrowingMapping::~GrowingMapping() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

void GrowingMapping::grow() {
  const std::size_t capacity = capacity_ == 0 ? FIRST_BLOCK : capacity_ * 2;
  void* p = MAP_FAILED;
  if (data_ == nullptr) {
    p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else {
#if defined(__linux__) && !defined(PLATFORM_THREAD_SANITIZER)
    p = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
#else
    // Without mremap, or under ThreadSanitizer, which does not follow pages that mremap moves
    // (their old accesses would look like races): a new area and one copy.
    p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      std::memcpy(p, data_, used_);
      ::munmap(data_, capacity_);
    }
#endif
  }
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  advise_huge_pages(data_, capacity_);
}

// A read from a pipe copies into its buffer with the pipe's lock held: a page fault there (with
// huge pages, the kernel zeroing 2 MiB) keeps the writer waiting on the lock, and a child that
// writes fast spins on it. Touching the pages first does the same work without the lock held, while
// the writer goes on filling the pipe.
void GrowingMapping::back_ahead(Ahead ahead) noexcept {
  const std::size_t low = ahead == Ahead::far ? BACK_AHEAD_FAR : BACK_AHEAD_LOW;
  if (used_ < BACK_AHEAD_FROM || backed_ >= capacity_ || backed_ - std::min(backed_, used_) >= low) return;
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t until = std::min(capacity_, used_ + (ahead == Ahead::far ? BACK_AHEAD_FAR : BACK_AHEAD));
  // Free space holds nothing yet: writing a zero there changes no byte the result will have.
  for (std::size_t at = std::max(backed_, used_); at < until; at += page) {
    static_cast<volatile char*>(data_)[at] = 0;
  }
  backed_ = until;
}

OutputBytes GrowingMapping::release() && {
  if (used_ == 0) return {};
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t kept = (used_ + page - 1) / page * page;
  if (kept < capacity_) {
    ::munmap(data_ + kept, capacity_ - kept);
    capacity_ = kept;
  }
  char* data = std::exchange(data_, nullptr);
  const std::size_t mapped = std::exchange(capacity_, 0);
  const std::size_t size = std::exchange(used_, 0);
  backed_ = 0;
  std::shared_ptr<const void> owner(data, [mapped](const void* p) {
    ::munmap(const_cast<void*>(p), mapped);
  });
  return OutputBytes(std::move(owner), data, size, give_back_pages);
}

}  // namespace platform
