/*
 * Grows one JSON object as text, member by member. Each adder except `streamed_string` formats its
 * value and ends in `raw`, which places the separators; `finish` closes the object.
 * `streamed_string` sends the text so far to the stream, so what `finish` returns afterwards is
 * just the remainder and must go to that same stream next.
 */
#include "harness/report/json_line.hpp"

#include "harness/core/text.hpp"
#include "harness/report/json_text.hpp"
#include "harness/report/output.hpp"

namespace harness {

// `key` is copied unescaped, so it must need no escaping. `empty_` picks the separator: type then
// event gives `{ "type": "suite", "event": "started"`.
JsonLine& JsonLine::raw(std::string_view key, std::string_view json_value) {
  text_ += empty_ ? " \"" : ", \"";
  text_ += key;
  text_ += "\": ";
  text_ += json_value;
  empty_ = false;
  return *this;
}

JsonLine& JsonLine::string(std::string_view key, std::string_view value) {
  return raw(key, "\"" + escape_json_string(value) + "\"");
}

JsonLine& JsonLine::strings(std::string_view key, std::span<const std::string_view> values) {
  std::string array = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) array += ", ";
    array += "\"" + escape_json_string(values[i]) + "\"";
  }
  return raw(key, array + "]");
}

JsonLine& JsonLine::number(std::string_view key, std::uint64_t value) {
  return raw(key, std::to_string(value));
}

JsonLine& JsonLine::flag(std::string_view key, bool value) {
  return raw(key, value ? "true" : "false");
}

JsonLine& JsonLine::streamed_string(OutputStream& out, std::string_view key,
                                    std::span<const std::string_view> pieces) {
  // Pieces of this many bytes keep the decoded and escaped text of one piece small, and are
  // large enough that writing them costs little.
  constexpr std::size_t PIECE = 64 * 1024;
  // A lone quote as the value opens the string and marks the object as non-empty, so the next
  // member gets its comma.
  raw(key, "\"");
  out.write(text_);
  text_.clear();
  std::string decoded;
  for (const std::string_view bytes : pieces) {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t end = utf8_piece_end(bytes, at, at + PIECE);
      decoded.clear();
      append_utf8_lossy(decoded, bytes.substr(at, end - at));
      out.write(escape_json_string(decoded));
      at = end;
    }
  }
  // The closing quote becomes the start of the remaining text, ahead of later members.
  text_ = "\"";
  return *this;
}

std::string JsonLine::finish() const { return text_ + " }\n"; }

}  // namespace harness
