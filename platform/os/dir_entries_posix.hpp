#pragma once
// Reading a directory's entries with a fixed buffer and no allocation (Linux getdents64), for code
// that runs in a signal handler or in the watcher process.

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace platform::dir_entries {

// The fixed head of a record that getdents64 returns; the NUL-terminated name follows it.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
};
constexpr std::size_t NAME_OFFSET = offsetof(LinuxDirent64, d_type) + 1;

inline bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Calls `visit(inode, name)` for each entry of the open directory `dir` but "." and "..", from its
// start, until `visit` returns true; returns whether one did.
template <class Visit>
bool visit_entries(int dir, Visit&& visit) noexcept {
  alignas(LinuxDirent64) char buffer[2048];
  if (::lseek(dir, 0, SEEK_SET) != 0) return false;
  for (long n; (n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0;) {
    for (long offset = 0; offset < n;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
      const char* name = buffer + offset + NAME_OFFSET;
      offset += entry->d_reclen;
      if (!is_dot_entry(name) && visit(entry->d_ino, name)) return true;
    }
  }
  return false;
}

}  // namespace platform::dir_entries
