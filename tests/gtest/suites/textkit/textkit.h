// Small text utilities: the library the textkit suite tests.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace textkit {

// Splits, trims and upper-cases text byte by byte, and builds word lists on top of that. Both
// tokens() and Index split on a space with empty pieces dropped, so runs of spaces make no words.
// Index upper-cases words when it stores them and again when it looks them up, which makes a
// lookup ignore ASCII case.
inline std::vector<std::string> split(std::string_view text, char separator, bool keep_empty = true) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    // After a trailing separator start equals text.size(), which substr accepts: "a," gives "a"
    // and then "".
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (keep_empty || !piece.empty()) pieces.emplace_back(piece);
    // Tested after the push, so the last piece is kept, and before the step below, where npos + 1
    // would wrap to 0 and start over.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces;
}

inline std::string trim(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  // The end never moves below first, so "   " stops with both at 3 and gives "".
  std::size_t last = text.size();
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return std::string(text.substr(first, last - first));
}

inline std::string to_upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

template <class Text>
bool starts_with(const Text& text, std::string_view prefix) {
  // substr clamps to the text's length, so a prefix longer than the text compares unequal; an
  // empty prefix matches.
  return std::string_view(text).substr(0, prefix.size()) == prefix;
}

// A word of a text, with a debugging printer of its own named as such printers often are.
struct Token {
  std::string text;
  friend bool operator==(const Token& a, const Token& b) { return a.text == b.text; }
};
inline void print(const Token& token) { std::printf("[%s]\n", token.text.c_str()); }
inline void compared(const Token&) {}

inline std::vector<Token> tokens(std::string_view text) {
  std::vector<Token> all;
  for (std::string& piece : split(text, ' ', false)) all.push_back(Token{std::move(piece)});
  return all;
}

// A word index: words to the lines they appear on.
class Index {
 public:
  void add_line(const std::string& line) {
    // Counted before the words are stored, so lines number from 1 and a line without words still
    // takes a number.
    ++lines_;
    for (const std::string& word : split(line, ' ', false)) entries_.push_back({to_upper(word), lines_});
  }
  std::vector<int> lines_of(const std::string& word) const {
    std::vector<int> found;
    for (const Entry& entry : entries_) {
      // A word that occurs twice on a line adds that line twice; results follow the order of
      // insertion.
      if (entry.word == to_upper(word)) found.push_back(entry.line);
    }
    return found;
  }
  int lines() const { return lines_; }

 private:
  struct Entry {
    std::string word;
    int line;
  };
  std::vector<Entry> entries_;
  int lines_ = 0;
};

}  // namespace textkit
