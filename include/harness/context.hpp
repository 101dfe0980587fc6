#pragma once
// Context for failures: while a harness::context lives, every failure report of the test on the
// calling thread ends with its line, innermost last.
//
//     for (const auto& [in, want] : cases) {
//       harness::context row("input", in);           // with input = "1.5"
//       harness::expect_eq(parse(in), want);
//     }

#include <string>
#include <string_view>

#include "harness/value_text.hpp"

namespace harness {

class context {
 public:
  // Adds the line "with {name} = {value}", the value shown as the checks show values.
  template <class T>
  context(std::string_view name, const T& value) : context(Line{line_of(name, value_text(value))}) {}
  // Adds the line "with {message}".
  explicit context(std::string_view message) : context(Line{std::string("with ").append(message)}) {}
  ~context();
  context(const context&) = delete;
  context& operator=(const context&) = delete;

 private:
  struct Line {
    std::string text;
  };
  explicit context(Line line);
  static std::string line_of(std::string_view name, const std::string& value);

  std::string line_;
  const context* outer_;
  friend std::string context_lines();
};

// The lines of the calling thread's contexts, outermost first, each preceded by a line feed; ""
// without any.
std::string context_lines();

}  // namespace harness
