// A histogram of a dataset's y values.
#pragma once

#include <optional>
#include <string>

#include "analysis/AnalysisResult.h"

namespace torven {

struct BinRule {
  int bins = 10;                   // the number of bins, unless width is set
  double width = 0;                // a bin width (> 0): the number of bins follows from it
  std::optional<double> min, max;  // the range; the y extrema when not given
};

// Parses "bins[,min,max]": a whole number is a count of bins, a number with a point or an
// exponent ("0.5", "2.0", "1e-3") a bin width; min and max may be left out or empty.
bool ParseBinRule(const std::string& text, BinRule& rule);

// Counts of the y values in equal bins over [min, max] (the last bin includes max; values
// outside are not counted): a dataset "Bin of A" of bin centres and counts. Missing values
// are left out.
AnalysisResult Bin(const Dataset& d, const BinRule& rule, const WorkControl& control = {});

}  // namespace torven
