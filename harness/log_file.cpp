/*
 * Opens a log for binary writing and flushes every line as it is written, turning stdio failures
 * there into IoError.
 */
#include "harness/log_file.hpp"

#include <cerrno>
#include <system_error>

#include "harness/io_error.hpp"

namespace harness {
namespace {

[[noreturn]] void throw_errno() {
  throw IoError(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
}

}  // namespace

LogFile LogFile::create(const std::string& path) {
  // Cleared so that a failure leaving errno at 0 is thrown as EIO.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw_errno();
  return LogFile(file);
}

void LogFile::write(std::string_view line) {
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) throw_errno();
  if (std::fflush(file_.get()) != 0) throw_errno();
}

}  // namespace harness
