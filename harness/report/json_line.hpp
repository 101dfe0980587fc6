#pragma once
// Builds one JSON event line: `{ "key": value, ... }` and a line feed.

#include <cstdint>
#include <string>
#include <string_view>

namespace harness {

// Members are written in the order they are added; string values are escaped.
class JsonLine {
 public:
  // Adds a string member; `value` is escaped.
  JsonLine& string(std::string_view key, std::string_view value);
  // Adds an unsigned integer member.
  JsonLine& number(std::string_view key, std::uint64_t value);
  // Adds a `true`/`false` member.
  JsonLine& flag(std::string_view key, bool value);
  // Adds a member whose value is already JSON text (a duration, for instance).
  JsonLine& raw(std::string_view key, std::string_view json_value);
  // The finished line, closing brace and line feed included.
  std::string finish() const;

 private:
  std::string text_ = "{";
  bool empty_ = true;
};

}  // namespace harness
