// Times the heavy analysis operations: an FFT of 2^20 points, a linear fit of 1e7 and a sort
// of 1e7 points in random order. Usage: bench_analysis [repeats]; prints the median of each.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "analysis/Fit.h"
#include "analysis/Reorder.h"
#include "analysis/Spectrum.h"

using namespace torven;

namespace {

std::unique_ptr<Dataset> Signal(int n) {
  auto d = NewDataset<RealDataset>(n, "S", "");
  float* p = d->GetPoints();
  for (int i = 0; i < n; ++i) {
    p[2 * i] = static_cast<float>(i * 1e-3);
    p[2 * i + 1] = static_cast<float>(std::sin(i * 0.01) + 0.5 * i * 1e-6 + (i % 7) * 1e-3);
  }
  d->ComputeExtrema();
  return d;
}

double Median(int repeats, const std::function<void()>& work) {
  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
  auto fftData = Signal(1 << 20);
  auto fitData = Signal(10000000);
  bool ok = true;
  const double fft = Median(repeats, [&] { ok &= ForwardFft(*fftData).Ok(); });
  const double fit =
      Median(repeats, [&] { ok &= FitPolynomial(*fitData, 1).code == AnalysisCode::Ok; });
  // x in random order, with ties; each run sorts a fresh copy.
  auto shuffled = Signal(10000000);
  std::uint32_t state = 12345;
  for (int i = 0; i < shuffled->GetPointCount(); ++i) {
    state = state * 1664525u + 1013904223u;
    shuffled->GetPoints()[2 * i] = static_cast<float>(state >> 12);
  }
  std::unique_ptr<Dataset> copy;
  std::vector<double> sorts;
  for (int r = 0; r < repeats; ++r) {
    copy = shuffled->Clone();
    sorts.push_back(Median(1, [&] { ok &= SortByX(*copy) == AnalysisCode::Ok; }));
  }
  std::sort(sorts.begin(), sorts.end());
  std::printf("FFT of 2^20 points: %.3f s\nlinear fit of 1e7 points: %.3f s\n", fft, fit);
  std::printf("sort of 1e7 points in random order: %.3f s\n", sorts[sorts.size() / 2]);
  return ok ? 0 : 1;
}
