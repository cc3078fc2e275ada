// Datasets made from others: the evenly spaced template and point-by-point arithmetic.
#pragma once

#include <memory>

#include "data/Dataset.h"
#include "data/WorkControl.h"

namespace torven {

// The number of template points from x1 to x2 (x1 <= x2) by dx: 1 when dx is zero, else
// (x2 − x1) / dx + 1 truncated; below 1 when the sign of dx points away from x2.
double TemplatePointCount(float x1, float x2, float dx);

// A real dataset "Template" of n points with x = y = x1, x1 + dx, …, the running value
// rounded to a float after every step; null when n points cannot be held.
std::unique_ptr<Dataset> MakeTemplate(float x1, float dx, double n);

enum class Arithmetic { Sum, Difference, Product, Quotient };

// Over the common x range: every point of a in it, its y combined with the y of b's point
// nearest in x (a quotient by zero gives 0). Null when either is complex or missing, when
// the x ranges do not meet, or when the result cannot be held. Extrema computed, no name.
// control reports the progress (b's x sorted first when out of order), and a stop through
// it gives null too (the caller asks control which it was).
std::unique_ptr<Dataset> CombineDatasets(const Dataset* a, const Dataset* b, Arithmetic op,
                                          const WorkControl& control = {});

// Whether n points of d values each can be held in this machine's memory.
bool CanHoldPoints(double n, int d);

}  // namespace torven
