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
  name_ = std::string(declared.test_name());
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

namespace {

// `text` without the blanks around it and the parentheses around the whole of it.
std::string_view bare(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return text;
  int depth = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return text;  // "(a)(b)": the first closes early
  }
  return bare(text.substr(1, text.size() - 2));
}

// `text` split at its top-level commas, each piece bare.
std::vector<std::string> top_level_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (c == '<' || c == '(' || c == '[' || c == '{') ++depth;
    else if (c == '>' || c == ')' || c == ']' || c == '}') --depth;
    else if (c == ',' && depth == 0) {
      pieces.emplace_back(bare(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  return pieces;
}

}  // namespace

std::vector<std::string> type_list_names(std::string_view text, std::size_t count) {
  std::vector<std::string> names = top_level_pieces(text);
  if (names.size() != count || text.empty()) names.clear();
  return names;
}

std::string product_type_names(std::string_view templates, std::string_view arguments) {
  std::string names;
  for (const std::string& name : top_level_pieces(bare(templates))) {
    for (const std::string& argument : top_level_pieces(bare(arguments))) {
      if (!names.empty()) names.append(", ");
      names.append(name).append("<").append(argument).append(">");
    }
  }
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

std::string enum_value_name(std::string_view names, std::span<const long long> values, long long value) {
  const std::vector<std::string> pieces = top_level_pieces(names);
  for (std::size_t i = 0; i < values.size() && i < pieces.size(); ++i) {
    if (values[i] != value) continue;
    const std::size_t colon = pieces[i].rfind(':');
    return colon == std::string::npos ? pieces[i] : pieces[i].substr(colon + 1);
  }
  return std::to_string(value);
}

}  // namespace harness::front
