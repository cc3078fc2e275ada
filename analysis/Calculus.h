// Derivative and area of a real dataset's curve.
#pragma once

#include "analysis/AnalysisResult.h"

namespace torven {

// dy/dx at every point by central differences, one-sided at the two ends, on the points as
// they are (points with a missing value left out); x must strictly increase or decrease.
// control reports the progress and can stop it (AnalysisCode::Stopped), as for the others.
AnalysisResult Derivative(const Dataset& d, const WorkControl& control = {});

// The cumulative integral by the trapezoid rule: y of point i is the area from the first
// point to point i (points with a missing value left out).
AnalysisResult CumulativeArea(const Dataset& d, const WorkControl& control = {});

// The trapezoid area of the segments whose both ends lie in x ∈ [xmin, xmax].
double AreaBetween(const Dataset& d, double xmin, double xmax);

}  // namespace torven
