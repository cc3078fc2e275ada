// Fourier transforms with FFTW; plans are made once per size and direction and reused.
#include "analysis/Spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace torven {

namespace {

// Memory from fftw_malloc has to go back through fftw_free, not delete or free.
struct FftwFree {
  void operator()(fftw_complex* p) const { fftw_free(p); }
};
using FftwBuffer = std::unique_ptr<fftw_complex[], FftwFree>;

// At least one element is requested, so a null buffer means that memory ran out; Run tests for it.
FftwBuffer Allocate(int n) {
  return FftwBuffer(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * std::max(n, 1))));
}

// The plans made so far, by size and direction; all destroyed, with FFTW's own planner
// state, when the program ends.
struct PlanCache {
  std::mutex planning;  // planning is not thread-safe in FFTW: one lock for every window
  std::map<std::pair<int, int>, fftw_plan> plans;
  // The plans go first: after fftw_cleanup, plans that still exist are undefined and may no longer
  // be destroyed.
  ~PlanCache() {
    for (auto& [key, plan] : plans) fftw_destroy_plan(plan);
    fftw_cleanup();
  }
};

// Runs the transform of n points from in to out (both from fftw_malloc, so aligned alike).
void Transform(int n, int sign, fftw_complex* in, fftw_complex* out) {
  static PlanCache cache;
  fftw_plan plan;
  {
    // The lock covers the lookup and the planning only. Executing a finished plan is thread-safe
    // in FFTW, so long transforms do not hold each other up.
    std::lock_guard lock(cache.planning);
    auto it = cache.plans.find({n, sign});
    // FFTW_ESTIMATE plans without touching the arrays, which matters because the input is already
    // filled in when this runs.
    if (it == cache.plans.end())
      it = cache.plans
               .emplace(std::make_pair(n, sign), fftw_plan_dft_1d(n, in, out, sign, FFTW_ESTIMATE))
               .first;
    plan = it->second;
  }
  // A cached plan was made for other buffers, so it is executed with the arrays of this call. FFTW
  // allows that for the same size and alignment, with input and output separate as they were at
  // planning.
  fftw_execute_dft(plan, in, out);
}

// The transform of d's y in the direction; x of the result from the step of d's x.
AnalysisResult Run(const Dataset& d, int sign, const std::string& operation,
                   const WorkControl& control) {
  const int n = d.GetPointCount(), k = d.GetDimension();
  if (n < 2) return Failed(AnalysisCode::TooFewPoints);
  const WorkControl checking = control.Part(0, 0.1), copying = control.Part(0.2, 0.3);
  // This comes before the spacing test because EvenlySpaced compares differences with a tolerance,
  // and a NaN inside the data would pass that comparison.
  for (int i = 0; i < n; ++i) {
    if (!checking.Going(i, n)) return Failed(AnalysisCode::Stopped);
    if (!PointComplete(d, i)) return Failed(AnalysisCode::MissingValues);
  }
  if (!EvenlySpaced(d)) return Failed(AnalysisCode::UnevenSpacing);
  FftwBuffer in = Allocate(n), out = Allocate(n);
  if (!in || !out) return Failed(AnalysisCode::NoMemory);
  const float* p = d.GetPoints();
  for (int i = 0; i < n; ++i) {
    if (!copying.Going(i, n)) return Failed(AnalysisCode::Stopped);
    in[i][0] = p[k * i + 1];
    // Points are k floats wide, x first: a third float is the imaginary part, and real data gets
    // zero.
    in[i][1] = k == 3 ? p[k * i + 2] : 0.0;
  }
  Transform(n, sign, in.get(), out.get());
  if (!control.At(0.9)) return Failed(AnalysisCode::Stopped);
  AnalysisResult r;
  r.made = NewPoints(n, 3, DerivedName(operation, d));
  if (!r.made) return Failed(AnalysisCode::NoMemory);
  const double step = (double(p[k * (n - 1)]) - p[0]) / (n - 1);
  // FFTW leaves both directions unscaled, so the inverse divides by n; forward then inverse gives
  // the values back.
  const double scale = sign == FFTW_BACKWARD ? 1.0 / n : 1.0;
  float* q = r.made->GetPoints();
  for (int i = 0; i < n; ++i) {
    // Four points 0.5 apart give 0, 0.5, 1 and 1.5. The absolute value keeps this axis rising when
    // x falls. It starts at 0 whatever the first x was, so a forward and an inverse transform
    // restore the spacing but not the offset.
    q[3 * i] = static_cast<float>(i / (n * std::fabs(step)));
    q[3 * i + 1] = static_cast<float>(out[i][0] * scale);
    q[3 * i + 2] = static_cast<float>(out[i][1] * scale);
  }
  r.made->ComputeExtrema();
  return r;
}

}  // namespace

