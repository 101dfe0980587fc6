/*
 * Checks the conversion between Unix seconds and UTC calendar dates, then the parsing of relative
 * and absolute WHEN texts into Unix seconds. Each parse gets the fixed NOW as its current time, so
 * the results don't depend on the clock. Accepted texts are compared with an exact due time,
 * refused ones with fragments of the error message.
 */
#include "yex/when.hpp"

#include <gtest/gtest.h>

#include <string>

#include "yex/civil_time.hpp"

namespace yex {
namespace {

// 2026-03-01T12:00:00Z, a moment right after a February without a leap day.
constexpr std::int64_t NOW = 1772366400;

TEST(CivilTime, KnownInstantsFormatAsUtc) {
  EXPECT_EQ(format_utc(0), "1970-01-01T00:00:00Z");
  // One second before the epoch must land on the previous day; division that rounds toward zero
  // would give day 0 and a negative time of day.
  EXPECT_EQ(format_utc(-1), "1969-12-31T23:59:59Z");
  EXPECT_EQ(format_utc(951782400), "2000-02-29T00:00:00Z");
  EXPECT_EQ(format_utc(4107542400), "2100-03-01T00:00:00Z");
  EXPECT_EQ(format_utc(NOW), "2026-03-01T12:00:00Z");
  EXPECT_EQ(format_utc(LATEST_UNIX_SECONDS), "9999-12-31T23:59:59Z");
}

// Walks every day from 1600 to 2500 and checks that the conversions agree with each other and
// with a calendar counted day by day, across century and 400-year leap rules.
TEST(CivilTime, DayConversionsAgreeWithADayByDayCalendar) {
  std::int64_t year = 1600;
  int month = 1, day = 1;
  // The walk starts from the function's own answer, so the loop alone would miss a constant
  // offset. The check for 1970-01-01 pins day 0, and with it every other day.
  std::int64_t days = days_from_civil(1600, 1, 1);
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  while (year < 2500) {
    ASSERT_EQ(days_from_civil(year, month, day), days) << year << "-" << month << "-" << day;
    // 3661 seconds is 01:01:01, which the packed comparison below sees as 1 * 10000 + 1 * 100 + 1
    // = 10101. Day counts before 1970 are negative, so negative times are covered too.
    const CivilTime t = civil_from_unix(days * 86400 + 3661);
    ASSERT_EQ(t.year, year);
    ASSERT_EQ(t.month, month);
    ASSERT_EQ(t.day, day);
    ASSERT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 10101);
    ++days;
    if (++day > days_in_month(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

TEST(CivilTime, LeapYears) {
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_FALSE(is_leap_year(2026));
  EXPECT_EQ(days_in_month(2024, 2), 29);
  EXPECT_EQ(days_in_month(2100, 2), 28);
}

struct AcceptedWhen {
  const char* text;
  std::int64_t due;
};

TEST(ParseWhen, AcceptsRelativeAndAbsoluteTimes) {
  // The absolute due times can be worked out by hand: 2026-12-31T09:30:00Z is 305 days less 2.5
  // hours after NOW, and 1772366400 + 26352000 - 9000 = 1798709400.
  const AcceptedWhen cases[] = {
      {"+90s", NOW + 90},
      {"+30m", NOW + 30 * 60},
      {"+1h", NOW + 3600},
      {"+2d", NOW + 2 * 86400},
      {"+007m", NOW + 7 * 60},
      {"2026-03-01T12:00:01Z", NOW + 1},
      {"2026-12-31T09:30:00Z", 1798709400},
      {"2028-02-29T00:00:00Z", 1835395200},
      {"9999-12-31T23:59:59Z", LATEST_UNIX_SECONDS},
  };
  for (const AcceptedWhen& c : cases) {
    const Result<std::int64_t> due = parse_when(c.text, NOW);
    ASSERT_TRUE(due.ok()) << c.text << ": " << due.error();
    EXPECT_EQ(due.value(), c.due) << c.text;
  }
}

TEST(ParseWhen, RelativeTimesReachExactlyTheLatestTime) {
  // The limit is inclusive: the latest time itself is accepted, one second more is refused.
  const std::int64_t seconds_left = LATEST_UNIX_SECONDS - NOW;
  const std::string last = "+" + std::to_string(seconds_left) + "s";
  const std::string beyond = "+" + std::to_string(seconds_left + 1) + "s";
  ASSERT_TRUE(parse_when(last, NOW).ok());
  EXPECT_EQ(parse_when(last, NOW).value(), LATEST_UNIX_SECONDS);
  EXPECT_FALSE(parse_when(beyond, NOW).ok());
}

struct RefusedWhen {
  const char* text;
  const char* reason;
};

TEST(ParseWhen, RefusesMalformedImpossibleAndPastTimes) {
  // A text of the wrong shape gets the expected form as its reason, such as a one-digit hour,
  // while 24:00:00 has the right shape and fails as a time. A time equal to NOW is already
  // refused. The number in +9223372036854775807s fits in 64 signed bits, but adding NOW to it
  // would overflow, so the range has to be checked without forming that sum.
  const RefusedWhen cases[] = {
      {"", "expected +N"},
      {"+", "expected +N"},
      {"+h", "expected +N"},
      {"+1", "expected +N"},
      {"1h", "expected +N"},
      {"+1w", "expected +N"},
      {"+1H", "expected +N"},
      {"+-1h", "expected +N"},
      {"+1.5h", "expected +N"},
      {"+ 1h", "expected +N"},
      {"+0s", "at least 1"},
      {"+9999999d", "too far in the future"},
      {"+99999999999999999999d", "too far in the future"},
      {"+9223372036854775807s", "too far in the future"},
      {"tomorrow", "expected +N"},
      {"2026-12-31", "expected +N"},
      {"2026-12-31T09:30:00", "expected +N"},
      {"2026-12-31T09:30:00.5Z", "expected +N"},
      {"2026-12-31 09:30:00Z", "expected +N"},
      {"2026-12-31T09:30:00z", "expected +N"},
      {"2026-12-31T9:30:00Z", "expected +N"},
      {"+026-12-31T09:30:00Z", "expected +N"},
      {"2027-02-29T00:00:00Z", "no such date"},
      {"2026-04-31T00:00:00Z", "no such date"},
      {"2026-13-01T00:00:00Z", "no such date"},
      {"2026-12-00T00:00:00Z", "no such date"},
      {"2026-12-31T24:00:00Z", "no such time"},
      {"2026-12-31T23:60:00Z", "no such time"},
      {"2026-12-31T23:59:60Z", "no such time"},
      {"2026-03-01T12:00:00Z", "not in the future"},
      {"2020-01-01T00:00:00Z", "not in the future"},
  };
  for (const RefusedWhen& c : cases) {
    const Result<std::int64_t> due = parse_when(c.text, NOW);
    ASSERT_FALSE(due.ok()) << c.text << " gave " << due.value();
    EXPECT_NE(due.error().find(c.reason), std::string::npos) << c.text << ": " << due.error();
    EXPECT_NE(due.error().find("invalid WHEN"), std::string::npos) << due.error();
  }
}

}  // namespace
}  // namespace yex
