#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/file.hpp"
#include "platform/os/win32_util.hpp"

namespace platform {

UniqueFile create_output_file(const std::string& path, std::error_code& error) {
  // "N": the C runtime creates the handle non-inheritable. The wide call takes the UTF-8 path as
  // given; the narrow one would read it in the ANSI code page.
  errno = 0;
  std::FILE* file = ::_wfopen(to_wide(path).c_str(), L"wbN");
  if (file == nullptr) {
    error = {errno != 0 ? errno : EIO, std::generic_category()};
    return nullptr;
  }
  error.clear();
  return UniqueFile(file);
}

UniqueFile append_output_file(const std::string& path, std::error_code& error) {
  errno = 0;
  std::FILE* file = ::_wfopen(to_wide(path).c_str(), L"abN");
  if (file == nullptr) {
    error = {errno != 0 ? errno : EIO, std::generic_category()};
    return nullptr;
  }
  error.clear();
  return UniqueFile(file);
}

std::error_code replace_file(const std::string& path, std::string_view bytes) {
  // The process id keeps two processes that replace the same file apart.
  const std::wstring target = to_wide(path);
  const std::wstring partial = target + L".partial-" + std::to_wstring(::GetCurrentProcessId());
  std::error_code error;
  {
    // Not inheritable (null security attributes): no child process keeps the file open.
    UniqueHandle file(::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return last_error();
    error = write_whole(file.get(), bytes);
  }
  if (!error && !::MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = last_error();
  }
  if (error) ::DeleteFileW(partial.c_str());
  return error;
}

std::error_code deliver_file(const std::string& path, std::string_view bytes) {
  UniqueHandle existing(::CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Nothing there, a file on disk, or something that cannot be opened (a directory): replaced,
  // or refused by the replacement with its own error.
  if (existing.get() == INVALID_HANDLE_VALUE || ::GetFileType(existing.get()) == FILE_TYPE_DISK) {
    existing.reset();
    return replace_file(path, bytes);
  }
  // A device or a pipe ("NUL", "CONOUT$", "\\.\pipe\..."): written in place.
  return write_whole(existing.get(), bytes);
}

FileDelivery::FileDelivery(std::string path, std::error_code& error) : path_(std::move(path)) {
  {
    UniqueHandle existing(::CreateFileW(to_wide(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // As deliver_file: nothing there, a file on disk, or something that cannot be opened is
    // replaced; a device or a pipe is written in place.
    if (existing.get() == INVALID_HANDLE_VALUE || ::GetFileType(existing.get()) == FILE_TYPE_DISK) {
      partial_ = path_ + ".partial-" + std::to_string(::GetCurrentProcessId());
    }
  }
  file_ = create_output_file(partial_.empty() ? path_ : partial_, error);
  if (error) partial_.clear();  // nothing was made, nothing to remove
  error_ = error;
}

FileDelivery::~FileDelivery() {
  if (file_ == nullptr) return;
  file_.reset();
  if (!partial_.empty()) ::DeleteFileW(to_wide(partial_).c_str());
}

std::error_code FileDelivery::write(std::string_view bytes) noexcept {
  if (!error_ && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    error_ = {errno != 0 ? errno : EIO, std::generic_category()};
  }
  return error_;
}

std::error_code FileDelivery::finish() noexcept {
  if (file_ == nullptr) return error_;
  if (std::fclose(file_.release()) != 0 && !error_) error_ = {errno != 0 ? errno : EIO, std::generic_category()};
  if (!partial_.empty()) {
    const std::wstring partial = to_wide(partial_);
    if (!error_ && !::MoveFileExW(partial.c_str(), to_wide(path_).c_str(), MOVEFILE_REPLACE_EXISTING)) {
      error_ = last_error();
    }
    if (error_) ::DeleteFileW(partial.c_str());
  }
  return error_;
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit, std::error_code& error) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it points to, which the
  // attributes below then refuse; a named pipe or device is refused by its type before a read.
  UniqueHandle file(::CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    error = last_error();
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    error = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) {
    error = std::make_error_code(std::errc::file_too_large);
    return std::nullopt;
  }
  // One byte more than the size: a file that grew since is seen to.
  std::string content(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == content.size()) {
      if (got > limit) {
        error = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
      }
      content.resize(std::min(limit + 1, content.size() * 2));
    }
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - got, 1U << 30));
    DWORD read = 0;
    if (!::ReadFile(file.get(), content.data() + got, chunk, &read, nullptr)) {
      error = last_error();
      return std::nullopt;
    }
    if (read == 0) break;
    got += read;
  }
  content.resize(got);
  error.clear();
  return content;
}

std::error_code touch_file(const std::string& path) {
  UniqueHandle file(::CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return last_error();
  return {};
}

std::error_code remove_file(const std::string& path) {
  if (!::DeleteFileW(to_wide(path).c_str())) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      return {static_cast<int>(code), std::system_category()};
    }
  }
  return {};
}

}  // namespace platform