bool EvenlySpaced(const Dataset& d) {
  const int n = d.GetPointCount(), k = d.GetDimension();
  if (n < 2) return true;
  const float* p = d.GetPoints();
  const double step = (double(p[k * (n - 1)]) - p[0]) / (n - 1);
  if (!(step != 0) || !std::isfinite(step)) return false;
  double largest = 0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(double(p[k * i])));
  // The second term allows for the rounding of x to float. With a step of 1 the limit is 0.001 for
  // x up to 1000, but about 0.0048 for x up to 10000, where neighbouring floats lie further apart.
  const double tolerance = std::max(1e-3 * std::fabs(step), 4 * FLT_EPSILON * largest);
  for (int i = 1; i < n; ++i)
    if (std::fabs((double(p[k * i]) - p[k * (i - 1)]) - step) > tolerance) return false;
  return true;
}

AnalysisResult ResampleEvenly(const Dataset& d, const WorkControl& control) {
  const int n = d.GetPointCount(), k = d.GetDimension();
  if (n < 2) return Failed(AnalysisCode::TooFewPoints);
  const float* p = d.GetPoints();
  for (int i = 0; i < n; ++i)
    if (!PointComplete(d, i)) return Failed(AnalysisCode::MissingValues);
  // Strictly rising x also keeps the interpolation below from dividing by zero.
  for (int i = 1; i < n; ++i)
    if (!(p[k * i] > p[k * (i - 1)])) return Failed(AnalysisCode::NotMonotonic);
  AnalysisResult r;
  r.made = NewPoints(n, k, std::string(CutText("Resampled " + d.GetName(), DATASET_NAME_MAX)));
  if (!r.made) return Failed(AnalysisCode::NoMemory);
  float* q = r.made->GetPoints();
  const double x0 = p[0], step = (double(p[k * (n - 1)]) - x0) / (n - 1);
  // The segment index only moves forward, because the new x values rise, so the whole pass takes
  // linear time. For x = 0, 1, 4 the middle new x is 2: j stops at 1, and t = (2 − 1) / 3.
  int j = 0;
  for (int i = 0; i < n; ++i) {
    if (!control.Going(i, n)) return Failed(AnalysisCode::Stopped);
    // The last x is copied, so rounding in i * step cannot shift the end of the range.
    const double x = i == n - 1 ? p[k * (n - 1)] : x0 + i * step;
    while (j + 2 < n && p[k * (j + 1)] <= x) ++j;
    const double x1 = p[k * j], x2 = p[k * (j + 1)];
    const double t = std::clamp((x - x1) / (x2 - x1), 0.0, 1.0);
    q[k * i] = static_cast<float>(x);
    for (int c = 1; c < k; ++c)
      q[k * i + c] =
          static_cast<float>(p[k * j + c] + t * (double(p[k * (j + 1) + c]) - p[k * j + c]));
  }
  r.made->ComputeExtrema();
  return r;
}

AnalysisResult ForwardFft(const Dataset& d, const WorkControl& control) {
  return Run(d, FFTW_FORWARD, "FFT", control);
}

AnalysisResult InverseFft(const Dataset& d, const WorkControl& control) {
  // Run would take real data as having zero imaginary parts, so the refusal has to stand here.
  if (d.GetDimension() != 3) return Failed(AnalysisCode::NotComplex);
  return Run(d, FFTW_BACKWARD, "Inverse FFT", control);
}

AnalysisResult AmplitudeSpectrum(const Dataset& d, bool power, const WorkControl& control) {
  AnalysisResult full = Run(d, FFTW_FORWARD, "FFT", control.Part(0, 0.9));
  if (!full.Ok()) return full;
  // For real data the upper half mirrors the lower one, so n = 8 keeps the five frequencies 0 to
  // 4. The values are not divided by n.
  const int half = d.GetPointCount() / 2 + 1;
  AnalysisResult r;
  r.made = NewPoints(half, 2, DerivedName(power ? "Power spectrum" : "Magnitude spectrum", d));
  if (!r.made) return Failed(AnalysisCode::NoMemory);
  const float* p = full.made->GetPoints();
  float* q = r.made->GetPoints();
  for (int i = 0; i < half; ++i) {
    const double m = std::hypot(double(p[3 * i + 1]), double(p[3 * i + 2]));
    q[2 * i] = p[3 * i];
    q[2 * i + 1] = static_cast<float>(power ? m * m : m);
  }
  r.made->ComputeExtrema();
  return r;
}

}  // namespace torven
