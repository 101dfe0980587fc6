// How a template test's instance becomes a harness test: its name, its tags or suite, and the
// options that its special tags and decorators stand for; and how its tests are named.

#include <cctype>
#include <string>
#include <utility>

#include "harness_front/engine.hpp"

namespace harness::front {
namespace {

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

void Declared::set_labels(std::string_view tags) {
  std::size_t at = 0;
  while ((at = tags.find('[', at)) != std::string_view::npos) {
    const std::size_t end = tags.find(']', at);
    if (end == std::string_view::npos) break;
    std::string_view tag = tags.substr(at + 1, end - at - 1);
    at = end + 1;
    if (!tag.empty() && tag.front() == '.') tag.remove_prefix(1);
    // The special tags ([.], [!mayfail], ...) are options, not labels; CTest cannot take a ';'.
    if (tag.empty() || tag.front() == '!' || tag.find(';') != std::string_view::npos) continue;
    label_texts_.emplace_back(tag);
  }
  if (!group_.empty() && group_.find(';') == std::string_view::npos) label_texts_.emplace_back(group_);
  for (const std::string& text : label_texts_) labels_.emplace_back(text);
  entry_.labels = labels_;
}

Declared::Declared(void (*function)(), const NameAndTags& what, std::string_view class_name, const char* file,
                   unsigned line) noexcept
    : name_(what.name), tags_(tag_lines(what.tags)), group_(class_name) {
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
    entry_.ignore_message = HIDDEN;
  }
  if (has_tag(tags_, "!shouldfail")) entry_.should_panic = ShouldPanicMode::yes;
  // TEST_CASE_METHOD's class is no label (its tests share a fixture, not a topic), but their class
  // in the JUnit document.
  entry_.class_name = std::exchange(group_, std::string_view());
  set_labels(what.tags);
}

Declared::Declared(void (*function)(), const Decorators& suite, const Decorators& what, const char* file,
                   unsigned line) noexcept
    : name_(what.name) {
  // The entry a constant declaration would have, but for the name, which is kept here, and the
  // labels, which the suite gives through the tags.
  entry_ = doctest_entry(suite, what, file, std::char_traits<char>::length(file), line, function);
  entry_.name = name_;
  group_ = entry_.class_name;
  if (!group_.empty()) tags_ = lower(group_) + "\n";
  set_labels({});
}

std::vector<std::string> type_list_names(std::string_view text, std::size_t count) {
  std::vector<std::string> names;
  int depth = 0;
  std::size_t start = 0;
  const auto add = [&](std::size_t end) {
    std::string_view name = text.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    names.emplace_back(name);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<' || c == '(' || c == '[' || c == '{') ++depth;
    else if (c == '>' || c == ')' || c == ']' || c == '}') --depth;
    else if (c == ',' && depth == 0) {
      add(i);
      start = i + 1;
    }
  }
  add(text.size());
  if (names.size() != count || text.empty()) names.clear();
  return names;
}

std::string template_test_name(TemplateNaming naming, std::string_view name, std::string_view list_text,
                               std::string_view type, std::size_t index) {
  switch (naming) {
    case TemplateNaming::catch2:
      return std::string(name).append(" - ").append(type);
    case TemplateNaming::catch2_list:
      return std::string(name).append(" - ").append(list_text).append(" - ").append(std::to_string(index));
    case TemplateNaming::doctest:
      break;
  }
  return std::string(name).append("<").append(type).append(">");
}

}  // namespace harness::front
