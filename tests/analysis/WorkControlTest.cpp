// Long operations report their progress and stop when told, leaving their input as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "analysis/AnalysisTestSupport.h"
#include "analysis/Calculus.h"
#include "analysis/Fit.h"
#include "analysis/Histogram.h"
#include "analysis/Reorder.h"
#include "analysis/Smoothing.h"
#include "analysis/Spectrum.h"
#include "data/WorkControl.h"

namespace torven {
namespace {

// A part maps its fraction linearly onto its stretch and clamps it there. From 0.2 to 0.6, a
// fraction of 0.5 reports 0.2 + 0.5 · 0.4 = 0.4, while 2.0 stays at 0.6.
TEST(WorkControl, APartReportsWithinItsStretchOfTheWhole) {
  std::atomic<double> progress{0};
  const WorkControl whole(nullptr, &progress);
  const struct {
    double from, to, fraction, expected;
  } cases[] = {{0, 1, 0.25, 0.25}, {0.2, 0.6, 0.5, 0.4}, {0.2, 0.6, 2.0, 0.6}, {0.5, 1, -1, 0.5}};
  for (const auto& c : cases) {
    whole.Part(c.from, c.to).Report(c.fraction);
    EXPECT_DOUBLE_EQ(progress.load(), c.expected) << c.from << " " << c.to << " " << c.fraction;
  }
  // Parts nest: the second half of the second half starts at 0.5 + 0.5 · 0.5 = 0.75.
  whole.Part(0.5, 1).Part(0.5, 1).Report(0);
  EXPECT_DOUBLE_EQ(progress.load(), 0.75);
  EXPECT_FALSE(whole.Stopped());
  // With neither a flag nor a progress value to write to, a control lets the work go on.
  EXPECT_TRUE(WorkControl().Going(0, 10));
}

TEST(WorkControl, EveryLongOperationStopsAndLeavesItsInputAsItWas) {
  const std::vector<double> x = Range(0, 0.01, 20000);
  std::vector<double> y;
  for (double v : x) y.push_back(1 + std::sin(v));
  std::atomic<bool> stop{true};
  // The flag is already set when each operation starts, so an operation passes only if it looks at
  // the flag before it finishes.
  const WorkControl stopped(&stop, nullptr);
  // Each entry reduces its operation to a plain code, because the operations return different
  // types: a result, a fit report or the code itself.
  const struct {
    const char* name;
    std::function<AnalysisCode(Dataset&)> run;
  } operations[] = {
      {"Deriv", [&](Dataset& d) { return Derivative(d, stopped).code; }},
      {"Area", [&](Dataset& d) { return CumulativeArea(d, stopped).code; }},
      {"Moving average",
       [&](Dataset& d) {
         return Smooth(d, {5, -1}, stopped).code;
       }},
      {"Savitzky-Golay",
       [&](Dataset& d) {
         return Smooth(d, {7, 2}, stopped).code;
       }},
      {"Bin", [&](Dataset& d) { return Bin(d, BinRule{}, stopped).code; }},
      {"Sort", [&](Dataset& d) { return SortByX(d, stopped); }},
      {"FFT", [&](Dataset& d) { return ForwardFft(d, stopped).code; }},
      {"Spectrum", [&](Dataset& d) { return AmplitudeSpectrum(d, true, stopped).code; }},
      {"Resample", [&](Dataset& d) { return ResampleEvenly(d, stopped).code; }},
      {"Linear fit", [&](Dataset& d) { return FitPolynomial(d, 1, stopped).code; }},
      {"Exponential fit",
       [&](Dataset& d) {
         return FitCurve(d, FitModel::Exponential, {1, 0.1}, stopped).code;
       }},
      {"Formula fit",
       [&](Dataset& d) {
         const ModelFunction f = [](double v, const double* a) { return a[0] + a[1] * v; };
         return FitFormula(d, f, "Y=A+B*X", {"A", "B"}, {1, 1}, stopped).code;
       }},
  };
  for (const auto& op : operations) {
    auto d = Real(x, y);
    EXPECT_EQ(op.run(*d), AnalysisCode::Stopped) << op.name;
    // The reference is built anew from x and y, so both sides have gone through the same rounding
    // to float and can be compared exactly.
    EXPECT_EQ(Column(*d, 0), Column(*Real(x, y), 0)) << op.name;
    EXPECT_EQ(Column(*d, 1), Column(*Real(x, y), 1)) << op.name;
  }
  // Not stopped, the same operations run through.
  stop = false;
  // The entries hold the control by reference and the control points at the flag, so clearing the
  // flag is enough to let the same table run through.
  for (const auto& op : operations) {
    auto d = Real(x, y);
    EXPECT_EQ(op.run(*d), AnalysisCode::Ok) << op.name;
  }
}

TEST(WorkControl, AFitStoppedWithinTheSolverEndsWithoutEvaluatingTheModelAgain) {
  // The stop comes from within the model itself, part of the way through the first pass.
  const std::vector<double> x = Range(0, 0.001, 20000);
  std::vector<double> y;
  for (double v : x) y.push_back(2 * std::exp(-0.5 * v));
  auto d = Real(x, y);
  std::atomic<bool> stop{false};
  std::atomic<double> progress{0};
  int calls = 0;
  const ModelFunction model = [&](double v, const double* a) {
    // The 1000th call falls inside the first pass over the 20000 points, so the fit cannot have
    // ended by itself before the stop.
    if (++calls == 1000) stop = true;
    return a[0] * std::exp(a[1] * v);
  };
  const FitReport r =
      FitFormula(*d, model, "Y=A*exp(B*X)", {"A", "B"}, {1, 0}, WorkControl(&stop, &progress));
  EXPECT_EQ(r.code, AnalysisCode::Stopped);
  // The bound is far below the 20000 calls of one full pass, so it shows both that the pass was
  // cut short and that no other began.
  EXPECT_LE(calls, 4096);  // the pass under way ends at its next look at the flag
  EXPECT_FALSE(r.curve);
}

TEST(WorkControl, ASortOfManyRunsMergesThemStablyAndReportsItsProgress) {
  // Four runs and a bit: x takes few values (many ties), y is the original position, and
  // some x are missing.
  const int n = 4 * (1 << 20) + 77;
  auto d = NewDataset<RealDataset>(n, "S", "");
  float* p = d->GetPoints();
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same data on every
  // run.
  unsigned state = 12345;
  for (int i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    p[2 * i] = (state >> 16) % 1000 == 0 ? NAN : static_cast<float>((state >> 16) % 97);
    // The largest position, 4194380, is below 2^24, so a float holds each one exactly and y can
    // serve as the point's identity.
    p[2 * i + 1] = static_cast<float>(i);
  }
  d->ComputeExtrema();
  std::atomic<double> progress{0};
  ASSERT_EQ(SortByX(*d, WorkControl(nullptr, &progress)), AnalysisCode::Ok);
  EXPECT_GT(progress.load(), 0.8);
  std::vector<char> seen(n, 0);  // every point once
  // at() throws on a position outside the data, and a point lost or doubled leaves a count other
  // than 1.
  for (int i = 0; i < n; ++i) seen.at(static_cast<std::size_t>(p[2 * i + 1])) += 1;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);
  int missing = 0;
  for (int i = 1; i < n; ++i) {
    const float xa = p[2 * i - 2], xb = p[2 * i], ya = p[2 * i - 1], yb = p[2 * i + 1];
    missing += std::isnan(xb);
    if (std::isnan(xa)) {
      ASSERT_TRUE(std::isnan(xb)) << i;  // the missing ones last
      ASSERT_LT(ya, yb) << i;            // in their order
    } else if (!std::isnan(xb)) {
      ASSERT_LE(xa, xb) << i;
      if (xa == xb) {
        ASSERT_LT(ya, yb) << i;  // ties keep their order
      }
    }
  }
  // Without this the checks on missing x could pass by never having run.
  EXPECT_GT(missing, 0);
}

}  // namespace
}  // namespace torven
