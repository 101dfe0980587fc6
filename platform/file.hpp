#pragma once
// Files the process itself creates and writes, kept out of every child process it starts.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Closes a C stream when its owner ends; a failed close is not reported.
struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Creates `path` for writing in binary mode, emptying an existing file, as fopen's "wb" does. The
// descriptor (POSIX) or handle (Windows) behind the stream is never inherited by a child process.
// Opening never waits: a FIFO that no process reads fails at once (ENXIO) instead of blocking
// until a reader comes; writes to an opened FIFO block as usual. Returns nullptr and sets `error`
// (an errno value in the generic category) when the file cannot be opened.
UniqueFile create_output_file(const std::string& path, std::error_code& error);

// The same, except that an existing file keeps its content and is written at its end (a run that
// goes on in a fresh image of the process continues its log file).
UniqueFile append_output_file(const std::string& path, std::error_code& error);

// Gives `path` the content `bytes` as one whole: they are written to a new file beside it, which
// is then renamed over `path`. A reader never finds part of the bytes, and a process that ends
// half-way leaves `path` as it was. Returns the error, after removing the new file.
std::error_code replace_file(const std::string& path, std::string_view bytes);

// Gives `path` the content `bytes` for a reader that may be a file or a stream: a regular file
// there (links followed), or nothing, is replaced as by replace_file; anything else that exists
// there (a device, a FIFO, a terminal) is opened and written in place, never replaced. Opening
// never waits (see create_output_file). Returns the error.
std::error_code deliver_file(const std::string& path, std::string_view bytes);

// A file given its content piece by piece, with what deliver_file gives a reader: a regular file at
// `path` (links followed), or nothing, gets the bytes in a new file beside it, renamed over `path`
// by finish(), so that a reader never finds part of them and an owner that ends unfinished leaves
// `path` as it was (the new file removed); anything else there (a device, a FIFO) is opened and
// written in place. Opening never waits (see create_output_file). Move-only; write, finish and the
// destructor never throw.
class FileDelivery {
 public:
  // Opens what the bytes go to; sets `error` (cleared on success) when it cannot, and the
  // delivery then writes nothing.
  FileDelivery(std::string path, std::error_code& error);
  // Removes the new file when finish() was not reached.
  ~FileDelivery();
  FileDelivery(FileDelivery&&) noexcept = default;
  FileDelivery& operator=(FileDelivery&&) = delete;

  // Appends `bytes`; returns the error, and after one every later write and finish() returns it.
  std::error_code write(std::string_view bytes) noexcept;
  // Closes the file and puts it in place; returns the error of this or of any earlier step.
  std::error_code finish() noexcept;

 private:
  std::string path_;
  std::string partial_;  // the new file beside `path_`, or empty when written in place
  UniqueFile file_;
  std::error_code error_;
};

// The content of the regular file `path`, for a reader that trusts nothing about what is there: a
// link at `path` is not followed (a symbolic link on POSIX, a reparse point on Windows) and
// opening never waits, so a FIFO, a device or a directory is refused without being read. Returns
// nullopt and sets `error` when it cannot be read, when it is not a regular file (EINVAL in the
// generic category, ELOOP for a link on POSIX) or when it holds more than `limit` bytes (EFBIG);
// the file is never read past `limit` + 1 bytes.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit, std::error_code& error);

// Creates the empty file `path` when nothing is there; an existing file keeps its content.
std::error_code touch_file(const std::string& path);

// Removes the file `path`; nothing there is no error.
std::error_code remove_file(const std::string& path);

}  // namespace platform
