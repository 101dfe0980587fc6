#pragma once
// One scheduled alarm.

#include <cstdint>
#include <string>

namespace yex {

// An alarm as stored: all fields validated before one is made.
struct Alarm {
  std::string id;            // satisfies the id rule (alarm_id.hpp)
  std::int64_t due = 0;      // Unix time at which it is due
  std::int64_t created = 0;  // Unix time at which it was scheduled
  std::string body;          // well-formed UTF-8, not empty
};

}  // namespace yex
