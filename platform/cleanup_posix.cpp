#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>

#include "platform/cleanup_os.hpp"

namespace platform::cleanup {
namespace {

// Deeper trees are left for the owner: each level costs one descriptor and one buffer of stack.
constexpr int MAX_DEPTH = 12;

// The fixed head of a record that getdents64 returns; the NUL-terminated name follows it.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
};
constexpr std::size_t NAME_OFFSET = offsetof(LinuxDirent64, d_type) + 1;

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes everything inside the open directory `dir`; `depth` bounds the descent.
void empty_directory(int dir, int depth) noexcept {
  alignas(LinuxDirent64) char buffer[2048];
  // Entries removed while the listing is read may make it skip others: list again from the start
  // until a whole pass removes nothing.
  for (int pass = 0; pass < 64; ++pass) {
    bool removed = false;
    for (long n; (n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0;) {
      for (long offset = 0; offset < n;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
        const char* name = buffer + offset + NAME_OFFSET;
        offset += entry->d_reclen;
        if (is_dot_entry(name)) continue;
        if (::unlinkat(dir, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (depth >= MAX_DEPTH) continue;
        const int child = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        empty_directory(child, depth + 1);
        ::close(child);
        if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
    if (!removed || ::lseek(dir, 0, SEEK_SET) != 0) return;
  }
}

}  // namespace

void end_child(ChildHandle handle) noexcept {
  // The handle is the group id: the child leads a process group of its own.
  (void)::kill(-static_cast<pid_t>(handle), SIGKILL);
}

void remove_dir_in_signal(const char* path) noexcept {
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  empty_directory(dir, 0);
  ::close(dir);
  (void)::rmdir(path);
}

}  // namespace platform::cleanup
