// Smoothing a dataset's y: a centred moving average or a Savitzky–Golay filter.
#pragma once

#include <string>

#include "analysis/AnalysisResult.h"

namespace torven {

struct SmoothRule {
  int window = 5;  // points, odd
  int order = -1;  // the polynomial order of Savitzky–Golay; -1: a moving average
};

// Parses "window[,order]": an odd window of at least 1 (3 for Savitzky–Golay) and an order
// below it.
bool ParseSmoothRule(const std::string& text, SmoothRule& rule);

// The smoothed curve as a new dataset "Smooth of A", point for point (missing values left
// out first). The moving average takes the mean of the window centred on each point, shrunk
// at the ends to the points there are; Savitzky–Golay fits a polynomial of the order to each
// window by least squares on the point positions and takes its value at the point (at the
// ends, the first and last windows' polynomials), as scipy's savgol_filter does with
// mode="interp".
AnalysisResult Smooth(const Dataset& d, const SmoothRule& rule, const WorkControl& control = {});

}  // namespace torven
