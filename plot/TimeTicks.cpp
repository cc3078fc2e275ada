// Round steps of time for an axis, and their labels.
#include "plot/TimeTicks.h"

#include <algorithm>
#include <cmath>

namespace torven {

namespace {

constexpr double kDay = 86400;

// Decimals a step needs: 0.25 s → 2, 0.001 s → 3.
int DecimalsFor(double step) {
  int decimals = 0;
  while (decimals < 9 && std::abs(step - std::round(step)) > step * 1e-6) {
    step *= 10;
    ++decimals;
  }
  return decimals;
}

}  // namespace

TimeTicks MakeTimeTicks(double lo, double hi, const TimeScale& scale, int target) {
  TimeTicks ticks;
  if (lo > hi) std::swap(lo, hi);
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || target < 1) return ticks;
  const double span = hi - lo;
  // The steps of a clock, then months and years of the calendar.
  static const double kClock[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800,
                                  21600, 43200, kDay, 2 * kDay, 5 * kDay, 10 * kDay};
  static const int kMonths[] = {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200, 2400, 6000, 12000};
  double step = 0;
  int months = 0;
  if (span / target < 1) {
    // Below a second: 1, 2, 5 times a power of ten.
    const double raw = span / target;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
      if (m * power >= raw * (1 - 1e-9)) {
        step = m * power;
        break;
      }
  } else {
    for (double s : kClock)
      if (span / s <= target) {
        step = s;
        break;
      }
    if (step == 0) {
      for (int m : kMonths)
        if (span / (m * 30.436875 * kDay) <= target) {
          months = m;
          break;
        }
      if (months == 0) months = kMonths[std::size(kMonths) - 1];
      step = months * 30.436875 * kDay;
    }
  }
  ticks.step = step;
  ticks.months = months;
  ticks.decimals = months ? 0 : DecimalsFor(step);
  const double zone = scale.zoneSeconds;
  if (months == 0) {
    // Multiples of the step in the axis's own time: origin + zone + x = k · step. The
    // origin's remainder is taken first, so that small steps keep their precision.
    const double base = std::floor((scale.origin + zone) / step) * step;
    const double rest = scale.origin + zone - base;  // in [0, step)
    const double first = std::ceil((lo + rest) / step - 1e-9);
    for (double k = first;; ++k) {
      const double x = k * step - rest;
      if (x > hi + step * 1e-9 || ticks.values.size() > 4096) break;
      ticks.values.push_back(x);
    }
    return ticks;
  }
  // Whole months: the first of a month whose index is a multiple of the step.
  const double localLo = scale.origin + zone + lo;
  long long year = 0;
  int month = 0, day = 0;
  CivilFromDays(static_cast<long long>(std::floor(localLo / kDay)), year, month, day);
  long long index = year * 12 + (month - 1);
  index -= ((index % months) + months) % months;
  for (;; index += months) {
    const long long y = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int m = static_cast<int>(index - y * 12) + 1;
    const double x = static_cast<double>(DaysFromCivil(y, m, 1)) * kDay - zone - scale.origin;
    if (x < lo - 1e-6) continue;
    if (x > hi + 1e-6 || ticks.values.size() > 4096) break;
    ticks.values.push_back(x);
  }
  return ticks;
}

std::vector<std::string> TimeLabels(const TimeTicks& ticks, const TimeScale& scale, int every) {
  std::vector<std::string> labels(ticks.values.size());
  every = std::max(every, 1);
  long long shownDay = 0;
  bool shown = false;
  for (std::size_t i = 0; i < labels.size(); i += every) {
    const double t = scale.origin + ticks.values[i];
    if (ticks.months) {
      labels[i] = FormatDateTime(t, scale.zoneSeconds, ticks.months % 12 == 0 ? TimeParts::Year : TimeParts::Month);
      continue;
    }
    if (ticks.step >= kDay) {
      labels[i] = FormatDateTime(t, scale.zoneSeconds, TimeParts::Day);
      continue;
    }
    // The day of the time as written (rounded as the label is).
    const double rounded = std::round((t + scale.zoneSeconds) * std::pow(10.0, ticks.decimals)) /
                           std::pow(10.0, ticks.decimals);
    const long long dayNumber = static_cast<long long>(std::floor(rounded / kDay));
    const bool withDate = !shown || dayNumber != shownDay;
    shown = true;
    shownDay = dayNumber;
    const bool minutes = ticks.step >= 60;
    labels[i] = FormatDateTime(t, scale.zoneSeconds,
                               minutes ? (withDate ? TimeParts::DateMinute : TimeParts::Minute)
                                       : (withDate ? TimeParts::DateSecond : TimeParts::Second),
                               ticks.decimals);
  }
  return labels;
}

std::string ReadoutTime(double x, const TimeScale& scale, double resolution) {
  int decimals = 0;
  for (double r = std::abs(resolution); decimals < 9 && r < 1 && r > 0; r *= 10) ++decimals;
  return FormatDateTime(scale.origin + x, scale.zoneSeconds, TimeParts::DateSecond, decimals) + " " +
         ZoneText(scale.zoneSeconds);
}

}  // namespace torven
