// How a template test's instance becomes a harness test: its name, its tags or suite, and the
// options that its special tags and decorators stand for; and how its tests are named.

#include <string>

#include "harness_front/engine.hpp"

namespace harness::front {

void Declared::keep_labels(std::span<const std::string_view> labels) {
  for (std::string_view label : labels) label_texts_.emplace_back(label);
  for (const std::string& text : label_texts_) labels_.emplace_back(text);
  entry_.labels = labels_;
}

Declared::Declared(void (*function)(), const NameAndTags& what, std::string_view class_name, const char* file,
                   unsigned line) noexcept
    : name_(what.name), tags_(what.tags) {
  // The entry a constant declaration would have; its name, when made here, and its labels are
  // kept here.
  const CatchDeclaration declared = catch_declaration(line, name_, tags_);
  entry_ = catch2_entry(declared, class_name, file, std::char_traits<char>::length(file), line, function);
  name_ = std::string(declared.name);
  entry_.name = name_;
  keep_labels(entry_.labels);
}

Declared::Declared(void (*function)(), const Decorators& suite, const Decorators& what, const char* file,
                   unsigned line) noexcept
    : name_(what.name) {
  // The entry a constant declaration would have, but for the name and the labels (`what` is a
  // temporary), which are kept here.
  entry_ = doctest_entry(suite, what, file, std::char_traits<char>::length(file), line, function);
  entry_.name = name_;
  keep_labels(entry_.labels);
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
