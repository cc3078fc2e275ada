// Error bars beside a dataset's points: picked, swapped and joined as the points are.
#include "data/ErrorBars.h"

#include <utility>

namespace torven {

namespace {
// An empty column stays empty, so an axis without bars gains none. Otherwise each index in order
// must lie within column, since nothing here checks it.
std::vector<float> PickedColumn(const std::vector<float>& column, const std::vector<int>& order) {
  if (column.empty()) return {};
  std::vector<float> picked;
  picked.reserve(order.size());
  for (int i : order) picked.push_back(column[static_cast<std::size_t>(i)]);
  return picked;
}

std::vector<float> JoinedColumn(const std::vector<float>& a, std::size_t countA,
                                const std::vector<float>& b, std::size_t countB) {
  // Zeros here would make HasX or HasY report bars on an axis where neither side has them.
  if (a.empty() && b.empty()) return {};
  // The zeros keep b's values lined up with b's points: countA 2 and b {0.5} give {0, 0, 0.5}. A
  // column that is present goes in whole, so its size must equal its count.
  std::vector<float> joined = a.empty() ? std::vector<float>(countA, 0.0f) : a;
  if (b.empty())
    joined.insert(joined.end(), countB, 0.0f);
  else
    joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}
}  // namespace

ErrorBars ErrorBars::Picked(const std::vector<int>& order) const {
  return {PickedColumn(xLow, order), PickedColumn(xHigh, order), PickedColumn(yLow, order),
          PickedColumn(yHigh, order)};
}

void ErrorBars::SwapAxes() {
  std::swap(xLow, yLow);
  std::swap(xHigh, yHigh);
}

ErrorBars ErrorBars::Joined(const ErrorBars& a, std::size_t countA, const ErrorBars& b,
                            std::size_t countB) {
  return {JoinedColumn(a.xLow, countA, b.xLow, countB), JoinedColumn(a.xHigh, countA, b.xHigh, countB),
          JoinedColumn(a.yLow, countA, b.yLow, countB), JoinedColumn(a.yHigh, countA, b.yHigh, countB)};
}

}  // namespace torven
