#pragma once
// Calendar arithmetic in UTC on Unix time (seconds since 1970-01-01T00:00:00Z), done by hand
// so that no result depends on the process's time zone.

#include <cstdint>
#include <string>

namespace yex {

// A proleptic Gregorian date and time of day in UTC.
struct CivilTime {
  std::int64_t year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
};

// The latest time this program handles: 9999-12-31T23:59:59Z, the last one ISO 8601 text with a
// four-digit year can show.
inline constexpr std::int64_t LATEST_UNIX_SECONDS = 253402300799;

// True for leap years of the Gregorian calendar.
bool is_leap_year(std::int64_t year);

// Number of days in `month` (1-12) of `year`.
int days_in_month(std::int64_t year, int month);

// Days from 1970-01-01 to the given date (negative before it). The date must be valid.
std::int64_t days_from_civil(std::int64_t year, int month, int day);

// The date and time `unix_seconds` after the epoch.
CivilTime civil_from_unix(std::int64_t unix_seconds);

// Unix time of a valid CivilTime.
std::int64_t unix_from_civil(const CivilTime& t);

// "YYYY-MM-DDTHH:MM:SSZ" for a time between year 0 and LATEST_UNIX_SECONDS.
std::string format_utc(std::int64_t unix_seconds);

}  // namespace yex
