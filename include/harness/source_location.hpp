#pragma once
// A position in a source file, as failure reports name it.

#if !__has_builtin(__builtin_COLUMN)
#include <source_location>
#endif

namespace harness {

// A position in a source file; `current()` as a default argument gives the caller's position.
struct SourceLocation {
  const char* file = "";
  unsigned line = 0;
  unsigned column = 0;

#if __has_builtin(__builtin_COLUMN)
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) {
    return SourceLocation{file, line, column};
  }
#else
  static constexpr SourceLocation current(std::source_location at = std::source_location::current()) {
    return SourceLocation{at.file_name(), at.line(), at.column()};
  }
#endif
};

}  // namespace harness
