#pragma once
// The JSON form of an alarm file.

#include <string>
#include <string_view>

#include "yex/alarm.hpp"

namespace yex {

// `text` (well-formed UTF-8) as a JSON string literal, quotes included. '"', '\' and every
// control character below U+0020 are escaped; other characters are copied unchanged.
std::string json_string(std::string_view text);

// The file content for `alarm`: one JSON object on one line, ended by a line feed:
// {"id":"...","due":"YYYY-MM-DDTHH:MM:SSZ","created":"YYYY-MM-DDTHH:MM:SSZ","body":"..."}
std::string alarm_to_json(const Alarm& alarm);

}  // namespace yex
