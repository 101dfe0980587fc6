#pragma once
// Alarm ids. An id names the alarm's file in the store, so the rule keeps every id a plain,
// portable file name that cannot leave the store directory.

#include <optional>
#include <string>
#include <string_view>

namespace yex {

// Longest accepted id, in bytes.
inline constexpr std::size_t MAX_ALARM_ID_LENGTH = 64;

// Checks an id: 1-64 characters from A-Z a-z 0-9 '.' '_' '-', starting with a letter or a digit,
// and not a device name that Windows reserves (CON, PRN, AUX, NUL, COM1-9, LPT1-9, in any case,
// alone or before a '.'). Returns nothing for a valid id, else the reason it is refused.
std::optional<std::string> alarm_id_problem(std::string_view id);

}  // namespace yex
