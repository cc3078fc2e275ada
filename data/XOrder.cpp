// Sorting points' keys by x in runs, then merging the runs.
#include "data/XOrder.h"

#include <algorithm>

namespace torven {

// Sorts runs of kRun keys in place, then merges neighbouring runs from keys into merged, swapping
// the two and doubling the width until one run covers all n.
bool SortXOrderKeys(const float* points, int n, int stride, std::vector<std::uint64_t>& keys,
                    const WorkControl& control) {
  keys.resize(n);
  for (int i = 0; i < n; ++i) keys[i] = XOrderKey(points[static_cast<std::size_t>(i) * stride], i);
  std::vector<std::uint64_t> merged(n);
  constexpr int kRun = 1 << 20;
  const int runs = (n + kRun - 1) / kRun;
  int passes = 0;
  while ((1 << passes) < runs) ++passes;
  // Three runs need two passes: the sorts then fill 1 / 1.5, two thirds of the progress, and each
  // pass a sixth.
  const double sorting = 1.0 / (1 + 0.25 * passes);  // a merge pass costs about a quarter
  for (int from = 0; from < n; from += kRun) {
    if (!control.At(sorting * from / n)) return false;
    std::sort(keys.begin() + from, keys.begin() + std::min(n, from + kRun));
  }
  for (int pass = 0, width = kRun; width < n; ++pass, width *= 2) {
    if (!control.At(sorting + (1 - sorting) * pass / std::max(passes, 1))) return false;
    for (int lo = 0; lo < n; lo += 2 * width) {
      // A last run without a partner gets mid == hi == n, so the merge just copies it; without
      // that the swap would lose it.
      const int mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
      std::merge(keys.begin() + lo, keys.begin() + mid, keys.begin() + mid, keys.begin() + hi,
                 merged.begin() + lo);
    }
    keys.swap(merged);
  }
  return !control.Stopped();
}

}  // namespace torven
