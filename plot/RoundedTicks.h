// Ticks at round values (1, 2 or 5 times a power of ten) and their labels with the fewest
// digits that tell them apart.
#pragma once

#include <string>
#include <vector>

namespace torven {

struct RoundedTicks {
  double step = 0;             // between values; on a log axis the factor between them
  std::vector<double> values;  // ascending, within the range; 0 among them when it is inside
  std::vector<double> minor;   // log axis: 2 … 9 times each decade, for marks without labels
  bool log = false;
};

// About target intervals over [lo, hi] (either order); none for an empty or non-finite range.
RoundedTicks MakeRoundedTicks(double lo, double hi, int target);
// For a log axis over [lo, hi] (positive): the decades (every second, fifth, … when there are
// more than target), with minor ticks when there are at most target; a range shorter than a
// decade gets round values as on a linear axis.
RoundedTicks MakeLogTicks(double lo, double hi, int target);
// value as a label of ticks step apart: "0.6", "1.2", "25", "1.5e+06", and "0" for zero.
std::string RoundedLabel(double value, const RoundedTicks& ticks);

}  // namespace torven
