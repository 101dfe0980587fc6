#pragma once
// The log file that --logfile asks for: created (or emptied) when a run or listing begins, one
// line appended per event.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace harness {

class LogFile {
 public:
  // Creates `path`, replacing an existing file. Throws IoError when it cannot be created.
  static LogFile create(const std::string& path);

  // Appends `line` (which carries its own line end) and flushes it. Throws IoError.
  void write(std::string_view line);

 private:
  struct Closer {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
  };
  explicit LogFile(std::FILE* file) : file_(file) {}
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace harness
