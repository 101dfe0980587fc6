#pragma once
// Files the process itself creates and writes, kept out of every child process it starts.

#include <cstdio>
#include <memory>
#include <string>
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

}  // namespace platform
