#pragma once
// Self-removing, uniquely named directories under the system's temporary directory, or the folder
// a test runner gives for scratch files.

#include <filesystem>
#include <string_view>

namespace platform {

// The system's temporary directory as the operating system reports it, made absolute against the
// current directory when it is not. POSIX: TMPDIR, else /tmp. Windows: GetTempPath2W where the
// system has it, else GetTempPathW.
std::filesystem::path system_temp_dir();

// Where scratch directories go: TEST_TMPDIR when a test runner names one (Bazel gives each test a
// private folder of its own there and empties it), made absolute; otherwise system_temp_dir().
std::filesystem::path scratch_root();

// Whether the directory `dir` holds nothing but, when `name` is not empty, one directory of that
// name (not a link to one, nor a file). False when it cannot be read. Never throws; on POSIX it
// allocates nothing, so that it answers when memory runs out.
bool directory_holds_only(const std::filesystem::path& dir, std::string_view name = {}) noexcept;

// A directory that is removed with all its content when its owner ends; errors while removing are
// ignored. Move-only; the destructor never throws. While it lives it is recorded for clean-up
// (platform/cleanup.hpp), so that a run that stops early or is interrupted removes it too.
class TempDir {
 public:
  // Creates `prefix` + `random_len` characters from [A-Za-z0-9] under `parent` (default:
  // scratch_root()), trying up to 65536 fresh names; each try is one non-recursive
  // directory creation, owner-only on POSIX (0700). Names come from a per-thread random generator.
  // Throws std::filesystem::filesystem_error: the first error other than "already exists" with the
  // path tried, or, when every name existed, an "already exists" error with the text
  // "too many temporary files exist" and the parent's path.
  static TempDir create(const std::string& prefix = ".tmp", int random_len = 6);
  static TempDir create_in(const std::filesystem::path& parent, const std::string& prefix = ".tmp",
                           int random_len = 6);

  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path);
  void remove() noexcept;
  std::filesystem::path path_;
  int cleanup_slot_ = -1;
};

}  // namespace platform
