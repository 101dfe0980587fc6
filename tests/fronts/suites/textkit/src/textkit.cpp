// textkit's text utilities.
#include "textkit.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace textkit {

// Cuts, trims and joins text, and builds number and version parsing on top: parse_version splits
// at the dots and hands each part to parse_int, which trims before it reads. Splitting runs one
// step past the last character so that the final piece is stored too; an empty text therefore
// gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      pieces.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

std::string trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string join(const std::vector<std::string>& pieces, std::string_view glue) {
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i != 0) joined += glue;
    joined += pieces[i];
  }
  return joined;
}

int parse_int(std::string_view text) {
  // strtol needs a terminated string, which a string_view does not promise.
  const std::string copy(trim(text));
  if (copy.empty()) throw std::invalid_argument("not a number: empty text");
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an older ERANGE would be taken for this
  // call's.
  errno = 0;
  const long value = std::strtol(copy.c_str(), &end, 10);
  // end points at the first character not read: for "12a" that is the 'a'.
  if (*end != '\0') throw std::invalid_argument("not a number: \"" + copy + "\"");
  // Where long is wider than int, a value can fit the one and not the other, so ERANGE alone is
  // not enough.
  if (errno == ERANGE || value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
    throw std::out_of_range("out of range: " + copy);
  }
  return static_cast<int>(value);
}

double mean(const std::vector<double>& values) {
  if (values.empty()) throw std::domain_error("the mean of no values");
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

Version parse_version(std::string_view text) {
  const std::vector<std::string> parts = split(text, '.');
  // Empty pieces count as parts: "1..2" passes this check and is then refused by parse_int.
  if (parts.size() != 3) throw std::invalid_argument("a version has three parts: \"" + std::string(text) + "\"");
  return Version{parse_int(parts[0]), parse_int(parts[1]), parse_int(parts[2])};
}

}  // namespace textkit
