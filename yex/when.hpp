#pragma once
// The WHEN argument of new-alarm: when an alarm is due.

#include <cstdint>
#include <string_view>

#include "yex/result.hpp"

namespace yex {

// Parses WHEN into the Unix time at which the alarm is due, given the current Unix time `now`.
// Accepted forms:
//   +N<unit>               N a positive decimal integer, unit s, m, h or d: now + N units;
//   YYYY-MM-DDTHH:MM:SSZ   an absolute UTC time, which must be a real date and after `now`.
// Every due time is at most LATEST_UNIX_SECONDS. On failure the message names the problem.
Result<std::int64_t> parse_when(std::string_view text, std::int64_t now);

}  // namespace yex
