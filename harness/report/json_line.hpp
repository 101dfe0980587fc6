#pragma once
// Builds one JSON event line: `{ "key": value, ... }` and a line feed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace harness {

class OutputStream;

// Members are written in the order they are added; string values are escaped.
class JsonLine {
 public:
  // Adds a string member; `value` is escaped.
  JsonLine& string(std::string_view key, std::string_view value);
  // Adds an unsigned integer member.
  JsonLine& number(std::string_view key, std::uint64_t value);
  // Adds a member whose value is an array of strings, each escaped.
  JsonLine& strings(std::string_view key, std::span<const std::string_view> values);
  // Adds a `true`/`false` member.
  JsonLine& flag(std::string_view key, bool value);
  // Adds a member whose value is already JSON text (a duration, for instance).
  JsonLine& raw(std::string_view key, std::string_view json_value);
  // Adds a string member whose value is the bytes of `pieces`, in order, decoded as UTF-8
  // (decode_utf8_lossy) and escaped, written straight to `out` with the line so far, a piece of at
  // most 64 KiB at a time: a long value is never held whole, decoded or escaped. Each of `pieces`
  // must decode on its own as it does within the whole (split next to ASCII bytes, as
  // CapturedOutput's are). The members added later, and finish(), give the rest of the line.
  // Throws IoError.
  JsonLine& streamed_string(OutputStream& out, std::string_view key, std::span<const std::string_view> pieces);
  // The finished line, closing brace and line feed included.
  std::string finish() const;

 private:
  std::string text_ = "{";
  bool empty_ = true;
};

}  // namespace harness
