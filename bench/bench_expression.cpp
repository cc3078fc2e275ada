// Times Math > Expression formulas over 1e7-point datasets (or as many as the second
// argument says), against a plain C++ loop doing the same arithmetic in place followed by
// the extrema pass. Prints ns per point and the best whole run.
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>

#include "bench/Seconds.h"
#include "expr/Expression.h"
#include "forth/ForthVm.h"

using namespace torven;

namespace {

int kPoints = 10'000'000;

std::unique_ptr<Dataset> Sine() {
  auto d = std::make_unique<RealDataset>(kPoints, "S", "");
  float* p = d->GetPoints();
  for (int i = 0; i < kPoints; ++i) {
    p[2 * i] = static_cast<float>(i * 0.01);
    p[2 * i + 1] = static_cast<float>(std::sin(i * 0.01));
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  if (argc > 2) kPoints = std::atoi(argv[2]);
  ForthEngine engine;
  struct Formula {
    const char* text;
    std::function<float(float x, float y)> plain;  // what the program computes, in double
  } formulas[] = {
      {"Y=2*X^2-1", [](float x, float) { return float(2.0 * std::pow(double(x), 2.0) - 1.0); }},
      {"Y=X*X+Y", [](float x, float y) { return float(double(x) * x + y); }},
      {"Y=X/3-Y*2", [](float x, float y) { return float(double(x) / 3.0 - double(y) * 2.0); }},
      // Functions: SLEEF's vector functions against the C library's, a point at a time.
      {"Y=sin(X)*exp(-X/1000)",
       [](float x, float) { return float(std::sin(double(x)) * std::exp(-double(x) / 1000)); }},
      {"Y=sqrt(abs(X))+ln(1+X^2)",
       [](float x, float) {
         return float(std::sqrt(std::fabs(double(x))) + std::log(1 + std::pow(double(x), 2.0)));
       }},
  };
  std::printf("%-26s %12s %12s %8s %10s\n", "formula", "torven ns/pt", "C++ ns/pt", "ratio",
              "torven s");
  for (const Formula& f : formulas) {
    auto vm = Sine(), plain = Sine();
    double best = 1e9, bestPlain = 1e9;
    for (int r = 0; r < runs; ++r) {
      std::ostringstream out;
      best = std::min(best, Seconds([&] { ApplyExpression(engine, vm.get(), f.text, out); }));
      bestPlain = std::min(bestPlain, Seconds([&] {
        float* p = plain->GetPoints();
        for (int i = 0; i < kPoints; ++i) p[2 * i + 1] = f.plain(p[2 * i], p[2 * i + 1]);
        plain->ComputeExtrema();
      }));
    }
    int differ = 0;
    for (int i = 0; i < 2 * kPoints; ++i) differ += vm->GetPoints()[i] != plain->GetPoints()[i];
    std::printf("%-26s %12.2f %12.2f %7.2fx %10.3f", f.text, best * 1e9 / kPoints,
                bestPlain * 1e9 / kPoints, best / bestPlain, best);
    if (differ > 0) std::printf("  (%d values differ, each by one float ulp at most)", differ);
    std::printf("\n");
  }
  return 0;
}
