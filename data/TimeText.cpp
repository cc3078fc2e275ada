// Reading and writing ISO 8601 date-times.
#include "data/TimeText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace torven {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Exactly n digits at text[at], as a number; false when they are not there.
bool Digits(std::string_view text, std::size_t& at, int n, int& value) {
  if (at + n > text.size()) return false;
  value = 0;
  for (int i = 0; i < n; ++i) {
    if (!Digit(text[at + i])) return false;
    value = value * 10 + (text[at + i] - '0');
  }
  // at moves only past a whole match; value may hold part of a failed one.
  at += n;
  return true;
}

bool LeapYear(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; ParseDateTime checks the month before it asks.
int DaysInMonth(long long y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

// Counts in eras of 400 years, 146097 days each, after which the calendar repeats. For 2026-12-17,
// era 5, yoe 26, doy 291 and doe 9787 give 730485 + 9787 - 719468 = 20804.
long long DaysFromCivil(long long y, int m, int d) {
  // Years from March on, so that a leap day ends the year.
  y -= m <= 2;
  // Integer division cuts toward zero, so a negative year is shifted first to round down: -1 falls
  // in era -1 with yoe 399, which keeps yoe in 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 is the number of days before it: 0, 31, 61, 92
  // and so on.
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days lie between 0000-03-01, where era 0 starts, and 1970-01-01.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, long long& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // The leap days are taken out before dividing by 365. On an era's last day, doe 146096, this
  // leaves 145999 and yoe 399, where a plain division would give 400.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February (mp 10 and 11) close the March year, so they belong to the next calendar
  // year.
  year = yoe + era * 400 + (month <= 2);
}

// Reads left to right with at as the cursor. seconds and zoneSeconds are set only after the whole
// text has been accepted, so a failure leaves the caller's values alone.
bool ParseDateTime(std::string_view text, double& seconds, int* zoneSeconds) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  std::size_t at = 0;
  int year = 0, month = 0, day = 0;
  // Each size test must come before its text[at++]: a bare "2026" ends here instead of being read
  // past its end.
  if (!Digits(text, at, 4, year) || at >= text.size() || text[at++] != '-' || !Digits(text, at, 2, month) ||
      at >= text.size() || text[at++] != '-' || !Digits(text, at, 2, day))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  double secondOfDay = 0;
  int zone = 0;
  // A date alone skips this block and means midnight UTC; an offset is read only after a time.
  if (at < text.size()) {
    if (text[at] != 'T' && text[at] != ' ') return false;
    ++at;
    while (at < text.size() && text[at] == ' ') ++at;
    int hour = 0, minute = 0, second = 0;
    if (!Digits(text, at, 2, hour) || at >= text.size() || text[at++] != ':' || !Digits(text, at, 2, minute))
      return false;
    double fraction = 0;
    if (at < text.size() && text[at] == ':') {
      ++at;
      if (!Digits(text, at, 2, second)) return false;
      if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        // The digits as a whole number over a power of ten: .25 is 25 / 100, exactly.
        ++at;
        const std::size_t first = at;
        // Fifteen digits and their power of ten are both exact in a double; further digits are
        // passed over without changing the value.
        double digits = 0, power = 1;
        for (; at < text.size() && Digit(text[at]); ++at)
          if (at - first < 15) digits = digits * 10 + (text[at] - '0'), power *= 10;
        if (at == first) return false;
        fraction = digits / power;
      }
    }
    // 24:00:00 ends a day; a leap second (:60) is read as the next second.
    if (hour > 24 || minute > 59 || second > 60 || (hour == 24 && (minute || second || fraction))) return false;
    secondOfDay = hour * 3600.0 + minute * 60.0 + second + fraction;
    if (at < text.size()) {
      const char mark = text[at++];
      if (mark == 'Z') {
        if (at != text.size()) return false;
      } else if (mark == '+' || mark == '-') {
        int zh = 0, zm = 0;
        if (!Digits(text, at, 2, zh)) return false;
        if (at < text.size() && text[at] == ':') ++at;
        if (at < text.size() && !Digits(text, at, 2, zm)) return false;
        if (at != text.size() || zh > 23 || zm > 59) return false;
        zone = (mark == '-' ? -1 : 1) * (zh * 3600 + zm * 60);
      } else {
        return false;
      }
    }
  }
  // A clock at +01:00 runs ahead of UTC, so the offset is subtracted: 14:03+01:00 is 13:03 UTC. A
  // second of day of 86400 runs into the next day without a special case.
  seconds = static_cast<double>(DaysFromCivil(year, month, day)) * 86400.0 + secondOfDay - zone;
  if (zoneSeconds) *zoneSeconds = zone;
  return true;
}

// A NaN fails both comparisons and so is not writable.
bool WritableTime(double seconds) { return seconds >= kEarliestTime && seconds < kLatestTime; }

std::string FormatDateTime(double seconds, int zoneSeconds, TimeParts parts, int decimals) {
  if (!WritableTime(seconds) || std::abs(zoneSeconds) > 86400) return "";
  const bool showSeconds = parts == TimeParts::Second || parts == TimeParts::DateSecond;
  // Without seconds shown, the time is still rounded to a whole second before it is cut:
  // 14:03:59.6 becomes 14:04, 14:03:59.4 stays 14:03.
  if (!showSeconds) decimals = 0;
  decimals = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
  // Rounded once in whole units of the last place, so that 59.9996 becomes the next minute.
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double local = seconds + zoneSeconds;
  const long long units = std::llround(local * static_cast<double>(scale));
  // Rounds down for times before 1970 too, so that part is never negative: with scale 1000, -1
  // unit gives whole -1 and part 999. The days below do the same, which makes it 1969-12-31
  // 23:59:59.999.
  long long whole = units >= 0 ? units / scale : -((-units + scale - 1) / scale);
  const long long part = units - whole * scale;
  long long days = whole >= 0 ? whole / 86400 : -((-whole + 86399) / 86400);
  const long long sod = whole - days * 86400;
  long long year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  const int hour = static_cast<int>(sod / 3600), minute = static_cast<int>(sod / 60 % 60),
            second = static_cast<int>(sod % 60);
  char text[80];
  switch (parts) {
    case TimeParts::Year: std::snprintf(text, sizeof text, "%04lld", year); break;
    case TimeParts::Month: std::snprintf(text, sizeof text, "%04lld-%02d", year, month); break;
    case TimeParts::Day: std::snprintf(text, sizeof text, "%04lld-%02d-%02d", year, month, day); break;
    case TimeParts::Minute: std::snprintf(text, sizeof text, "%02d:%02d", hour, minute); break;
    case TimeParts::DateMinute:
      std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d", year, month, day, hour, minute);
      break;
    case TimeParts::Second: std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second); break;
    case TimeParts::DateSecond:
      std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
      break;
  }
  std::string out = text;
  if (decimals > 0) {
    char digits[16];
    // Padded with zeros to the full number of places, or 25 thousandths would read as .25 instead
    // of .025.
    std::snprintf(digits, sizeof digits, ".%0*lld", decimals, part);
    out += digits;
  }
  return out;
}

std::string ZoneText(int zoneSeconds) {
  if (zoneSeconds == 0) return "UTC";
  const int a = std::abs(zoneSeconds);
  char text[16];
  // The sign comes from the offset itself, since the hours may be 0: -1800 gives "-00:30".
  std::snprintf(text, sizeof text, "%c%02d:%02d", zoneSeconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
  return text;
}

}  // namespace torven
