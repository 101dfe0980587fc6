/*
 * Builds the one-line JSON text of an alarm, with json_string quoting each value and format_utc
 * turning the two times into text.
 */
#include "yex/alarm_json.hpp"

#include <cstdio>

#include "yex/civil_time.hpp"

namespace yex {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Without the cast, the bytes of non-ASCII characters would be negative where char is
        // signed and would be escaped as controls.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string alarm_to_json(const Alarm& alarm) {
  return "{\"id\":" + json_string(alarm.id) + ",\"due\":" + json_string(format_utc(alarm.due)) +
         ",\"created\":" + json_string(format_utc(alarm.created)) +
         ",\"body\":" + json_string(alarm.body) + "}\n";
}

}  // namespace yex
