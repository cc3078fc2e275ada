// Date-times read from the ways files write them, and written back.
#include "data/TimeText.h"

#include <gtest/gtest.h>

using namespace torven;

// Parses date-time texts into seconds since 1970 in UTC plus a zone offset, and formats such
// seconds back into text. Reading is checked against sums done by hand, the calendar by a round
// trip through day numbers, and writing at the places where rounding carries or the range of years
// ends.
TEST(TimeText, ReadsIsoDateTimesAndRefusesTheRest) {
  const double day = 20439 * 86400.0;  // 2025-12-17 is day 20439 since 1970
  ASSERT_EQ(DaysFromCivil(2025, 12, 17), 20439);
  const struct {
    const char* text;
    // In UTC, so the offset is subtracted: 14:03:05 is 50585 s into the day, and at +01:00 it
    // becomes 46985.
    double seconds;
    // Seconds east of UTC; 0 also when the text names no zone.
    int zone;
  } read[] = {
      {"2025-12-17", day, 0},
      {"2025-12-17T14:03:05.250Z", day + 50585.25, 0},
      {"2025-12-17 14:03:05", day + 50585, 0},
      {"  2025-12-17T14:03  ", day + 50580, 0},
      {"2025-12-17T14:03:05+01:00", day + 50585 - 3600, 3600},
      {"2025-12-17T14:03:05-0530", day + 50585 + 19800, -19800},
      {"2025-12-17T24:00:00", day + 86400, 0},
      {"1970-01-01T00:00:00Z", 0, 0},
      {"1969-12-31T23:59:59.5Z", -0.5, 0},
      {"2024-02-29", DaysFromCivil(2024, 2, 29) * 86400.0, 0},
  };
  for (const auto& r : read) {
    double seconds = -1;
    // No case expects 99, so a text without a zone must still set this to 0.
    int zone = 99;
    ASSERT_TRUE(ParseDateTime(r.text, seconds, &zone)) << r.text;
    EXPECT_DOUBLE_EQ(seconds, r.seconds) << r.text;
    EXPECT_EQ(zone, r.zone) << r.text;
  }
  for (const char* text : {"", "2025", "12.5", "2025-13-01", "2025-02-29", "2025-12-17T25:00", "2025-12-17T14:3",
                           "2025-12-17T14:03:05.Z", "2025-12-17X14:03", "2025-12-17T14:03:05Zs", "17/12/2025"}) {
    double seconds = 0;
    EXPECT_FALSE(ParseDateTime(text, seconds)) << text;
  }
  // The calendar both ways over four centuries, leap days included.
  for (long long d = -200000; d <= 200000; d += 997) {
    long long y = 0;
    int m = 0, dd = 0;
    CivilFromDays(d, y, m, dd);
    EXPECT_EQ(DaysFromCivil(y, m, dd), d);
  }
}

TEST(TimeText, WritesTheRequestedPartsRoundedOnce) {
  double t = 0;
  ASSERT_TRUE(ParseDateTime("2025-12-31T23:59:59.9996Z", t));
  // Three decimals round 59.9996 up to 60.000, which carries through minute, hour, day and month
  // into the new year; four decimals hold it as it is.
  EXPECT_EQ(FormatDateTime(t, 0, TimeParts::DateSecond, 3), "2026-01-01 00:00:00.000");
  EXPECT_EQ(FormatDateTime(t, 0, TimeParts::DateSecond, 4), "2025-12-31 23:59:59.9996");
  // Without seconds: rounded to the second, then cut (a tick a hair before a minute is that
  // minute).
  EXPECT_EQ(FormatDateTime(t - 0.6, 3600, TimeParts::DateMinute), "2026-01-01 00:59");
  // 23:59:59.9996 rounds to midnight before the cut, and the zone adds an hour.
  EXPECT_EQ(FormatDateTime(t, 3600, TimeParts::DateMinute), "2026-01-01 01:00");
  EXPECT_EQ(FormatDateTime(t - 1, -3600, TimeParts::Day), "2025-12-31");
  EXPECT_EQ(FormatDateTime(t - 1, 0, TimeParts::Month), "2025-12");
  // A quarter second before 1970 falls on the day before, so the time of day counts back from
  // midnight instead of turning negative.
  EXPECT_EQ(FormatDateTime(-0.25, 0, TimeParts::Second, 2), "23:59:59.75");
  EXPECT_EQ(ZoneText(0), "UTC");
  EXPECT_EQ(ZoneText(-19800), "-05:30");
  // The years 1 to 9999 and nothing beyond (no overflow into "292277026596-12-03 39:30").
  EXPECT_EQ(FormatDateTime(kEarliestTime, 0, TimeParts::DateSecond), "0001-01-01 00:00:00");
  // The upper limit is exclusive: kLatestTime itself already gives empty text, while kEarliestTime
  // is still written.
  EXPECT_EQ(FormatDateTime(kLatestTime - 1, 0, TimeParts::DateSecond), "9999-12-31 23:59:59");
  for (const double beyond : {kLatestTime, kEarliestTime - 1, 1e308, -1e308})
    EXPECT_EQ(FormatDateTime(beyond, 0, TimeParts::DateMinute), "") << beyond;
}
