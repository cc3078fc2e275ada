// Sorting, swapping, joining and pruning points.
#include "analysis/Reorder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/XOrder.h"

namespace torven {

// Each sorted key still carries the point's old position, which is used to gather both the
// coordinates and the error bars in the new order.
AnalysisCode SortByX(Dataset& d, const WorkControl& control) {
  if (d.GetDimension() != 2) return AnalysisCode::Complex;
  const int n = d.GetPointCount();
  float* p = d.GetPoints();
  // The points change only once every key is in order.
  std::vector<std::uint64_t> keys;
  if (!SortXOrderKeys(p, n, 2, keys, control)) return AnalysisCode::Stopped;
  std::vector<float> sorted(static_cast<std::size_t>(n) * 2);
  std::vector<int> order(static_cast<std::size_t>(n));
  // order[i] is the old index of the point that moves to i: x values 3, 1, 2 give the order 1, 2,
  // 0. The points go to a second array because p is still being read.
  for (int i = 0; i < n; ++i) {
    const std::size_t from = XOrderPosition(keys[i]);
    order[i] = static_cast<int>(from);
    sorted[2 * i] = p[2 * from];
    sorted[2 * i + 1] = p[2 * from + 1];
  }
  std::copy(sorted.begin(), sorted.end(), p);
  // The bars are picked by the same order, or they would end up on other points.
  if (!d.Errors().Empty()) d.SetErrors(d.Errors().Picked(order));
  d.ComputeExtrema();
  return AnalysisCode::Ok;
}

// The error bars change axes together with the values, and the extrema are computed again because
// both ranges have changed places.
AnalysisCode SwapXY(Dataset& d) {
  if (d.GetDimension() != 2) return AnalysisCode::Complex;
  float* p = d.GetPoints();
  for (int i = 0; i < d.GetPointCount(); ++i) std::swap(p[2 * i], p[2 * i + 1]);
  ErrorBars errors = d.Errors();
  errors.SwapAxes();
  d.SetErrors(std::move(errors));
  d.ComputeExtrema();
  return AnalysisCode::Ok;
}

AnalysisResult Join(const Dataset& a, const Dataset& b) {
  if (a.GetDimension() != 2 || b.GetDimension() != 2) return Failed(AnalysisCode::Complex);
  const std::string name(
      CutText("Join of " + a.GetName() + " and " + b.GetName(), DATASET_NAME_MAX));
  AnalysisResult r;
  r.made = NewPoints(a.GetPointCount() + b.GetPointCount(), 2, name);
  if (!r.made) return Failed(AnalysisCode::NoMemory);
  float* p = r.made->GetPoints();
  std::memcpy(p, a.GetPoints(), sizeof(float) * 2 * a.GetPointCount());
  std::memcpy(p + 2 * a.GetPointCount(), b.GetPoints(), sizeof(float) * 2 * b.GetPointCount());
  r.made->SetErrors(ErrorBars::Joined(a.Errors(), a.GetPointCount(), b.Errors(), b.GetPointCount()));
  r.made->ComputeExtrema();
  return r;
}

// Blanks are dropped everywhere, even inside the text, so "1 0" reads as 10. For "visible" only
// the kind is set; the caller has to fill in xmin and xmax.
bool ParsePruneRule(const std::string& text, PruneRule& rule) {
  std::string word;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "visible") {
    rule.kind = PruneRule::Visible;
    return true;
  }
  if (word == "missing") {
    rule.kind = PruneRule::Complete;
    return true;
  }
  // Nine digits at most keep the value within an int, so stoi cannot throw; signs and decimal
  // points are refused here as well.
  if (word.empty() || word.size() > 9 || !std::all_of(word.begin(), word.end(), ::isdigit))
    return false;
  rule.kind = PruneRule::EveryNth;
  rule.n = std::stoi(word);
  return rule.n >= 1;
}

AnalysisResult Prune(const Dataset& d, const PruneRule& rule) {
  if (d.GetDimension() != 2) return Failed(AnalysisCode::Complex);
  // A rule need not come from the parser, and n = 0 would divide by zero in the remainder below.
  if (rule.kind == PruneRule::EveryNth && rule.n < 1) return Failed(AnalysisCode::BadParameter);
  const float* p = d.GetPoints();
  std::vector<int> kept;
  for (int i = 0; i < d.GetPointCount(); ++i) {
    // With n = 3, eight points leave those at 0, 3 and 6. A NaN x fails both comparisons, so
    // Visible drops it.
    const bool keep = rule.kind == PruneRule::EveryNth ? i % rule.n == 0
                      : rule.kind == PruneRule::Visible
                          ? p[2 * i] >= rule.xmin && p[2 * i] <= rule.xmax
                          : PointComplete(d, i);
    if (keep) kept.push_back(i);
  }
  AnalysisResult r;
  r.made = NewPoints(static_cast<int>(kept.size()), 2, DerivedName("Prune", d));
  if (!r.made) return Failed(AnalysisCode::NoMemory);
  float* q = r.made->GetPoints();
  for (std::size_t j = 0; j < kept.size(); ++j) {
    q[2 * j] = p[2 * kept[j]];
    q[2 * j + 1] = p[2 * kept[j] + 1];
  }
  // The kept indices ascend, so points and bars stay in the dataset's order and match each other.
  r.made->SetErrors(d.Errors().Picked(kept));
  r.made->ComputeExtrema();
  return r;
}

}  // namespace torven
