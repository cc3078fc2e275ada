// Error bars kept beside a dataset's points: how far each point's x and y may lie below and
// above it. The points themselves stay as they are (scripts and workspace files see only them).
#pragma once

#include <cstddef>
#include <vector>

namespace torven {

struct ErrorBars {
  // Each empty (no bars on that axis) or one value per point; a symmetric error has the same
  // value below and above.
  std::vector<float> xLow, xHigh, yLow, yHigh;

  bool HasX() const { return !xLow.empty(); }
  bool HasY() const { return !yLow.empty(); }
  // Bars on that axis for each of count points (a dataset resized since has none that fit).
  bool HasXFor(std::size_t count) const { return xLow.size() == count && xHigh.size() == count && count; }
  bool HasYFor(std::size_t count) const { return yLow.size() == count && yHigh.size() == count && count; }
  // The σ of point i's y, the mean of its bar below and above.
  double YSigma(std::size_t i) const { return (double(yLow[i]) + yHigh[i]) / 2; }
  bool Empty() const { return !HasX() && !HasY(); }
  bool operator==(const ErrorBars&) const = default;
  std::size_t Bytes() const {
    return (xLow.size() + xHigh.size() + yLow.size() + yHigh.size()) * sizeof(float);
  }

  // The bars of points order[0], order[1], … (a sort's new order, or the points a prune keeps).
  ErrorBars Picked(const std::vector<int>& order) const;
  // x's bars become y's and y's x's, as the points' x and y swap.
  void SwapAxes();
  // The bars of a's count points followed by b's (an axis only one of them has gets zeros for
  // the other's points).
  static ErrorBars Joined(const ErrorBars& a, std::size_t countA, const ErrorBars& b,
                          std::size_t countB);
};

}  // namespace torven
