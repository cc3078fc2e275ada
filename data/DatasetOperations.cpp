// Datasets made from others: template and arithmetic.
#include "data/DatasetOperations.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "data/NearestSearch.h"

namespace torven {

namespace {
bool IsReal(const Dataset* d) { return d && d->GetDimension() == 2; }
}  // namespace

bool CanHoldPoints(double n, int d) { return n >= 0 && n <= INT_MAX / d; }

double TemplatePointCount(float x1, float x2, float dx) {
  if (dx == 0.0f) return 1;
  return std::trunc((static_cast<double>(x2) - x1) / dx + 1);
}

std::unique_ptr<Dataset> MakeTemplate(float x1, float dx, double n) {
  if (!(n >= 1) || !CanHoldPoints(n, 2)) return nullptr;
  const int count = static_cast<int>(n);
  std::unique_ptr<Dataset> d = NewDataset<RealDataset>(count, "Template", "");
  if (!d) return nullptr;
  float* p = d->GetPoints();
  float v = x1;
  for (int i = 0; i < count; ++i) {
    p[2 * i] = v;
    p[2 * i + 1] = v;
    v = v + dx;  // rounded to a float at every step: the rounding accumulates
  }
  d->ComputeExtrema();
  return d;
}

std::unique_ptr<Dataset> CombineDatasets(const Dataset* a, const Dataset* b, Arithmetic op,
                                          const WorkControl& control) {
  if (!IsReal(a) || !IsReal(b)) return nullptr;
  if (a->GetPointCount() == 0 || b->GetPointCount() == 0) return nullptr;
  const float x1 = std::fmax(a->GetExtrema()[0], b->GetExtrema()[0]);
  const float x2 = std::fmin(a->GetExtrema()[1], b->GetExtrema()[1]);
  if (!(x1 <= x2)) return nullptr;
  int lo = a->FindNearest(x1), hi = a->FindNearest(x2);
  if (hi < lo) std::swap(lo, hi);
  const int n = hi - lo + 1;
  if (!CanHoldPoints(n, 2)) return nullptr;
  std::unique_ptr<Dataset> r = NewDataset<RealDataset>(n, "", "");
  if (!r) return nullptr;
  const float* pa = a->GetPoints();
  const float* pb = b->GetPoints();
  float* out = r->GetPoints();
  // b's x sorted once when out of order; each point then searches in a few steps (else, when
  // that memory cannot be had, through all of b: the stop is looked at about as often).
  const NearestSearch nearest(*b, control.Part(0, 0.3));
  if (nearest.Stopped()) return nullptr;
  const WorkControl combining = control.Part(0.3, 1);
  const int every = nearest.Quick() ? 4096 : std::max(1, (1 << 16) / b->GetPointCount());
  for (int i = 0; i < n; ++i) {
    if (i % every == 0 && !combining.At(static_cast<double>(i) / n)) return nullptr;
    const float x = pa[2 * (lo + i)], ya = pa[2 * (lo + i) + 1];
    const float yb = pb[2 * nearest.Find(x) + 1];
    float y = 0;
    switch (op) {
      case Arithmetic::Sum: y = ya + yb; break;
      case Arithmetic::Difference: y = ya - yb; break;
      case Arithmetic::Product: y = ya * yb; break;
      case Arithmetic::Quotient: y = (yb != 0 && !std::isnan(yb)) ? ya / yb : 0.0f; break;
    }
    out[2 * i] = x;
    out[2 * i + 1] = y;
  }
  r->ComputeExtrema();
  return r;
}

}  // namespace torven
