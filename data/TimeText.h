// Dates and times as text: ISO 8601 date-times read into seconds since 1970-01-01 UTC (in
// double precision, to the nanosecond for this era), and written back in a chosen precision
// and UTC offset.
#pragma once

#include <string>
#include <string_view>

namespace torven {

// Where x is time: x is seconds after origin (seconds since 1970 UTC), shown with the UTC
// offset zoneSeconds (0: UTC).
struct TimeScale {
  double origin = 0;
  int zoneSeconds = 0;
  bool operator==(const TimeScale&) const = default;
};

// Reads a date-time: "2026-12-17", "2026-12-17T14:03:05.250Z", "2026-12-17 14:03:05",
// "2026-12-17T14:03+01:00" (minutes, seconds and their fraction optional; Z, ±HH:MM or ±HHMM
// after the time). Without an offset the time is taken as UTC. False for anything else (a
// number alone, a date that does not exist). zone, when given, gets the offset written (0
// for none).
bool ParseDateTime(std::string_view text, double& seconds, int* zoneSeconds = nullptr);

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back.
long long DaysFromCivil(long long year, int month, int day);
void CivilFromDays(long long days, long long& year, int& month, int& day);

// The date-times that can be written: from 0001-01-01 to the end of 9999 (UTC), in seconds
// since 1970. A time origin beyond them is refused where it is read.
constexpr double kEarliestTime = -62135596800.0;
constexpr double kLatestTime = 253402300800.0;
bool WritableTime(double seconds);

// How much of a date-time is written.
enum class TimeParts {
  Year,     // 2026
  Month,    // 2026-12
  Day,      // 2026-12-17
  Minute,   // 14:03
  Second,   // 14:03:05, with decimals after it
  DateMinute,  // 2026-12-17 14:03
  DateSecond,  // 2026-12-17 14:03:05, with decimals
};
// seconds (since 1970 UTC) at the offset zoneSeconds, rounded to decimals places of a second
// (to the second when none are written), then cut to the parts written; "" for a time that
// is not WritableTime.
std::string FormatDateTime(double seconds, int zoneSeconds, TimeParts parts, int decimals = 0);
// A UTC offset as written after a time: "UTC" for 0, else "+01:00", "-05:30".
std::string ZoneText(int zoneSeconds);

}  // namespace torven
