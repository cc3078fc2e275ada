// Ticks of a time axis: at round steps of time (milliseconds up to years: 1, 2, 5 ms …, 1, 2,
// 5, 10, 15, 30 s, the same of minutes, 1, 2, 3, 6, 12 h, days, months, years), labelled with
// what the step needs, the date written once where it changes.
#pragma once

#include <string>
#include <vector>

#include "data/TimeText.h"

namespace torven {

struct TimeTicks {
  std::vector<double> values;  // x of each tick (seconds after the scale's origin), ascending
  double step = 0;             // seconds between ticks (a month or a year as an average)
  int months = 0;              // steps of whole months (12 for a year): the calendar's
  int decimals = 0;            // of a second, for steps below a second
};

// About target intervals over x from lo to hi (either order); none for an empty or
// non-finite range.
TimeTicks MakeTimeTicks(double lo, double hi, const TimeScale& scale, int target);
// The labels of every k-th tick (the others empty): times of day with the date before the
// first one labelled and before each one whose date differs from the one labelled before it;
// dates for steps of days; year and month, or the year, for longer steps.
std::vector<std::string> TimeLabels(const TimeTicks& ticks, const TimeScale& scale, int every = 1);
// A time as the readout shows it, in the precision that a step of resolution seconds needs,
// with its offset: "2026-12-17 14:03:05.250 UTC".
std::string ReadoutTime(double x, const TimeScale& scale, double resolution);

}  // namespace torven
