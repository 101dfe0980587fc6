#include "harness/report/json_line.hpp"

#include "harness/report/json_text.hpp"

namespace harness {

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

JsonLine& JsonLine::number(std::string_view key, std::uint64_t value) {
  return raw(key, std::to_string(value));
}

JsonLine& JsonLine::flag(std::string_view key, bool value) {
  return raw(key, value ? "true" : "false");
}

std::string JsonLine::finish() const { return text_ + " }\n"; }

}  // namespace harness
