// Round tick values and their shortest labels.
#include "plot/RoundedTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace torven {

RoundedTicks MakeRoundedTicks(double lo, double hi, int target) {
  RoundedTicks ticks;
  if (lo > hi) std::swap(lo, hi);
  const double span = hi - lo;
  if (!std::isfinite(span) || !(span > 0) || target < 1) return ticks;
  // The first of 1, 2, 5 × 10^n whose intervals are no more than target.
  const double rough = span / target;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = 10 * power;
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= rough * (1 - 1e-9)) {
      step = m * power;
      break;
    }
  ticks.step = step;
  // Multiples of the step, so that 0 is exactly one of them; a rounding hair's breadth
  // outside the range still counts.
  const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
  for (double k = first; k <= last && ticks.values.size() < 1000; ++k)
    ticks.values.push_back(k * step + 0.0);  // + 0.0: no "-0"
  return ticks;
}

RoundedTicks MakeLogTicks(double lo, double hi, int target) {
  if (lo > hi) std::swap(lo, hi);
  if (!(lo > 0) || !std::isfinite(hi) || target < 1) return {};
  // A decade within a millionth (of a decade) of the range counts: a float's 0.1 is a hair
  // above the tenth.
  const double first = std::ceil(std::log10(lo) - 1e-6);
  const double last = std::floor(std::log10(hi) + 1e-6);
  if (last - first < 1) return MakeRoundedTicks(lo, hi, target);  // less than a decade
  RoundedTicks ticks;
  ticks.log = true;
  const double every = std::ceil((last - first) / target);
  ticks.step = std::pow(10.0, every);
  for (double k = first; k <= last; k += every) ticks.values.push_back(std::pow(10.0, k));
  if (every == 1) {
    for (double k = first - 1; k <= last; ++k)
      for (int m = 2; m <= 9; ++m) {
        const double v = m * std::pow(10.0, k);
        if (v >= lo * (1 - 1e-6) && v <= hi * (1 + 1e-6)) ticks.minor.push_back(v);
      }
  }
  return ticks;
}

std::string RoundedLabel(double value, const RoundedTicks& ticks) {
  char text[48];
  if (ticks.log) {
    std::snprintf(text, sizeof text, "%g", value);  // 0.001, 100, 1e+06
    return text;
  }
  if (std::fabs(value) < ticks.step * 1e-9) return "0";
  double largest = 0;
  for (double v : ticks.values) largest = std::max(largest, std::fabs(v));
  if (largest < 1e6 && ticks.step >= 1e-4) {
    // Fixed point to the step's last digit, then without the zeros a tick does not need.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(ticks.step) + 1e-9)));
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string label = text;
    if (label.find('.') != std::string::npos) {
      label.erase(label.find_last_not_of('0') + 1);
      if (label.back() == '.') label.pop_back();
    }
    return label;
  }
  // Very large or small: the significant digits from the largest tick down to the step's.
  const int digits = static_cast<int>(std::floor(std::log10(std::max(largest, ticks.step))) -
                                      std::floor(std::log10(ticks.step) + 1e-9)) +
                     1;
  std::snprintf(text, sizeof text, "%.*g", std::clamp(digits, 1, 15), value);
  return text;
}

}  // namespace torven
