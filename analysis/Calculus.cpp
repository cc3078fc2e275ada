// Derivative and area by finite differences and the trapezoid rule.
#include "analysis/Calculus.h"

#include <cmath>
#include <vector>

namespace torven {

// Differentiates and integrates a curve numerically over its complete points. Derivative and
// CumulativeArea gather the points with CompletePoints, check for a stop before using what may be
// partial columns, compute in double and pass the result to FromColumns. AreaBetween reads the
// stored floats directly and returns a plain number.
AnalysisResult Derivative(const Dataset& d, const WorkControl& control) {
  if (d.GetDimension() != 2) return Failed(AnalysisCode::Complex);
  std::vector<double> x, y;
  const int skipped = CompletePoints(d, x, y, control.Part(0, 0.6));
  if (control.Stopped()) return Failed(AnalysisCode::Stopped);
  const std::size_t n = x.size();
  if (n < 2) return Failed(AnalysisCode::TooFewPoints);
  // The first pair sets the direction. Equal neighbours or a reversal then fail the check, which
  // keeps the divisors below from being zero.
  const bool rising = x[1] > x[0];
  for (std::size_t i = 1; i < n; ++i)
    if (rising ? !(x[i] > x[i - 1]) : !(x[i] < x[i - 1])) return Failed(AnalysisCode::NotMonotonic);
  std::vector<double> slope(n);
  // For (0, 0), (1, 1), (3, 9) the slopes are 1, (9 - 0) / (3 - 0) = 3 and 4.
  slope[0] = (y[1] - y[0]) / (x[1] - x[0]);
  slope[n - 1] = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
  for (std::size_t i = 1; i + 1 < n; ++i) slope[i] = (y[i + 1] - y[i - 1]) / (x[i + 1] - x[i - 1]);
  control.Report(0.8);
  return FromColumns(DerivedName("Deriv", d), x, slope, skipped);
}

AnalysisResult CumulativeArea(const Dataset& d, const WorkControl& control) {
  if (d.GetDimension() != 2) return Failed(AnalysisCode::Complex);
  std::vector<double> x, y;
  const int skipped = CompletePoints(d, x, y, control.Part(0, 0.6));
  if (control.Stopped()) return Failed(AnalysisCode::Stopped);
  if (x.empty()) return Failed(AnalysisCode::TooFewPoints);
  // The first area stays 0, so one point is enough. Where x decreases, the step is negative and
  // positive y lowers the sum.
  std::vector<double> area(x.size(), 0.0);
  for (std::size_t i = 1; i < x.size(); ++i)
    area[i] = area[i - 1] + (x[i] - x[i - 1]) * (y[i] + y[i - 1]) / 2;
  control.Report(0.8);
  return FromColumns(DerivedName("Area", d), x, area, skipped);
}

double AreaBetween(const Dataset& d, double xmin, double xmax) {
  double total = 0;
  const float* p = d.GetPoints();
  // A segment that crosses a limit adds nothing; it is not clipped there.
  auto inside = [&](int i) { return p[2 * i] >= xmin && p[2 * i] <= xmax && PointComplete(d, i); };
  for (int i = 1; i < d.GetPointCount(); ++i)
    if (inside(i) && inside(i - 1))
      total += (double(p[2 * i]) - p[2 * i - 2]) * (double(p[2 * i + 1]) + p[2 * i - 1]) / 2;
  return total;
}

}  // namespace torven
