// The entries of a typed test, named by the types as its declaration writes them.

#include <cctype>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/core/test_registry.hpp"

namespace harness::detail {
namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The parts of `text` between its commas outside brackets, trimmed. The text is a list of macro
// arguments or of template arguments: an angle bracket counts only outside parentheses, brackets
// and braces (where a comparison may stand), and nothing counts inside a string or character
// literal (an option's text).
std::vector<std::string_view> top_level_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  int nesting = 0;
  int angles = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A quote after a digit or letter is a digit separator (1'000) or ends a prefix (u8'x'):
    // only a prefix-less literal is skipped, which is what the options hold.
    const bool opens_literal =
        (c == '"' || c == '\'') && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
    if (opens_literal) {
      for (++i; i < text.size() && text[i] != c; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '(' || c == '[' || c == '{') {
      ++nesting;
    } else if (c == ')' || c == ']' || c == '}') {
      --nesting;
    } else if (nesting == 0 && c == '<') {
      ++angles;
    } else if (nesting == 0 && c == '>' && angles > 0) {
      --angles;
    } else if (c == ',' && nesting == 0 && angles == 0) {
      parts.push_back(trimmed(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(trimmed(text.substr(start)));
  return parts;
}

// The types inside `list` when it is written `harness::types<...>` (or `::harness::types<...>`,
// or `types<...>` under a using-declaration); nothing when it is an alias or anything else.
std::vector<std::string_view> written_types(std::string_view list) {
  for (const std::string_view prefix : {"::harness::types<", "harness::types<", "types<"}) {
    if (list.starts_with(prefix) && list.ends_with('>')) {
      return top_level_parts(list.substr(prefix.size(), list.size() - prefix.size() - 1));
    }
  }
  return {};
}

}  // namespace

std::span<const TestEntry> typed_rows(const TestEntry& declared, std::string_view arguments_text,
                                      std::size_t list_at, std::span<const std::string_view> type_names,
                                      void (*run)(std::size_t)) {
  const std::vector<std::string_view> arguments = top_level_parts(arguments_text);
  std::vector<std::string_view> written;
  if (list_at < arguments.size()) written = written_types(arguments[list_at]);
  // A list whose parts are not one per type (a macro inside it, say) is not taken as written.
  const bool as_written = written.size() == type_names.size();
  std::vector<std::string> labels;
  labels.reserve(type_names.size());
  for (std::size_t i = 0; i < type_names.size(); ++i) labels.emplace_back(as_written ? written[i] : type_names[i]);
  return interned_rows(declared, std::move(labels), run);
}

}  // namespace harness::detail
