// Ticks at round values (1, 2 or 5 times a power of ten) and their labels with the fewest
// digits that tell them apart.
#pragma once

#include <string>
#include <vector>

namespace torven {

struct RoundedTicks {
  double step = 0;
  std::vector<double> values;  // ascending, within the range; 0 among them when it is inside
};

// About target intervals over [lo, hi] (either order); none for an empty or non-finite range.
RoundedTicks MakeRoundedTicks(double lo, double hi, int target);
// value as a label of ticks step apart: "0.6", "1.2", "25", "1.5e+06", and "0" for zero.
std::string RoundedLabel(double value, const RoundedTicks& ticks);

}  // namespace torven
