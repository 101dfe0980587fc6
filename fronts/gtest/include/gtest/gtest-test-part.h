#pragma once
// One result of an assertion, as GoogleTest's TestEventListener::OnTestPartResult takes it: a
// listener that overrides it compiles. The harness reports failures itself and calls no
// OnTestPartResult (docs/coming-from-googletest.md). Included by gtest/gtest.h.
#pragma GCC system_header

#include <string>

namespace testing {

class TestPartResult {
 public:
  enum Type { kSuccess, kNonFatalFailure, kFatalFailure, kSkip };
  TestPartResult(Type type, const char* file, int line, const char* message)
      : type_(type), file_(file == nullptr ? "" : file), line_(line), message_(message == nullptr ? "" : message) {}
  Type type() const { return type_; }
  // The file, or null when the result has none.
  const char* file_name() const { return file_.empty() ? nullptr : file_.c_str(); }
  int line_number() const { return line_; }
  const char* summary() const { return message_.c_str(); }
  const char* message() const { return message_.c_str(); }
  bool skipped() const { return type_ == kSkip; }
  bool passed() const { return type_ == kSuccess; }
  bool nonfatally_failed() const { return type_ == kNonFatalFailure; }
  bool fatally_failed() const { return type_ == kFatalFailure; }
  bool failed() const { return fatally_failed() || nonfatally_failed(); }

 private:
  Type type_;
  std::string file_;
  int line_;
  std::string message_;
};

}  // namespace testing
