// Windows implementation of store.hpp.

#include <windows.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "yex/diagnostics.hpp"
#include "yex/store.hpp"
#include "yex/temporary_files.hpp"
#include "yex/wide_text.hpp"

namespace yex {
namespace {

// Closes the handle when its owner ends.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes now; false when closing failed.
  bool close() {
    if (!valid()) return true;
    return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE handle_;
};

std::string system_error_text(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

std::string failure_text(std::string_view what, const std::filesystem::path& path, DWORD error) {
  // Paths are shown whole: a cut path would not tell which directory is at fault.
  const std::string shown = narrow(path.native());
  return std::string(what) + " " + quote_for_diagnostic(shown, shown.size()) + ": " +
         system_error_text(error);
}

// Writes all of `content`. Returns 0 or the Windows error.
DWORD write_all(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 20));
    DWORD written = 0;
    if (!::WriteFile(file, content.data(), chunk, &written, nullptr)) return ::GetLastError();
    content.remove_prefix(written);
  }
  return 0;
}

// Reads from `file` until its end or `limit` bytes. A pipe whose writer has closed is at its end.
Result<std::string> read_all(HANDLE file, std::size_t limit) {
  std::string data;
  char buffer[8192];
  while (data.size() < limit) {
    const DWORD wanted = static_cast<DWORD>(std::min(sizeof buffer, limit - data.size()));
    DWORD got = 0;
    if (!::ReadFile(file, buffer, wanted, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE) break;
      return Result<std::string>::failure(system_error_text(error));
    }
    if (got == 0) break;
    data.append(buffer, got);
  }
  return Result<std::string>::success(std::move(data));
}

}  // namespace

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = widen(name);
  std::wstring value(128, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (needed == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (needed < value.size()) {
      value.resize(needed);
      return narrow(value);
    }
    value.resize(needed);
  }
}

std::optional<std::string> create_private_directories(const std::filesystem::path& dir) {
  // New directories take the access rules of their parents; NTFS journals the new entries, so
  // there is no directory flush to make.
  std::filesystem::path current;
  for (const std::filesystem::path& part : dir) {
    current /= part;
    if (part.empty() || current == current.root_path() || part == current.root_name()) continue;
    if (::CreateDirectoryW(current.c_str(), nullptr)) continue;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = ::GetFileAttributesW(current.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        return failure_text("cannot create directory", current, ERROR_DIRECTORY);
      }
    }
    return failure_text("cannot create directory", current, error);
  }
  return std::nullopt;
}

PublishResult publish_new_file(const std::filesystem::path& dir, const std::string& name,
                               std::string_view content) {
  // Windows cannot give a name to a file that has none, so the content is always written under
  // a temporary name, which outlives a crash of its writer: clear those of earlier crashes first.
  remove_stale_temporaries(dir);
  const std::filesystem::path target = dir / widen(name);
  std::filesystem::path temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; created == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = dir / widen(temporary_name(name, ::GetCurrentProcessId()));
    created = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = ::GetLastError();
    if (created == INVALID_HANDLE_VALUE && (error != ERROR_FILE_EXISTS || attempt == 100)) {
      return {PublishStatus::failed, failure_text("cannot create temporary file", temporary, error)};
    }
  }
  Handle file(created);

  const auto abandon = [&](std::string_view step, DWORD error) {
    file.close();
    ::DeleteFileW(temporary.c_str());
    return PublishResult{PublishStatus::failed, failure_text(step, temporary, error)};
  };
  if (const DWORD error = write_all(file.get(), content)) return abandon("cannot write", error);
  if (!::FlushFileBuffers(file.get())) return abandon("cannot sync", ::GetLastError());
  if (!file.close()) return abandon("cannot close", ::GetLastError());

  // Without MOVEFILE_REPLACE_EXISTING the move fails instead of replacing an existing alarm, so of
  // concurrent publishers exactly one succeeds.
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      return {PublishStatus::already_exists, {}};
    }
    return {PublishStatus::failed, failure_text("cannot create", target, error)};
  }
  return {PublishStatus::published, {}};
}

bool process_may_be_running(std::uint64_t pid) {
  if (pid > MAXDWORD) return false;  // no process id is that large
  const HANDLE opened =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // ERROR_INVALID_PARAMETER: no such process. Any other failure (access denied) means one is
  // there.
  if (opened == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  const Handle process(opened);
  // A process that has ended stays openable while anyone holds a handle to it.
  DWORD code = 0;
  return !::GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE;
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Result<std::string>::failure(system_error_text(::GetLastError()));
  return read_all(file.get(), limit);
}

Result<std::string> read_standard_input(std::size_t limit) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    return Result<std::string>::success(std::string());  // no standard input: nothing to read
  }
  return read_all(input, limit);
}

}  // namespace yex
