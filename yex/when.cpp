/*
 * Turns the text of a WHEN argument into a due time in Unix seconds that lies after `now`. A
 * leading '+' selects an offset from `now`; all else must be a full UTC timestamp. Both parsers
 * check the form first and the values after it, so the message names the first thing wrong, and
 * both build it through the same helper, which quotes the user's text.
 */
#include "yex/when.hpp"

#include <limits>
#include <optional>
#include <string>

#include "yex/civil_time.hpp"
#include "yex/diagnostics.hpp"

namespace yex {
namespace {

constexpr std::string_view EXPECTED_FORMS =
    "expected +N followed by s, m, h or d (e.g. +30m) or YYYY-MM-DDTHH:MM:SSZ";

std::string problem(std::string_view text, std::string_view what) {
  return "invalid WHEN " + quote_for_diagnostic(text) + ": " + std::string(what);
}

std::optional<std::int64_t> seconds_per_unit(char unit) {
  switch (unit) {
    case 's':
      return 1;
    case 'm':
      return 60;
    case 'h':
      return 3600;
    case 'd':
      return 86400;
    default:
      return std::nullopt;
  }
}

// Empty text counts as no number, so "+-5m" and a bare "+m" are both refused; signs and spaces are
// not digits.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Decimal digits to a number; nullopt when it exceeds `limit`.
std::optional<std::int64_t> to_number(std::string_view digits, std::int64_t limit) {
  std::int64_t value = 0;
  for (char c : digits) {
    const int digit = c - '0';
    // Tests before multiplying, so `value` cannot overflow. With limit 9999, 999 followed by 9
    // passes, as (9999 - 9) / 10 = 999, while 1000 followed by 0 is refused.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

Result<std::int64_t> parse_relative(std::string_view text, std::int64_t now) {
  const std::string_view amount = text.substr(1, text.size() - 2);
  const std::optional<std::int64_t> unit = seconds_per_unit(text.back());
  if (!all_digits(amount) || !unit) {
    return Result<std::int64_t>::failure(problem(text, EXPECTED_FORMS));
  }

  // Dividing the time left avoids overflow in the product below. With 100 seconds left, minutes
  // allow 100 / 60 = 1, so +1m passes and +2m does not.
  const std::int64_t max_amount = (LATEST_UNIX_SECONDS - now) / *unit;
  const std::optional<std::int64_t> count =
      to_number(amount, std::numeric_limits<std::int64_t>::max());
  // An amount too long for 64 bits has no count and gets the same message as one past the limit.
  if (!count || *count > max_amount) {
    return Result<std::int64_t>::failure(
        problem(text, "too far in the future (the latest is 9999-12-31T23:59:59Z)"));
  }
  if (*count == 0) {
    return Result<std::int64_t>::failure(problem(text, "the amount must be at least 1"));
  }
  return Result<std::int64_t>::success(now + *count * *unit);
}

// Reads the fixed-width field text[pos, pos + width) as a number; nullopt unless all digits.
std::optional<int> field(std::string_view text, std::size_t pos, std::size_t width) {
  const std::string_view digits = text.substr(pos, width);
  if (!all_digits(digits)) return std::nullopt;
  // Callers ask for at most four digits, so the value fits the limit and to_number has a result.
  return static_cast<int>(*to_number(digits, 9999));
}

Result<std::int64_t> parse_absolute(std::string_view text, std::int64_t now) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20) return Result<std::int64_t>::failure(problem(text, EXPECTED_FORMS));
  // The length check above makes these indexes and the field positions below valid.
  const bool separators_fit = text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
                              text[13] == ':' && text[16] == ':' && text[19] == 'Z';
  const auto year = field(text, 0, 4), month = field(text, 5, 2), day = field(text, 8, 2),
             hour = field(text, 11, 2), minute = field(text, 14, 2), second = field(text, 17, 2);
  if (!separators_fit || !year || !month || !day || !hour || !minute || !second) {
    return Result<std::int64_t>::failure(problem(text, EXPECTED_FORMS));
  }
  // The month is checked before days_in_month gets it. 2026-02-30 fits the form but fails here.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) {
    return Result<std::int64_t>::failure(problem(text, "no such date"));
  }
  // Second 60 is refused, so leap seconds cannot be given.
  if (*hour > 23 || *minute > 59 || *second > 59) {
    return Result<std::int64_t>::failure(problem(text, "no such time of day"));
  }
  const std::int64_t due = unix_from_civil({*year, *month, *day, *hour, *minute, *second});
  // A time equal to `now` is refused too.
  if (due <= now) {
    return Result<std::int64_t>::failure(problem(text, "the time is not in the future"));
  }
  return Result<std::int64_t>::success(due);
}

}  // namespace

Result<std::int64_t> parse_when(std::string_view text, std::int64_t now) {
  // Three characters are the least that hold a sign, a digit and a unit, which parse_relative's
  // substr relies on. A shorter "+5" goes to parse_absolute, whose length check refuses it with
  // the expected forms.
  if (text.size() >= 3 && text.front() == '+') return parse_relative(text, now);
  return parse_absolute(text, now);
}

}  // namespace yex
