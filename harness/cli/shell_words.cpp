/*
 * Splits a command line into words in one pass from left to right. Quoted and unquoted pieces
 * collect in the same word until a blank outside quotes or the end of the line closes it, so a'b
 * c'"d" gives the single word ab cd. An unclosed quote discards the words found so far and returns
 * only the reason.
 */
#include "harness/cli/shell_words.hpp"

namespace harness {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The characters a backslash escapes inside double quotes; before any other it stays.
bool escapes_in_double_quotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n'; }

}  // namespace

ShellWords split_shell_words(std::string_view line) {
  ShellWords split;
  std::string word;
  // A word has begun: "" and '' make an empty word, which blanks alone do not.
  bool in_word = false;
  std::size_t i = 0;
  // Does nothing for a word that has not begun, so repeated blanks add no empty words.
  const auto end_word = [&] {
    if (in_word) split.words.push_back(std::move(word));
    word.clear();
    in_word = false;
  };
  while (i < line.size()) {
    const char c = line[i];
    if (is_blank(c)) {
      end_word();
      ++i;
    } else if (c == '\\') {
      if (i + 1 == line.size()) {
        word += '\\';
        in_word = true;
        ++i;
      } else {
        // An escaped newline vanishes without beginning a word.
        if (line[i + 1] != '\n') {
          word += line[i + 1];
          in_word = true;
        }
        i += 2;
      }
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return ShellWords{{}, "a single quote is not closed"};
      word.append(line.substr(i + 1, close - i - 1));
      in_word = true;
      i = close + 1;
    } else if (c == '"') {
      in_word = true;
      ++i;
      for (;;) {
        if (i == line.size()) return ShellWords{{}, "a double quote is not closed"};
        const char q = line[i];
        if (q == '"') {
          ++i;
          break;
        }
        // Before any other character the backslash is kept, and the next pass handles that
        // character.
        if (q == '\\' && i + 1 < line.size() && escapes_in_double_quotes(line[i + 1])) {
          if (line[i + 1] != '\n') word += line[i + 1];
          i += 2;
        } else {
          word += q;
          ++i;
        }
      }
    } else {
      word += c;
      in_word = true;
      ++i;
    }
  }
  // The last word may have no blank after it.
  end_word();
  return split;
}

}  // namespace harness
