// How a Catch2 or doctest declaration becomes a harness test: its name, its tags or suite, and
// the options that its special tags and decorators stand for.

#include <cctype>
#include <string>

#include "harness_front/engine.hpp"

namespace harness::front {
namespace {

const Declared* declared_list = nullptr;

std::string lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// The tags of "[Math][.slow][!mayfail]" as "math\n.\nslow\n!mayfail\n": a hidden tag with a
// name ([.slow]) is both the hidden tag and its name, as Catch2 reads it.
std::string tag_lines(std::string_view tags) {
  std::string lines;
  std::size_t at = 0;
  while ((at = tags.find('[', at)) != std::string_view::npos) {
    const std::size_t end = tags.find(']', at);
    if (end == std::string_view::npos) break;
    std::string tag = lower(tags.substr(at + 1, end - at - 1));
    if (tag.size() > 1 && tag[0] == '.') {
      lines.append(".\n");
      tag.erase(0, 1);
    }
    lines.append(tag).append("\n");
    at = end + 1;
  }
  return lines;
}

bool has_tag(const std::string& lines, std::string_view tag) {
  return ("\n" + lines).find("\n" + std::string(tag) + "\n") != std::string::npos;
}

}  // namespace

Declared::Declared(void (*function)(), const NameAndTags& what, std::string_view class_name, const char* file,
                   unsigned line) noexcept
    : name_(what.name), tags_(tag_lines(what.tags)), group_(class_name), next_(declared_list) {
  static unsigned anonymous = 0;
  if (name_.empty()) name_ = "Anonymous test case " + std::to_string(++anonymous);
  // A name starting with "./" hides the test as [.] does, and [.] selects it.
  if (name_.starts_with("./") && !has_tag(tags_, ".")) tags_.append(".\n");
  entry_.name = name_;
  entry_.source_file = file;
  entry_.start_line = entry_.end_line = line;
  entry_.start_col = entry_.end_col = 1;
  entry_.function = function;
  // Hidden tests run only when a test spec names them, as ignored tests run with --ignored.
  if (has_tag(tags_, ".") || has_tag(tags_, "!hide") || name_.starts_with("./")) {
    entry_.ignore = true;
    entry_.has_ignore_message = true;
    entry_.ignore_message = "hidden";
  }
  if (has_tag(tags_, "!shouldfail")) entry_.should_panic = ShouldPanicMode::yes;
  declared_list = this;
}

Declared::Declared(void (*function)(), const Decorators& suite, const Decorators& what, const char* file,
                   unsigned line) noexcept
    : name_(what.name), next_(declared_list) {
  const Decorators& skips = what.has_skip ? what : suite;
  group_ = what.has_suite ? what.suite : suite.name;
  if (!group_.empty()) tags_ = lower(group_) + "\n";
  entry_.name = name_;
  entry_.source_file = file;
  entry_.start_line = entry_.end_line = line;
  entry_.start_col = entry_.end_col = 1;
  entry_.function = function;
  if (skips.skip) {
    entry_.ignore = true;
    entry_.has_ignore_message = true;
    entry_.ignore_message = "skipped";
  }
  if (what.should_fail || suite.should_fail) entry_.should_panic = ShouldPanicMode::yes;
  const double timeout = what.timeout > 0 ? what.timeout : suite.timeout;
  if (timeout > 0) {
    // doctest's timeout fails a test that takes longer; the harness's ends it then, in a process
    // of its own.
    entry_.isolated = true;
    entry_.timeout_ms = static_cast<unsigned>(timeout * 1000 + 0.5);
    if (entry_.timeout_ms == 0) entry_.timeout_ms = 1;
  }
  declared_list = this;
}

const Declared* Declared::first() { return declared_list; }

}  // namespace harness::front
